/*
 * Polls a byte count on a repeating timer and publishes the length of a silence; the constructor
 * and the timer both go through `check`, which cancels the timer itself when the count is gone.
 */
#include "player/TransferStallWatch.h"

namespace orvane::player {

TransferStallWatch::TransferStallWatch(platform::Clock& clock, QObject* context, Received received,
                                       platform::Observed<std::optional<std::int64_t>>& stalledFor)
    : clock_(clock)
    , received_(std::move(received))
    , stalledFor_(stalledFor) {
    // Started before the first check, because that check cancels the timer when the transfer has
    // already ended.
    tick_ = clock_.repeating(std::chrono::seconds(1), context, [this] { check(); });
    check();
}

TransferStallWatch::~TransferStallWatch() {
    tick_.cancel();
}

void TransferStallWatch::check() {
    const std::optional<std::int64_t> received = received_();
    if (!received) {
        tick_.cancel();
        stalledFor_.set(std::nullopt);
        return;
    }
    const platform::MonotonicTime now = clock_.monotonicNow();
    // The last count starts at -1, so a first count of 0 also stamps the arrival time.
    if (*received != lastReceived_) {
        lastReceived_ = *received;
        lastArrivalAt_ = now;
    }
    // The cast drops fractions: 2.9 s becomes 2 and stays below `notice`, 3.0 s publishes 3.
    const auto quiet = std::chrono::duration_cast<std::chrono::seconds>(now - lastArrivalAt_);
    stalledFor_.set(quiet >= notice ? std::optional<std::int64_t>(quiet.count()) : std::nullopt);
}

} // namespace orvane::player
