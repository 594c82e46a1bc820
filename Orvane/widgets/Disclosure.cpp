/*
 * Stacks a checkable button over a content widget. The button's checked state is the only record
 * of being open: clicks and setOpen both change it, and the toggled handler then sets arrow and
 * visibility together.
 */
#include "widgets/Disclosure.h"

#include "presentation/Theme.h"
#include "widgets/ExpanderReading.h"
#include "widgets/WidgetParts.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace orvane::widgets {

using presentation::Theme;

Disclosure::Disclosure(const QString& title, const QFont& font, QWidget* parent)
    : QWidget(parent) {
    auto* layout = stack(this, 0);
    toggle_ = new QToolButton(this);
    toggle_->setObjectName("disclosureToggle");
    toggle_->setText(title);
    toggle_->setFont(font);
    toggle_->setCheckable(true);
    toggle_->setAutoRaise(true);
    toggle_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 2px 0; color: %1; }")
                               .arg(Theme::css(Theme::textPrimary())));
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setArrowType(Qt::RightArrow);
    readAsExpander(toggle_);
    layout->addWidget(toggle_, 0, Qt::AlignLeft);
    content_ = new QWidget(this);
    // Hidden by hand to match the unchecked button, since no toggled signal comes for the starting
    // state.
    content_->setVisible(false);
    layout->addWidget(content_);
    connect(toggle_, &QToolButton::toggled, this, [this](bool open) {
        toggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        content_->setVisible(open);
    });
}

bool Disclosure::isOpen() const {
    return toggle_->isChecked();
}

void Disclosure::setOpen(bool open) {
    // Setting the state it already has emits no signal, so the handler does not run again.
    toggle_->setChecked(open);
}

} // namespace orvane::widgets
