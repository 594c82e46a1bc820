#pragma once
// One notice of the notice center's history: the level's symbol, the whole text (selectable), a meta
// line with the time of the latest repeat, the repeat badge and, for a routine notice, the word
// "recorrente"; and a button that removes the notice from the history.

#include "notices/NoticeItem.h"

#include <QWidget>

namespace orvane::app {
class AppModel;
}

namespace orvane::shell {

class PaintedText;
class PlainSymbolButton;
class RepeatBadge;
class SelectableText;

class NoticeCenterRow : public QWidget {
    Q_OBJECT

public:
    NoticeCenterRow(app::AppModel& model, const notices::NoticeItem& item, QWidget* parent = nullptr);

    void setItem(const notices::NoticeItem& item);
    const notices::NoticeItem& item() const { return item_; }

private:
    void display(const notices::NoticeItem& item);

    app::AppModel& model_;
    notices::NoticeItem item_;
    PaintedText* icon_;
    SelectableText* text_;
    PaintedText* time_;
    RepeatBadge* badge_;
    PaintedText* routine_;
    PlainSymbolButton* remove_;
};

} // namespace orvane::shell
