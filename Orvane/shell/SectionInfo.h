#pragma once
// How each section of the main window presents itself: its title (shared by the window subtitle,
// the header tabs and the section menu commands), the symbols of its header tab and its help text.

#include "app-model/AppModelTypes.h"
#include "widgets/Symbols.h"

#include <QString>

namespace orvane::shell {

struct SectionInfo {
    // "Observar", "Eventos", "Aprendizado", "Estação".
    static QString title(app::Section section);
    // The header tab's symbol, filled while the tab is the highlighted one.
    static widgets::SymbolName symbol(app::Section section, bool selected);
    // The header tab's help ("o céu agora", ...).
    static QString help(app::Section section);
};

} // namespace orvane::shell
