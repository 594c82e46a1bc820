#pragma once
// The model's loaded events, newest first, with their index by id (see `KeyedList`).

#include "app-model/KeyedList.h"
#include "records/Event.h"

#include <string>

namespace orvane::app {

struct EventIDOf {
    const std::string& operator()(const records::Event& event) const { return event.id; }
};

using EventList = KeyedList<records::Event, EventIDOf>;

} // namespace orvane::app
