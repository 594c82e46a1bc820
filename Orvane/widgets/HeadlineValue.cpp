/*
 * Stacks a painted label over a selectable `QLabel`; the texts live in those two views and are
 * read back from them, while the colour is also kept here and reaches the value through its
 * palette.
 */
#include "widgets/HeadlineValue.h"

#include "presentation/Theme.h"
#include "widgets/PaintedText.h"
#include "widgets/Typography.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane::widgets {

using presentation::Theme;

HeadlineValue::HeadlineValue(const QString& label, const QString& value, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , color_(color) {
    label_ =
        new PaintedText(label, Typography::systemFont(10, QFont::Bold, 1.1), Theme::textTertiary(), this);
    label_->setObjectName("label");
    label_->setUpperCase(true);
    label_->setMaxLines(0);

    value_ = new QLabel(this);
    value_->setObjectName("value");
    // Set before the text, so that a value containing markup shows literally instead of being
    // taken for rich text.
    value_->setTextFormat(Qt::PlainText);
    value_->setText(value);
    value_->setFont(Typography::systemFont(21, QFont::DemiBold));
    value_->setWordWrap(true);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The initialiser only stored the colour; this call puts it, and the selection colours, into
    // the label's palette.
    setColor(color);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(label_);
    stack->addWidget(value_);
}

void HeadlineValue::setLabel(const QString& label) {
    label_->setText(label);
}

QString HeadlineValue::label() const {
    return label_->text();
}

void HeadlineValue::setValue(const QString& value) {
    value_->setText(value);
}

QString HeadlineValue::value() const {
    return value_->text();
}

void HeadlineValue::setColor(const QColor& color) {
    color_ = color;
    // Starts from the label's present palette, so roles not named here stay as they are. The
    // highlight pair is set too, which keeps selected text in the theme's colours whatever `color`
    // is.
    QPalette palette = value_->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::Highlight, Theme::selection());
    palette.setColor(QPalette::HighlightedText, Theme::textPrimary());
    value_->setPalette(palette);
}

} // namespace orvane::widgets
