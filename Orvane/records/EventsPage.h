#pragma once
// One page of the event catalog. Only decoded and taken apart: it has no equality.

#include "records/Event.h"

#include <boost/describe/class.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvane::records {

struct EventsPage {
    using Wrapper = void;

    std::optional<std::vector<Event>> items;
    std::optional<std::int64_t> total; // events of the whole catalog for the request, not of this page
};
BOOST_DESCRIBE_STRUCT(EventsPage, (), (items, total))

// The page's events; an absent list is an empty page.
std::vector<Event> pageEvents(EventsPage page);

// The catalog total given by a first page: its `total`, else the number of events it holds.
std::int64_t firstPageTotal(const EventsPage& page);

} // namespace orvane::records
