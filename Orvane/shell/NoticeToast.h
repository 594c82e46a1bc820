#pragma once
// One toast: a notice shown over the main window's content for a while. The level's symbol, a title
// line with the level word and, for a repeated notice, its repeat badge, the notice's text (at most
// three lines, selectable), and a close button that takes the toast away while the notice stays in
// the history.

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

class NoticeToast : public QWidget {
    Q_OBJECT

public:
    static constexpr int fixedWidth = 340;
    static constexpr qreal cornerRadius = 11;

    // It takes the notices' operations, which hide a toast.
    NoticeToast(app::NoticesOperations& notices, const notices::NoticeItem& item, QWidget* parent = nullptr);

    // Shows another copy of the notice (a repeat raises its count, a new text replaces the old one).
    void setItem(const notices::NoticeItem& item);
    const notices::NoticeItem& item() const { return item_; }

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void display(const notices::NoticeItem& item);

    app::NoticesOperations& notices_;
    notices::NoticeItem item_;
    widgets::PaintedText* icon_;
    widgets::PaintedText* level_;
    widgets::RepeatBadge* badge_;
    widgets::SelectableText* text_;
    widgets::PlainSymbolButton* close_;
};

} // namespace orvane::shell
