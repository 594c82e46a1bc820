/*
 * Lays out three painted texts in a centred column and lets the setters change them in place.
 * Whether a subtitle exists is not stored apart: the constructor and setSubtitle record it as the
 * label's visibility, and subtitle() reads it back from there.
 */
#include "widgets/EmptyHint.h"

#include "presentation/Theme.h"
#include "widgets/PaintedText.h"
#include "widgets/Typography.h"

#include <QVBoxLayout>

namespace orvane::widgets {

using presentation::Theme;

namespace {

constexpr int kIconSize = 30;
constexpr int kPadding = 16;

} // namespace

EmptyHint::EmptyHint(const QString& title, const std::optional<QString>& subtitle, const SymbolName& icon,
                     QWidget* parent)
    : QWidget(parent)
    , iconName_(icon) {
    icon_ = new PaintedText(Symbols::glyph(icon), Symbols::font(kIconSize), Theme::textTertiary(), this);
    icon_->setObjectName("icon");
    title_ = new PaintedText(title, Typography::headline(), Theme::textSecondary(), this);
    title_->setObjectName("title");
    title_->setMaxLines(0);
    title_->setTextAlignment(Qt::AlignHCenter);
    subtitle_ =
        new PaintedText(subtitle.value_or(QString()), Typography::callout(), Theme::textTertiary(), this);
    subtitle_->setObjectName("subtitle");
    subtitle_->setMaxLines(0);
    subtitle_->setTextAlignment(Qt::AlignHCenter);
    // Only a missing subtitle hides the label; one that is present but empty keeps it shown.
    subtitle_->setVisible(subtitle.has_value());

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    stack->setSpacing(8);
    // This stretch and the equal one at the end share the spare height, which centres the column.
    stack->addStretch(1);
    stack->addWidget(icon_, 0, Qt::AlignHCenter);
    stack->addWidget(title_, 0, Qt::AlignHCenter);
    stack->addWidget(subtitle_, 0, Qt::AlignHCenter);
    stack->addStretch(1);
}

void EmptyHint::setTitle(const QString& title) {
    title_->setText(title);
}

QString EmptyHint::title() const {
    return title_->text();
}

void EmptyHint::setSubtitle(const std::optional<QString>& subtitle) {
    subtitle_->setText(subtitle.value_or(QString()));
    subtitle_->setVisible(subtitle.has_value());
}

std::optional<QString> EmptyHint::subtitle() const {
    // Asks isHidden, not isVisible: the latter is also false while a parent is not shown, and a
    // set subtitle would then read as none.
    return !subtitle_->isHidden() ? std::optional<QString>(subtitle_->text()) : std::nullopt;
}

void EmptyHint::setIcon(const SymbolName& icon) {
    // Name and glyph change together, as icon() answers from the name alone.
    iconName_ = icon;
    icon_->setText(Symbols::glyph(icon));
}

} // namespace orvane::widgets
