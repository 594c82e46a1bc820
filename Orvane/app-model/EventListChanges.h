#pragma once
// Which events a change of the model's event list touched, told to the lists that show them, so a
// list can update the rows of those events instead of rebuilding itself. Each writer of the list
// tells its change right after making it; a change that is not told one of the precise ways is told
// as `replacedAll`. Main thread only.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvane::app {

struct EventListChange {
    enum class Kind {
        // The whole list was replaced (a first page, a reload, a processor switch).
        replacedAll,
        // One event was put first (a new event from the stream).
        insertedFirst,
        // The events of `ids` were changed in place.
        replaced,
        // The events of `ids` were taken out.
        removed,
        // The events of `ids` were added at the end, in this order (a further page).
        appended,
    };
    Kind kind = Kind::replacedAll;
    std::vector<std::string> ids;
};

class EventListChanges {
public:
    using Listener = std::function<void(const EventListChange&)>;

    // Calls `listener` after every change told, while the returned token is held. Listening changes
    // nothing told, so a read-only holder may listen.
    [[nodiscard]] std::shared_ptr<void> listen(Listener listener) const {
        auto token = std::make_shared<int>(0);
        listeners_.push_back({token, std::move(listener)});
        return token;
    }

    void tell(EventListChange change) {
        std::erase_if(listeners_, [](const Entry& entry) { return entry.alive.expired(); });
        const std::vector<Entry> current = listeners_;
        for (const Entry& entry : current) {
            if (!entry.alive.expired()) {
                entry.call(change);
            }
        }
    }

private:
    struct Entry {
        std::weak_ptr<void> alive;
        Listener call;
    };
    mutable std::vector<Entry> listeners_;
};

} // namespace orvane::app
