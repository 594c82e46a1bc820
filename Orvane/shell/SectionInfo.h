#pragma once
// How each section of the main window presents itself: its title (shared by the window subtitle,
// the header tabs and the section menu commands), the symbols of its header tab and its help text.

#include "app-model/AppModelTypes.h"
#include "widgets/Symbols.h"

#include <QString>
#include <optional>

namespace orvane::shell {

struct SectionInfo {
    // "Observar", "Eventos", "Aprendizado", "Estação".
    static QString title(app::Section section);
    // The header tab's symbol, filled while the tab is the highlighted one.
    static widgets::SymbolName symbol(app::Section section, bool selected);
    // The header tab's help ("o céu agora", ...).
    static QString help(app::Section section);
    // The header tab's badge (a count) in words, as a screen reader says it ("44 eventos", "1 regra");
    // empty without a badge.
    static QString badgeWords(app::Section section, const std::optional<QString>& badge);
};

} // namespace orvane::shell
