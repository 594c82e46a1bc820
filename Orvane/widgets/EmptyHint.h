#pragma once
// The empty state of a list or panel: a large symbol, a title and an optional subtitle, centred in
// all the room it is given.

#include "widgets/Symbols.h"

#include <QWidget>
#include <optional>

namespace orvane::widgets {

class PaintedText;

class EmptyHint : public QWidget {
    Q_OBJECT

public:
    EmptyHint(const QString& title, const std::optional<QString>& subtitle, const SymbolName& icon,
              QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    void setSubtitle(const std::optional<QString>& subtitle);
    std::optional<QString> subtitle() const;
    void setIcon(const SymbolName& icon);
    const SymbolName& icon() const { return iconName_; }

    PaintedText* iconView() const { return icon_; }
    PaintedText* titleView() const { return title_; }
    PaintedText* subtitleView() const { return subtitle_; }

private:
    SymbolName iconName_;
    PaintedText* icon_;
    PaintedText* title_;
    PaintedText* subtitle_;
};

} // namespace orvane::widgets
