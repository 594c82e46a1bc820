/*
 * Builds the centre and inspector widgets from factories kept in two arrays indexed by enum value.
 * Registering moves a factory into its slot; a make call runs the factory found there, or builds
 * an EmptyHint when the slot is empty. The static functions use no registry state: the navigation
 * state gives a route, and the route gives its inspector kind.
 */
#include "shell/ScreenRegistry.h"

#include "app-model/NavigationState.h"
#include "shell/SectionInfo.h"
#include "widgets/EmptyHint.h"

#include <cstddef>

namespace orvane::shell {

using namespace widgets::symbol_literals;

using app::Section;

namespace {

// The value is the array index: `review` is 0 and `station` 4, which fills the five slots of
// `centres_`. A route added to the enum needs a larger array in the header, because the access is
// not range checked.
std::size_t indexOf(Route route) {
    return static_cast<std::size_t>(route);
}

// Runs from 0 to 3, for the four slots of `inspectors_`.
std::size_t indexOf(InspectorKind kind) {
    return static_cast<std::size_t>(kind);
}

// Picks the section whose texts a hint borrows. It undoes `routeFor`, while review, which no
// section maps to, falls under events.
Section sectionOf(Route route) {
    switch (route) {
    case Route::events:
    case Route::review:
        return Section::events;
    case Route::memory:
        return Section::memory;
    case Route::station:
        return Section::station;
    case Route::observe:
        break;
    }
    return Section::observe;
}

// The callers pass different object names, "routeHint" and "inspectorHint", so the two hints can
// be told apart by name.
QWidget* placeholder(const QString& title, const std::optional<QString>& subtitle,
                     const widgets::SymbolName& icon, const ScreenContext& context, const char* objectName) {
    auto* hint = new widgets::EmptyHint(title, subtitle, icon, context.parent);
    hint->setObjectName(QString::fromLatin1(objectName));
    return hint;
}

} // namespace

// A second call for the same route replaces the first factory, and an empty factory brings the
// hint back. Widgets already built are not affected.
void ScreenRegistry::setCentre(Route route, ScreenFactory factory) {
    centres_[indexOf(route)] = std::move(factory);
}

void ScreenRegistry::setInspector(InspectorKind kind, ScreenFactory factory) {
    inspectors_[indexOf(kind)] = std::move(factory);
}

bool ScreenRegistry::hasCentre(Route route) const {
    return static_cast<bool>(centres_[indexOf(route)]);
}

bool ScreenRegistry::hasInspector(InspectorKind kind) const {
    return static_cast<bool>(inspectors_[indexOf(kind)]);
}

QWidget* ScreenRegistry::makeCentre(Route route, const ScreenContext& context) const {
    if (const ScreenFactory& factory = centres_[indexOf(route)]) {
        return factory(context);
    }
    // Answered before `sectionOf`, which would label a review as events; the subtitle is the id of
    // the reviewed event.
    if (route == Route::review) {
        return placeholder(QStringLiteral("Revisar"), QString::fromStdString(context.eventID),
                           "checkmark.seal"_sym, context, "routeHint");
    }
    const Section section = sectionOf(route);
    return placeholder(SectionInfo::title(section), SectionInfo::help(section),
                       SectionInfo::symbol(section, false), context, "routeHint");
}

QWidget* ScreenRegistry::makeInspector(InspectorKind kind, const ScreenContext& context) const {
    if (const ScreenFactory& factory = inspectors_[indexOf(kind)]) {
        return factory(context);
    }
    // Stays empty for a value that no case names.
    QString subtitle;
    switch (kind) {
    case InspectorKind::review:
        subtitle = QStringLiteral("Revisar");
        break;
    case InspectorKind::event:
        subtitle = SectionInfo::title(Section::events);
        break;
    case InspectorKind::memory:
        subtitle = SectionInfo::title(Section::memory);
        break;
    case InspectorKind::station:
        subtitle = SectionInfo::title(Section::station);
        break;
    }
    return placeholder(QStringLiteral("Detalhes"), subtitle, "info.circle"_sym, context, "inspectorHint");
}

Route ScreenRegistry::currentRoute(const app::NavigationState& navigation) {
    // An open review wins over the section and leaves it untouched: with memory chosen the route
    // is review, and once the id is cleared it is memory again.
    if (navigation.reviewEventID.get()) {
        return Route::review;
    }
    return routeFor(navigation.section.get());
}

Route ScreenRegistry::routeFor(Section section) {
    switch (section) {
    case Section::observe:
        return Route::observe;
    case Section::events:
        return Route::events;
    case Section::memory:
        return Route::memory;
    case Section::station:
        return Route::station;
    }
    // Reached only by a value that no case names; the function must still return a route.
    return Route::observe;
}

InspectorKind ScreenRegistry::inspectorFor(Route route) {
    switch (route) {
    case Route::review:
        return InspectorKind::review;
    case Route::observe:
    case Route::events:
        return InspectorKind::event;
    case Route::memory:
        return InspectorKind::memory;
    case Route::station:
        return InspectorKind::station;
    }
    return InspectorKind::event;
}

} // namespace orvane::shell
