#pragma once
// The model's loaded events, newest first, with their index by id (see `KeyedList`).

#include "app-model/KeyedList.h"
#include "records/Event.h"

#include <string>

namespace orvane::app {

struct EventIDOf {
    const std::string& operator()(const records::Event& event) const { return event.id; }
};

// The events no camera is named for: the overview's footnote counts them at every refresh.
struct EventWithoutSource {
    bool operator()(const records::Event& event) const { return !event.sourceId; }
};

using EventList = KeyedList<records::Event, EventIDOf, EventWithoutSource>;

} // namespace orvane::app
