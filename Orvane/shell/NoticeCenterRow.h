#pragma once
// One notice of the notice center's history: the level's symbol, the whole text (selectable), a meta
// line with the time of the latest repeat, the repeat badge and, for a routine notice, the word
// "recorrente"; and a button that removes the notice from the history.

#include "notices/NoticeItem.h"

#include <QWidget>

namespace orvane::app {
class NoticesOperations;
}
namespace orvane::widgets {
class PaintedText;
class PlainSymbolButton;
class RepeatBadge;
class SelectableText;
} // namespace orvane::widgets

namespace orvane::shell {

class NoticeCenterRow : public QWidget {
    Q_OBJECT

public:
    // It takes the notices' operations, which remove a notice from the history.
    NoticeCenterRow(app::NoticesOperations& notices, const notices::NoticeItem& item,
                    QWidget* parent = nullptr);

    void setItem(const notices::NoticeItem& item);
    const notices::NoticeItem& item() const { return item_; }
    // The notice's text, the row's first Tab stop.
    QWidget* firstStop() const;
    // The remove button's name: what it does and the notice it removes.
    static QString removeName(const notices::NoticeItem& item);

private:
    void display(const notices::NoticeItem& item);

    app::NoticesOperations& notices_;
    notices::NoticeItem item_;
    widgets::PaintedText* icon_;
    widgets::SelectableText* text_;
    widgets::PaintedText* time_;
    widgets::RepeatBadge* badge_;
    widgets::PaintedText* routine_;
    widgets::PlainSymbolButton* remove_;
};

} // namespace orvane::shell
