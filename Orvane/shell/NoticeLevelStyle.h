#pragma once
// How a notice level looks wherever notices are shown (toasts, the notice center, the bell): its
// symbol, its colour and the word that titles its toast.

#include "notices/NoticeLevel.h"
#include "widgets/Symbols.h"

#include <QColor>
#include <QString>

namespace orvane::shell {

struct NoticeLevelStyle {
    widgets::SymbolName symbol;
    QColor color;
    // "Informação", "Atenção" or "Erro".
    QString word;

    static NoticeLevelStyle of(notices::NoticeLevel level);
};

} // namespace orvane::shell
