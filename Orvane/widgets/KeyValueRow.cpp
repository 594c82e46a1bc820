#include "widgets/KeyValueRow.h"

#include "presentation/Theme.h"
#include "widgets/StatusDot.h"
#include "widgets/Typography.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace orvane::widgets {

using presentation::Theme;

namespace {

void colour(QWidget* view, const QColor& color) {
    QPalette palette = view->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Highlight, Theme::selection());
    palette.setColor(QPalette::HighlightedText, Theme::textPrimary());
    view->setPalette(palette);
}

// Plain text the operator can select and copy exactly as given, wrapped onto as many lines as the
// width needs: between words where it can, anywhere inside a word (an address, a path, an id) that
// is wider than the line. It never asks for more width than one character, so a long word never
// widens the column it stands in, and it is always as tall as its lines.
class WrappingText final : public QTextEdit {
public:
    WrappingText(const QFont& font, const QColor& color, QWidget* parent)
        : QTextEdit(parent) {
        setReadOnly(true);
        setAcceptRichText(false);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setFocusPolicy(Qt::ClickFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document()->setDocumentMargin(0);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setFont(font);
        colour(this, color);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        measure_.setDefaultTextOption(option);
        measure_.setDocumentMargin(0);
        measure_.setDefaultFont(font);
    }

    void setText(const QString& text) {
        if (text == text_) {
            return;
        }
        text_ = text;
        setPlainText(text);
        measure_.setPlainText(text);
        cachedWidth_ = -1;
        updateGeometry();
    }
    const QString& text() const { return text_; }

    // As wide as the text on one line, up to a comfortable reading width.
    QSize sizeHint() const override {
        measure_.setTextWidth(-1);
        const int width = std::min(static_cast<int>(std::ceil(measure_.idealWidth())), 360);
        return QSize(width, heightForWidth(width));
    }
    // One character wide and one line tall; the height at a given width is heightForWidth's.
    QSize minimumSizeHint() const override {
        return QSize(fontMetrics().averageCharWidth(), fontMetrics().height());
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        if (width != cachedWidth_) {
            measure_.setTextWidth(std::max(1, width));
            cachedWidth_ = width;
            cachedHeight_ = static_cast<int>(std::ceil(measure_.size().height()));
        }
        return cachedHeight_;
    }

protected:
    // The wheel scrolls the page the row stands in; there is nothing to scroll in here.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
    void changeEvent(QEvent* event) override {
        QTextEdit::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            measure_.setDefaultFont(font());
            cachedWidth_ = -1;
            updateGeometry();
        }
    }
    void resizeEvent(QResizeEvent* event) override {
        QTextEdit::resizeEvent(event);
        // The height follows the lines the new width needs.
        if (height() != heightForWidth(width())) {
            updateGeometry();
        }
    }

private:
    QString text_;
    mutable QTextDocument measure_;
    mutable int cachedWidth_ = -1;
    mutable int cachedHeight_ = 0;
};

WrappingText* wrapping(QTextEdit* view) {
    return static_cast<WrappingText*>(view);
}

} // namespace

KeyValueRow::KeyValueRow(const QString& key, const QString& value, const QColor& valueColor,
                         const std::optional<QColor>& dot, const std::optional<QString>& caption,
                         QWidget* parent)
    : QWidget(parent)
    , valueColor_(valueColor) {
    const QFont callout = Typography::callout();
    key_ = new QLabel(this);
    key_->setTextFormat(Qt::PlainText);
    key_->setText(key);
    key_->setFont(callout);
    key_->setWordWrap(true);
    colour(key_, Theme::textSecondary());
    key_->setObjectName("key");
    key_->setFixedWidth(keyColumnWidth);
    key_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* valueText = new WrappingText(callout, valueColor, this);
    valueText->setObjectName("value");
    valueText->setText(value);
    value_ = valueText;

    dotView_ = new StatusDot(dot.value_or(QColor()), 8, this);
    dotView_->setObjectName("dot");

    auto* captionText = new WrappingText(Typography::monospacedFont(Typography::caption2().pixelSize()),
                                         Theme::textTertiary(), this);
    captionText->setObjectName("caption");
    captionLabel_ = captionText;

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
    // Height the key needs beyond the value's lines stays below them.
    valueStack->addStretch(1);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(key_, 0, Qt::AlignTop);
    // The value column takes the rest of the row, so the row stays pushed to the left.
    // Not aligned within the row: an aligned layout is given the height of its size hint, which is
    // one line for a value that can wrap.
    row->addLayout(valueStack, 1);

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
    wrapping(value_)->setText(value);
}

QString KeyValueRow::value() const {
    return wrapping(value_)->text();
}

void KeyValueRow::setValueColor(const QColor& color) {
    valueColor_ = color;
    colour(value_, color);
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
    wrapping(captionLabel_)->setText(caption.value_or(QString()));
    captionLabel_->setVisible(caption.has_value() && !caption->isEmpty());
}

} // namespace orvane::widgets
