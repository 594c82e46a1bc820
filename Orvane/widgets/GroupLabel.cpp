/*
 * Lays out a heading and an optional trailing text in one row, and keeps the optional itself
 * beside the view, so that `trailing()` can tell an absent text from an empty one.
 */
#include "widgets/GroupLabel.h"

#include "presentation/Theme.h"
#include "widgets/PaintedText.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>

namespace orvane::widgets {

using presentation::Theme;

GroupLabel::GroupLabel(const QString& text, const std::optional<QString>& trailing, QWidget* parent)
    : QWidget(parent) {
    text_ = new PaintedText(text, Typography::systemFont(10, QFont::Bold, 1.1), Theme::textTertiary(), this);
    text_->setObjectName("text");
    text_->setUpperCase(true);
    trailingView_ =
        new PaintedText(QString(), Typography::systemFont(10, QFont::DemiBold), Theme::textTertiary(), this);
    trailingView_->setObjectName("trailing");
    trailingView_->setTabularDigits(true);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    // The stretch takes up the spare width, which pushes the trailing text to the far end.
    row->addStretch(1);
    row->addWidget(trailingView_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Comes last because it writes to `trailingView_`, which must exist by then; it also hides the
    // view when there is no trailing text.
    setTrailing(trailing);
}

void GroupLabel::setText(const QString& text) {
    text_->setText(text);
}

QString GroupLabel::text() const {
    return text_->text();
}

void GroupLabel::setTrailing(const std::optional<QString>& trailing) {
    trailing_ = trailing;
    trailingView_->setText(trailing.value_or(QString()));
    // Visibility follows presence, not content: an empty string keeps the view shown, `nullopt`
    // hides it and takes it out of the layout.
    trailingView_->setVisible(trailing.has_value());
}

} // namespace orvane::widgets
