/*
 * Builds a row of checkable buttons whose exclusive group holds the choice, so no separate copy of
 * it is kept here. Segments are added one by one under an id, and that id is what the group
 * reports and looks up. A click travels from the group to chosenByOperator(), while setChosen()
 * changes the checked button without that signal.
 */
#include "widgets/SegmentedPicker.h"

#include "presentation/Theme.h"
#include "widgets/ChoiceStops.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace orvane::widgets {

using presentation::Theme;

SegmentedPicker::SegmentedPicker(ChoiceKind kind, const QString& name, QWidget* parent)
    : QWidget(parent)
    , kind_(kind)
    , row_(new QHBoxLayout(this))
    , group_(new QButtonGroup(this)) {
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    group_->setExclusive(true);
    // idClicked follows clicks and not setChecked(), which keeps setChosen() silent; clicking the
    // segment already chosen still emits.
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedPicker::chosenByOperator);
    readAsChoices(this, kind_, name);
    ChoiceStops::keep(this);
    // Rule order matters: :checked and :disabled weigh the same, so a segment in both states takes
    // its text colour from the later :disabled rule.
    setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; padding: 4px 10px; }"
                       "QPushButton:hover { background: %4; }"
                       "QPushButton:checked { background: %5; color: %6; border-color: %7; }"
                       "QPushButton:disabled { color: %8; }"
                       "QPushButton:checked:disabled { background: %9; }")
            .arg(Theme::css(Theme::panelRaised()), Theme::css(Theme::textSecondary()),
                 Theme::css(Theme::borderStrong()), Theme::css(Theme::selection()),
                 Theme::css(Theme::withOpacity(Theme::cyan(), 0.3)), Theme::css(Theme::cyan()),
                 Theme::css(Theme::cyan()), Theme::css(Theme::textTertiary()),
                 Theme::css(Theme::selection())));
}

QPushButton* SegmentedPicker::addSegment(const QString& title, int id, const QString& name, bool stretch) {
    auto* button = new QPushButton(title, this);
    button->setCheckable(true);
    if (!name.isEmpty()) {
        button->setObjectName(name);
    }
    group_->addButton(button, id);
    row_->addWidget(button, stretch ? 1 : 0);
    readAsChoice(button, kind_);
    ChoiceStops::place(this);
    return button;
}

void SegmentedPicker::setChosen(int id) {
    // An id without a segment leaves the present choice as it is.
    if (QAbstractButton* button = group_->button(id); button != nullptr && !button->isChecked()) {
        button->setChecked(true);
    }
}

// Gives -1 while no segment is checked.
int SegmentedPicker::chosen() const {
    return group_->checkedId();
}

QAbstractButton* SegmentedPicker::segment(int id) const {
    return group_->button(id);
}

} // namespace orvane::widgets
