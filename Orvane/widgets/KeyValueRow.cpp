#include "widgets/KeyValueRow.h"

#include "presentation/Theme.h"
#include "widgets/StatusDot.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane::widgets {

using presentation::Theme;

namespace {

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::Highlight, Theme::selection());
    palette.setColor(QPalette::HighlightedText, Theme::textPrimary());
    label->setPalette(palette);
    return label;
}

void recolor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

} // namespace

KeyValueRow::KeyValueRow(const QString& key, const QString& value, const QColor& valueColor,
                         const std::optional<QColor>& dot, const std::optional<QString>& caption,
                         QWidget* parent)
    : QWidget(parent)
    , valueColor_(valueColor) {
    const QFont callout = Typography::callout();
    key_ = makeLabel(key, callout, Theme::textSecondary(), this);
    key_->setObjectName("key");
    key_->setFixedWidth(keyColumnWidth);
    key_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    value_ = makeLabel(value, callout, valueColor, this);
    value_->setObjectName("value");
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    dotView_ = new StatusDot(dot.value_or(QColor()), 8, this);
    dotView_->setObjectName("dot");

    captionLabel_ = makeLabel(QString(), Typography::monospacedFont(Typography::caption2().pixelSize()),
                              Theme::textTertiary(), this);
    captionLabel_->setObjectName("caption");
    captionLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* valueRow = new QHBoxLayout;
    valueRow->setContentsMargins(0, 0, 0, 0);
    valueRow->setSpacing(6);
    valueRow->addWidget(dotView_, 0, Qt::AlignVCenter);
    valueRow->addWidget(value_, 1, Qt::AlignVCenter);

    auto* valueStack = new QVBoxLayout;
    valueStack->setContentsMargins(0, 0, 0, 0);
    valueStack->setSpacing(1);
    valueStack->addLayout(valueRow);
    valueStack->addWidget(captionLabel_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(key_, 0, Qt::AlignTop);
    // The value column takes the rest of the row, so the row stays pushed to the left.
    row->addLayout(valueStack, 1);
    row->setAlignment(valueStack, Qt::AlignTop);

    setDot(dot);
    setCaption(caption);
}

void KeyValueRow::setKey(const QString& key) {
    key_->setText(key);
}

QString KeyValueRow::key() const {
    return key_->text();
}

void KeyValueRow::setValue(const QString& value) {
    value_->setText(value);
}

QString KeyValueRow::value() const {
    return value_->text();
}

void KeyValueRow::setValueColor(const QColor& color) {
    valueColor_ = color;
    recolor(value_, color);
}

void KeyValueRow::setDot(const std::optional<QColor>& dot) {
    dot_ = dot;
    if (dot) {
        dotView_->setColor(*dot);
    }
    // Without a dot there is neither a dot nor the gap before the value.
    dotView_->setVisible(dot.has_value());
}

void KeyValueRow::setCaption(const std::optional<QString>& caption) {
    caption_ = caption;
    captionLabel_->setText(caption.value_or(QString()));
    captionLabel_->setVisible(caption.has_value() && !caption->isEmpty());
}

} // namespace orvane::widgets
