/*
 * Builds small pieces of screens and empties layouts. The two text builders and the divider return
 * new widgets that belong to the given parent. The two emptying functions take items from the
 * front until none is left and go down into nested layouts; they differ in when the widgets die,
 * later through the event loop or at once.
 */
#include "widgets/WidgetParts.h"

#include "presentation/Theme.h"
#include "widgets/PaintedText.h"
#include "widgets/SelectableText.h"

#include <QFrame>
#include <QLayoutItem>
#include <QPalette>
#include <QVBoxLayout>

namespace orvane::widgets {

PaintedText* wrappedText(const QString& text, const QFont& font, const QColor& color, QWidget* parent,
                         const char* name) {
    auto* view = new PaintedText(text, font, color, parent);
    // Zero stands for no limit on the number of lines.
    view->setMaxLines(0);
    if (name) {
        view->setObjectName(QString::fromLatin1(name));
    }
    return view;
}

SelectableText* selectableText(const QString& text, const QFont& font, const QColor& color, QWidget* parent,
                               const char* name) {
    auto* view = new SelectableText(text, font, color, parent);
    if (name) {
        view->setObjectName(QString::fromLatin1(name));
    }
    return view;
}

QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    // A plain QFrame draws no background of its own; without this the Window colour set below
    // would not show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, presentation::Theme::border());
    line->setPalette(palette);
    return line;
}

QVBoxLayout* stack(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

void clearLayout(QBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion comes later, so the widget is hidden now or it would stay on the screen
            // until then.
            widget->hide();
            widget->deleteLater();
        } else if (auto* inner = qobject_cast<QBoxLayout*>(item->layout())) {
            clearLayout(inner);
        }
        // A layout item does not own its widget, so deleting it leaves the pending deletion alone.
        // For a nested layout the item is the layout itself.
        delete item;
    }
}

void deleteLayoutItems(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            delete widget;
        } else if (QLayout* inner = item->layout()) {
            deleteLayoutItems(inner);
        }
        delete item;
    }
}

} // namespace orvane::widgets
