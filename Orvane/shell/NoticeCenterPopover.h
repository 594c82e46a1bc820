#pragma once
// The notice center: the title "Mensagens" with "Limpar", then every notice kept since the
// application started, newest first, and a note on how repeats are grouped; or, with an empty
// history, a line saying so. Opened as a popup of its own, assistive technology reads it as a window
// named "Mensagens".

#include "widgets/AccessibleView.h"

#include <QUuid>
#include <QWidget>
#include <vector>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace orvane::app {
class NoticesOperations;
struct NoticesState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::widgets {
class PaintedText;
} // namespace orvane::widgets

namespace orvane::shell {

class NoticeCenterRow;

class NoticeCenterPopover : public QWidget, public widgets::AccessibleView {
    Q_OBJECT

public:
    // The notices it lists, and the operations that remove them.
    struct Parts {
        const app::NoticesState& noticeBoard;
        app::NoticesOperations& noticesOps;
    };

    static constexpr int fixedWidth = 380;
    static constexpr int maxListHeight = 420;

    explicit NoticeCenterPopover(Parts model, QWidget* parent = nullptr);

    // Sizes the center to its content, once it is a window of its own.
    void fitWindow();

    // Puts the focus on the newest notice, or, with an empty history, on the center itself, which
    // is read with the line that says so: where the operator who opened it is. Called before the
    // center shows, it chooses where the focus goes as it opens.
    void focusNewest();

    // The rows of the history list, top first.
    std::vector<NoticeCenterRow*> rows() const;

    // The grouping note under the list, and the line of an empty history.
    static QString groupingNote();
    static QString emptyText();
    // What is said as the center opens with `count` notices in it.
    static QString openedText(std::size_t count);

    QAccessible::Role accessibleRole() const override {
        return isWindow() ? QAccessible::Window : QAccessible::Pane;
    }
    QString accessibleText() const override { return title(); }
    static QString title() { return QStringLiteral("Mensagens"); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void rebuildList();
    void fitListHeight();
    // Gives the focus to `part`, or its first control, or else to the notice center itself.
    void placeFocusIn(QWidget* part);

    const Parts model_;
    QPushButton* clear_;
    QWidget* empty_;
    QScrollArea* scroll_;
    QWidget* listContent_;
    QVBoxLayout* list_;
    QWidget* listEnd_;
    widgets::PaintedText* note_;
    struct Entry {
        QUuid id;
        NoticeCenterRow* row;
        QWidget* divider;
    };
    std::vector<Entry> entries_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::shell
