#pragma once
// The texts of the overview inspector: its live header and the rows of the recent events.

#include "records/Declarations.h"
#include "records/EngineState.h"

#include <QColor>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::observe::OverviewTexts {

// The active source under the capture label: its label, else its id; "Sem fonte ativa" when the
// engine names no source or one missing from the list (`activeSource` is then absent).
std::string activeSourceText(const std::optional<records::Source>& activeSource);
// "1 trilha", "2 trilhas"; nothing below 1.
std::optional<std::string> measuredTracksText(std::int64_t count);

// The first line of an event's row.
std::string eventSummary(const records::Event& event);
// The verdict at the row's end.
std::string verdict(const records::Event& event);
// The row's dot: red while the event is active, else the colour of its clip's state.
QColor eventDotColor(const records::Event& event);
// The row's last line: the event's name, " · " and its capture time (or creation time).
std::string eventMetaLine(const records::Event& event);
// The footnote under the list; nothing when every loaded event names its source.
std::optional<std::string> withoutSourceFootnote(std::int64_t count);

} // namespace orvane::observe::OverviewTexts
