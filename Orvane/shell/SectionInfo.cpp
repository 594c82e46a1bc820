/*
 * Maps a section to its Portuguese title, help line, symbol and badge wording through switches
 * without shared state, so calls can come in any order.
 */
#include "shell/SectionInfo.h"

namespace orvane::shell {

using namespace widgets::symbol_literals;

using app::Section;

QString SectionInfo::title(Section section) {
    switch (section) {
    case Section::observe:
        return QStringLiteral("Observar");
    case Section::events:
        return QStringLiteral("Eventos");
    case Section::memory:
        return QStringLiteral("Aprendizado");
    case Section::station:
        return QStringLiteral("Estação");
    }
    return {};
}

// Station has one symbol for both states, so `selected` makes no difference there; the same symbol
// is the fallback for a value that no case names.
widgets::SymbolName SectionInfo::symbol(Section section, bool selected) {
    switch (section) {
    case Section::observe:
        return selected ? "binoculars.fill"_sym : "binoculars"_sym;
    case Section::events:
        return selected ? "list.bullet.rectangle.fill"_sym : "list.bullet.rectangle"_sym;
    case Section::memory:
        return selected ? "graduationcap.fill"_sym : "graduationcap"_sym;
    case Section::station:
        break;
    }
    return "antenna.radiowaves.left.and.right"_sym;
}

QString SectionInfo::help(Section section) {
    switch (section) {
    case Section::observe:
        return QStringLiteral("o céu agora");
    case Section::events:
        return QStringLiteral("o que aconteceu");
    case Section::memory:
        return QStringLiteral("o que a estação aprendeu");
    case Section::station:
        return QStringLiteral("câmeras, cena e calibração");
    }
    return {};
}

// A missing badge and an empty one give the same empty result, so a caller need not tell them
// apart.
QString SectionInfo::badgeWords(app::Section section, const std::optional<QString>& badge) {
    if (!badge || badge->isEmpty()) {
        return {};
    }
    // The comparison is on text, not on a number: "1" gives "1 evento", while "0", "12" and even
    // "01" take the plural.
    const bool one = *badge == QStringLiteral("1");
    switch (section) {
    case app::Section::events:
        return *badge + (one ? QStringLiteral(" evento") : QStringLiteral(" eventos"));
    case app::Section::memory:
        return *badge + (one ? QStringLiteral(" regra") : QStringLiteral(" regras"));
    case app::Section::observe:
    case app::Section::station:
        break;
    }
    // Observe and station have no noun to add, so their badge comes back unchanged: "3" stays "3".
    return *badge;
}

} // namespace orvane::shell
