/*
 * Absent fields are tolerated: no state compares unequal to "active", no label yields the id.
 */
#include "records/Event.h"

namespace orvane::records {

bool isActive(const Event& event) {
    return event.state == "active";
}

std::string eventName(const Event& event) {
    if (event.label && !event.label->empty())
        return *event.label;
    return event.id;
}

} // namespace orvane::records
