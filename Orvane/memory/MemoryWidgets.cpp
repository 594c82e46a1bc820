/*
 * Builds the small pieces the memory screens are put together from: text runs, link-like buttons
 * and switch-like check boxes, each created under the parent passed in, which then owns it.
 * Tooltip text takes a path of its own that keeps input resembling markup literal.
 */
#include "memory/MemoryWidgets.h"

#include "presentation/Theme.h"
#include "widgets/PaintedText.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QCheckBox>
#include <QLayout>
#include <QPushButton>
#include <QTextDocument>

namespace orvane::memory {

using presentation::Theme;

widgets::PaintedText* text(const QString& value, const QFont& font, const QColor& color, QWidget* parent,
                           int lines) {
    auto* view = new widgets::PaintedText(value, font, color, parent);
    view->setMaxLines(lines);
    return view;
}

QPushButton* linkButton(const QString& title, QWidget* parent, const char* symbol) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    if (symbol) {
        button->setIcon(widgets::Symbols::icon(widgets::SymbolName(symbol), Theme::cyan(), 14));
    }
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 0px; text-align: left; }"
                       "QPushButton:pressed { color: %2; }")
            .arg(Theme::css(Theme::cyan()), Theme::css(Theme::cyanDim())));
    return button;
}

void makeSmall(QAbstractButton* button) {
    button->setFont(widgets::Typography::systemFont(11));
}

QCheckBox* switchToggle(const QString& title, QWidget* parent) {
    auto* toggle = new QCheckBox(title, parent);
    // Right-to-left layout puts the indicator after the title, at the right edge, as a switch has
    // it.
    toggle->setLayoutDirection(Qt::RightToLeft);
    return toggle;
}

QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    // Escaping makes angle brackets show instead of being parsed; pre-wrap keeps the line breaks
    // and repeated spaces that rich text would otherwise collapse.
    return QStringLiteral("<p style=\"white-space: pre-wrap\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

} // namespace orvane::memory
