#pragma once
// The zone editor's rules that need no widget: the levels, where the frozen picture lies in the
// picture area, the outline of normalized points, what a click adds, the new zone's body, the guard
// string and the texts of a listed zone.

#include "connection/EndpointGeneration.h"
#include "records/EngineState.h"
#include "records/Pattern.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <boost/json/object.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orvane::memory::ZoneEditorRules {

// A drawing holds at most this many points.
inline constexpr std::size_t maxPoints = 64;
// Names are cut to this many characters.
inline constexpr std::size_t maxNameLength = 80;

struct Level {
    std::string key;
    std::string pickerLabel;
    std::string explanation;
    std::string actsOn;
};
// "ignorar", "silenciar" and "contexto", in picker order.
const std::vector<Level>& levels();
// The explanation under the picker; an unknown level explains like "contexto".
std::string explanation(const std::string& level);
// "all" for "ignorar", else "moving".
std::string actsOn(const std::string& level);

// The largest rectangle of the picture's proportions that fits `area`, centred; empty without a
// picture.
QRectF imageRect(const QSizeF& area, const std::optional<QSize>& picture);

// The outline of `points` placed in `rect`: closed only with more than 2 points.
QPainterPath polygon(const std::vector<QPointF>& points, const QRectF& rect);

// The normalized point a click at `position` adds, or nothing: outside the picture (its right and
// bottom edges are outside), without a picture, or when the drawing is full.
std::optional<QPointF> clickedPoint(const QPointF& position, const QSizeF& area,
                                    const std::optional<QSize>& picture, std::size_t pointCount);

// The new zone's body: "label", "polygon", "level" and "acts_on". A name of spaces and tabs only
// becomes "Área <listed zones + 1>"; any other is sent as typed, cut to 80 characters.
boost::json::object newZoneBody(const std::vector<QPointF>& points, const std::string& label,
                                const std::string& level, std::size_t listedZones);

// Whether `zone` is the one a new zone request `sent` stored: the same name, level and outline.
bool storesSentZone(const records::Pattern& zone, const boost::json::object& sent);

// "<profile id>|<counter>|<memory scene id or nothing>".
std::string guardString(const connection::EndpointGeneration& generation,
                        const std::optional<records::EngineState>& state);

// How a listed zone's level reads.
std::string levelName(const std::optional<std::string>& level);
// The zone's "level" parameter when it is a string.
std::optional<std::string> levelOf(const records::Pattern& zone);
// The label when present and not empty, else the id.
std::string shownName(const records::Pattern& zone);
// The "Vale" switch: state "active" and `useAsContext` not false.
bool isOn(const records::Pattern& zone);
bool isForgotten(const records::Pattern& zone);

} // namespace orvane::memory::ZoneEditorRules
