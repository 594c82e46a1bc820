/*
 * Sets a symbol beside a caption in one row, sized from the caption's font, and passes text
 * changes straight to the caption's view.
 */
#include "widgets/InfoCaption.h"

#include "presentation/Theme.h"
#include "widgets/PaintedText.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>

namespace orvane::widgets {

using presentation::Theme;

InfoCaption::InfoCaption(const QString& text, QWidget* parent)
    : QWidget(parent) {
    const QFont caption = Typography::caption();
    // Relies on a caption font sized in pixels: `pixelSize()` returns -1 for one set in points.
    icon_ = new PaintedText(Symbols::glyph("info.circle"_sym), Symbols::font(caption.pixelSize()),
                            Theme::textTertiary(), this);
    icon_->setObjectName("icon");
    text_ = new PaintedText(text, caption, Theme::textSecondary(), this);
    text_->setObjectName("text");
    text_->setMaxLines(0);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Top alignment keeps the symbol level with the first line when the caption takes several.
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addWidget(text_, 1, Qt::AlignTop);
}

void InfoCaption::setText(const QString& text) {
    text_->setText(text);
}

QString InfoCaption::text() const {
    return text_->text();
}

} // namespace orvane::widgets
