/*
 * Works out, without touching a widget, what the zone editor decides: the mapping between the
 * picture area and normalized points, the JSON body of a new zone, and the readings of a stored
 * one. clickedPoint divides by the rectangle imageRect gives, and polygon multiplies by the
 * rectangle it is handed, so with the same rectangle the two undo each other. newZoneBody and
 * storesSentZone form a pair as well: the second compares a listed zone with the body the first
 * built. Nothing is kept between calls except a constant table, so the functions may be called in
 * any order.
 */
#include "memory/ZoneEditorRules.h"

#include "presentation/UnicodeText.h"

#include <algorithm>
#include <boost/json/array.hpp>
#include <cmath>

namespace orvane::memory::ZoneEditorRules {

// The table is built on the first call and lives until the program ends, so a caller may keep the
// reference.
const std::vector<Level>& levels() {
    static const std::vector<Level> table{
        {"ignorar", "Ignorar tudo aqui",
         "Nada aqui vira evento. Use para árvore que balança, poste, telhado e luz parada.", "all"},
        {"silenciar", "Sem vídeo e sem aviso", "Vira evento, mas sem vídeo e sem aviso.", "moving"},
        {"contexto", "Só anotar", "Só escreve o nome no evento. Não muda vídeo nem aviso.", "moving"},
    };
    return table;
}

std::string explanation(const std::string& level) {
    for (const Level& entry : levels()) {
        if (entry.key == level) {
            return entry.explanation;
        }
    }
    // An unknown key falls through to the last entry, so "contexto" has to stay at the end of the
    // table.
    return levels().back().explanation;
}

std::string actsOn(const std::string& level) {
    // The table in levels() pairs the same values in its last column, while newZoneBody takes them
    // from here; a change to one belongs in the other too.
    return level == "ignorar" ? "all" : "moving";
}

QRectF imageRect(const QSizeF& area, const std::optional<QSize>& picture) {
    if (!picture || picture->width() <= 0 || picture->height() <= 0) {
        return QRectF();
    }
    const double w = picture->width();
    const double h = picture->height();
    // The smaller ratio wins, so neither side runs over. A 1280 x 720 picture in a 620 x 380 area
    // gives min(0.528, 0.484), hence a rectangle of 620 x 348.75 with 15.625 left free above and
    // below.
    const double scale = std::min(area.height() / h, area.width() / w);
    return QRectF((area.width() - scale * w) / 2, (area.height() - scale * h) / 2, scale * w, scale * h);
}

QPainterPath polygon(const std::vector<QPointF>& points, const QRectF& rect) {
    QPainterPath path;
    if (points.empty()) {
        return path;
    }
    const auto place = [&rect](const QPointF& p) {
        return QPointF(rect.left() + p.x() * rect.width(), rect.top() + p.y() * rect.height());
    };
    path.moveTo(place(points.front()));
    for (std::size_t i = 1; i < points.size(); ++i) {
        path.lineTo(place(points[i]));
    }
    // Two points stay an open line; from the third on, the last point is joined to the first.
    if (points.size() > 2) {
        path.closeSubpath();
    }
    return path;
}

std::optional<QPointF> clickedPoint(const QPointF& position, const QSizeF& area,
                                    const std::optional<QSize>& picture, std::size_t pointCount) {
    if (!picture) {
        return std::nullopt;
    }
    const QRectF rect = imageRect(area, picture);
    // An empty rectangle has to be turned away before the division at the end.
    if (rect.isEmpty()) {
        return std::nullopt;
    }
    // Left and top edges are inside, right and bottom edges outside.
    if (position.x() < rect.left() || position.x() >= rect.right() || position.y() < rect.top() ||
        position.y() >= rect.bottom()) {
        return std::nullopt;
    }
    if (pointCount >= maxPoints) {
        return std::nullopt;
    }
    // The edge tests above keep both results between 0 and 1. With a rectangle of 620 x 348.75 at
    // (0, 15.625), a click at (155, 190) gives (0.25, 0.5).
    return QPointF((position.x() - rect.left()) / rect.width(), (position.y() - rect.top()) / rect.height());
}

boost::json::object newZoneBody(const std::vector<QPointF>& points, const std::string& label,
                                const std::string& level, std::size_t listedZones) {
    const auto first = label.find_first_not_of(" \t");
    boost::json::object body;
    if (first == std::string::npos) {
        // With 2 zones listed, a blank name becomes "Área 3".
        body["label"] = "Área " + std::to_string(listedZones + 1);
    } else {
        body["label"] = presentation::UnicodeText::prefix(label, maxNameLength);
    }
    boost::json::array polygon;
    for (const QPointF& point : points) {
        polygon.push_back(boost::json::array{point.x(), point.y()});
    }
    body["polygon"] = std::move(polygon);
    body["level"] = level;
    body["acts_on"] = actsOn(level);
    return body;
}

bool storesSentZone(const records::Pattern& zone, const boost::json::object& sent) {
    // A missing key and a value of another type both end as a null pointer, and a null pointer
    // means no match.
    const boost::json::string* label = sent.contains("label") ? sent.at("label").if_string() : nullptr;
    const boost::json::string* level = sent.contains("level") ? sent.at("level").if_string() : nullptr;
    const boost::json::array* polygon = sent.contains("polygon") ? sent.at("polygon").if_array() : nullptr;
    if (!label || !level || !polygon || zone.label != std::string(*label) ||
        levelOf(zone) != std::string(*level)) {
        return false;
    }
    const std::vector<records::PolygonPoint> outline = records::zoneOutline(zone);
    if (outline.size() != polygon->size()) {
        return false;
    }
    // The engine keeps the numbers it was sent; a text round trip may move the last digit.
    constexpr double tolerance = 1e-9;
    // Vertices are compared in order, so the same shape begun at another vertex does not match.
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const boost::json::array* vertex = polygon->at(i).if_array();
        if (!vertex || vertex->size() != 2 || !vertex->at(0).is_number() || !vertex->at(1).is_number() ||
            std::abs(vertex->at(0).to_number<double>() - outline[i].x) > tolerance ||
            std::abs(vertex->at(1).to_number<double>() - outline[i].y) > tolerance) {
            return false;
        }
    }
    return true;
}

std::string guardString(const connection::EndpointGeneration& generation,
                        const std::optional<records::EngineState>& state) {
    std::string guard = generation.profileID + "|" + std::to_string(generation.counter) + "|";
    // Without a scene the part after the second bar stays empty: "p|3|" and "p|3|s" differ, so a
    // scene that appears or goes away changes the guard as well.
    if (state && state->memory && state->memory->sceneId) {
        guard += *state->memory->sceneId;
    }
    return guard;
}

std::optional<std::string> levelOf(const records::Pattern& zone) {
    if (const records::JSONValue* level = records::patternParam(zone, "level")) {
        if (const std::string* text = level->stringValue()) {
            return *text;
        }
    }
    return std::nullopt;
}

std::string levelName(const std::optional<std::string>& level) {
    if (level == "ignorar") {
        return "ignora tudo";
    }
    if (level == "silenciar") {
        return "sem vídeo e sem aviso";
    }
    return "só anota";
}

std::string shownName(const records::Pattern& zone) {
    return zone.label && !zone.label->empty() ? *zone.label : zone.id;
}

bool isOn(const records::Pattern& zone) {
    return zone.state == "active" && zone.useAsContext != false;
}

bool isForgotten(const records::Pattern& zone) {
    return zone.state == "forgotten";
}

} // namespace orvane::memory::ZoneEditorRules
