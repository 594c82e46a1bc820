#pragma once
// Tells how long a transfer has brought nothing. Once a second on its clock it compares the bytes in
// so far with the last count it saw; once they have not moved for `notice` or more, `stalledFor`
// holds the whole seconds since they last did. It holds nothing while bytes flow and once the
// transfer ended; a watch destroyed before that leaves it to its owner. Main thread only; the count
// may grow on any thread.

#include "platform/Clock.h"
#include "platform/Observed.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class QObject;

namespace orvane::player {

class TransferStallWatch final {
public:
    static constexpr std::chrono::seconds notice{3};
    // The bytes in so far; none once the transfer ended.
    using Received = std::function<std::optional<std::int64_t>()>;

    TransferStallWatch(platform::Clock& clock, QObject* context, Received received,
                       platform::Observed<std::optional<std::int64_t>>& stalledFor);
    ~TransferStallWatch();
    TransferStallWatch(const TransferStallWatch&) = delete;
    TransferStallWatch& operator=(const TransferStallWatch&) = delete;

    // Looks at the count now, as the next tick would.
    void check();

private:
    platform::Clock& clock_;
    Received received_;
    platform::Observed<std::optional<std::int64_t>>& stalledFor_;
    std::int64_t lastReceived_ = -1;
    platform::MonotonicTime lastArrivalAt_{};
    platform::Timer tick_;
};

} // namespace orvane::player
