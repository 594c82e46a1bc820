/*
 * Maps each notice level to one symbol, colour and word, so the views that ask here show a level
 * alike.
 */
#include "shell/NoticeLevelStyle.h"

#include "presentation/Theme.h"

namespace orvane::shell {

using namespace widgets::symbol_literals;

using notices::NoticeLevel;
using presentation::Theme;

NoticeLevelStyle NoticeLevelStyle::of(NoticeLevel level) {
    switch (level.value()) {
    case NoticeLevel::Case::info:
        return {"info.circle"_sym, Theme::cyan(), QStringLiteral("Informação")};
    case NoticeLevel::Case::warning:
        return {"exclamationmark.triangle"_sym, Theme::orange(), QStringLiteral("Atenção")};
    // Leaves the switch for the final return, so a value outside the listed cases would also be
    // shown as an error and every path returns a style.
    case NoticeLevel::Case::error:
        break;
    }
    return {"xmark.octagon"_sym, Theme::red(), QStringLiteral("Erro")};
}

} // namespace orvane::shell
