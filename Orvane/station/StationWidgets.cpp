/*
 * Makes and updates the small widgets the station screens are put together from. The factories
 * create a widget under the given parent, which then owns it, and leave its placing in a layout to
 * the caller. The setters compare with what the widget already shows before they write, so a
 * refresh function can call them on every run without touching unchanged widgets.
 */
#include "station/StationWidgets.h"

#include "presentation/Theme.h"
#include "widgets/KeyValueRow.h"
#include "widgets/PaintedText.h"
#include "widgets/PanelModifier.h"
#include "widgets/SelectableText.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane::station {

using presentation::Theme;
using widgets::Typography;
using namespace widgets::symbol_literals;

widgets::PaintedText* textView(const QString& text, const QFont& font, const QColor& color, QWidget* parent,
                               const char* name, int maxLines) {
    auto* view = new widgets::PaintedText(text, font, color, parent);
    view->setMaxLines(maxLines);
    if (name != nullptr) {
        view->setObjectName(QString::fromLatin1(name));
    }
    return view;
}

QWidget* selectableText(const QString& text, const QFont& font, const QColor& color, QWidget* parent,
                        const char* name) {
    auto* view = new widgets::SelectableText(text, font, color, parent);
    if (name != nullptr) {
        view->setObjectName(QString::fromLatin1(name));
    }
    return view;
}

QPushButton* plainButton(const QString& text, QWidget* parent, const char* name) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setFont(Typography::caption());
    button->setCursor(Qt::PointingHandCursor);
    // setColor() without a colour group sets cyan for the disabled state too, so the dimmed look
    // of a disabled button comes from the `:disabled` rule in the style sheet.
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, Theme::cyan());
    button->setPalette(palette);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0 2px; color: %1; }"
                                         "QPushButton:disabled { color: %2; }")
                              .arg(Theme::css(Theme::cyan()), Theme::css(Theme::textTertiary())));
    if (name != nullptr) {
        button->setObjectName(QString::fromLatin1(name));
    }
    return button;
}

QPushButton* refreshButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(widgets::Symbols::icon("arrow.clockwise"_sym, Theme::textPrimary(), 14));
    // The button has no text, so this name is what a screen reader can announce.
    button->setAccessibleName(QStringLiteral("Atualizar"));
    return button;
}

// `field` is written without a check and must not be null, while `problem` may be. Both widgets
// belong to the returned box, so the pointers handed out are valid only as long as it lives.
QWidget* labelledField(const QString& label, QLineEdit** field, QWidget* parent, const char* name,
                       widgets::PaintedText** problem) {
    auto* box = new QWidget(parent);
    auto* column = widgets::stack(box, 2);
    column->addWidget(textView(label, Typography::caption(), Theme::textSecondary(), box));
    auto* edit = new QLineEdit(box);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(120);
    edit->setAccessibleName(label);
    column->addWidget(edit);
    *field = edit;
    if (problem != nullptr) {
        // The joined name needs a variable of its own, since constData() points into it during the
        // call below. A field named "port" gets a line named "portProblem".
        const QByteArray problemName = QByteArray(name) + "Problem";
        auto* line =
            textView(QString(), Typography::caption(), Theme::orange(), box, problemName.constData(), 0);
        // Together with the unlimited line count, the fixed width makes a long message wrap under
        // the field instead of widening the box.
        line->setFixedWidth(120);
        line->hide();
        column->addWidget(line);
        // textEdited is sent for the user's typing but not for setText(), so filling the field
        // from code leaves a shown problem in place.
        QObject::connect(edit, &QLineEdit::textEdited, line, &QWidget::hide);
        *problem = line;
    }
    return box;
}

QWidget* panelBox(QWidget* content, int padding) {
    return widgets::panel(content, padding, false);
}

void setRow(widgets::KeyValueRow* row, const std::string& value, const QColor& color,
            const std::optional<std::string>& caption) {
    const QString text = qs(value);
    if (row->value() != text) {
        row->setValue(text);
    }
    if (row->valueColor() != color) {
        row->setValueColor(color);
    }
    // An absent caption differs from an empty one in the comparison, so a call without a caption
    // removes the one an earlier call had set.
    const std::optional<QString> shown = caption ? std::optional<QString>(qs(*caption)) : std::nullopt;
    if (row->caption() != shown) {
        row->setCaption(shown);
    }
}

void clearLayout(QLayout* layout) {
    // takeAt(0) hands over the first item and moves the rest down, so asking for index 0 until it
    // returns null empties the layout.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once because deleteLater() waits for the event loop, and until then the
            // widget would stay visible without a layout to place it.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* nested = item->layout()) {
            clearLayout(nested);
        }
        // For a nested layout the item is the layout itself, emptied just before. A spacer matches
        // neither branch and is only freed here.
        delete item;
    }
}

void setText(widgets::PaintedText* view, const std::string& text) {
    const QString value = qs(text);
    if (view->text() != value) {
        view->setText(value);
    }
}

} // namespace orvane::station
