/*
 * Unpacks a decoded page: the list is moved out of the by-value argument, and a stated total wins
 * over the count, even when it is 0.
 */
#include "records/EventsPage.h"

#include <utility>

namespace orvane::records {

std::vector<Event> pageEvents(EventsPage page) {
    return std::move(page.items).value_or(std::vector<Event>{});
}

std::int64_t firstPageTotal(const EventsPage& page) {
    if (page.total)
        return *page.total;
    return page.items ? static_cast<std::int64_t>(page.items->size()) : 0;
}

} // namespace orvane::records
