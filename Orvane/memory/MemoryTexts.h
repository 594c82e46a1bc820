#pragma once
// What the memory screen shows, computed from plain values: the scene picker's entries, the rules
// the search keeps, the count line, the texts of a reviewed example and the scene context's lines.

#include "records/Declarations.h"
#include "records/Event.h"
#include "records/Pattern.h"
#include "records/Scene.h"
#include "records/SceneContext.h"
#include "records/SceneReviewItem.h"

#include <QColor>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane::memory::MemoryTexts {

struct SceneOption {
    std::string id;
    std::string title;
    bool operator==(const SceneOption&) const = default;
};

// One entry per scene of each source, sources in their order: "<source> • <scene>".
std::vector<SceneOption>
sceneOptions(const std::vector<records::Source>& sources,
             const std::map<std::string, std::vector<records::Scene>>& scenesBySource);

// The rules whose label, kind name or id contains the trimmed, lower-cased search text.
std::vector<records::Pattern> filteredPatterns(const std::vector<records::Pattern>& patterns,
                                               const std::string& search);

// "1 item", "0 itens", "2 itens".
std::string countText(std::size_t count);

// The rule's label when present and not empty, else its id.
std::string displayName(const records::Pattern& pattern);

// The help text of the "Contexto" column.
std::string contextHelp(const records::Pattern& pattern);

// The link title of a reviewed example: its event label whenever sent, else the loaded event's label
// when not empty, else the event id.
std::string reviewTitle(const records::SceneReviewItem& item, const std::optional<records::Event>& loaded);
// "Rev. <n> • <time>".
std::string revisionLine(const records::ReviewRevision& review);
// "Trilha: <duration> s • <speed> px/s", only when a duration is present.
std::optional<std::string> trackLine(const std::optional<records::TrackFeatures>& features);

// One step of a rule's history: its action, time, origin and changed fields in words
// ("Alterada • <time> • estado, nome"); members the engine adds beyond those as "key: value"; an
// entry that is not an object with an "action" text as its one-line JSON text.
std::string historyLine(const records::JSONValue& entry);

struct ContextLine {
    std::string key;
    std::string value;
    QColor color;
};
// The context tab's lines, in order.
std::vector<ContextLine> contextLines(const records::SceneContext& context);

} // namespace orvane::memory::MemoryTexts
