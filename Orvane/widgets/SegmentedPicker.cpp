#include "widgets/SegmentedPicker.h"

#include "presentation/Theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <algorithm>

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
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedPicker::chosenByOperator);
    connect(group_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) {
            placeTabStop();
        }
    });
    readAsChoices(this, kind_, name);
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
    button->installEventFilter(this);
    placeTabStop();
    return button;
}

void SegmentedPicker::placeTabStop() {
    const QList<QAbstractButton*> segments = group_->buttons();
    const auto reachable = [](const QAbstractButton* segment) {
        return segment->isEnabled() && !segment->isHidden();
    };
    QAbstractButton* stop = group_->checkedButton();
    if (stop == nullptr || !reachable(stop)) {
        const auto first = std::find_if(segments.begin(), segments.end(), reachable);
        stop = first != segments.end() ? *first : nullptr;
    }
    for (QAbstractButton* segment : segments) {
        segment->setFocusPolicy(segment == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

bool SegmentedPicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ShowToParent ||
        event->type() == QEvent::HideToParent) {
        placeTabStop();
    }
    if (event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right) {
        return QWidget::eventFilter(watched, event);
    }
    // The arrows choose the next enabled segment along the row, as in a tab bar or a radio group.
    const QList<QAbstractButton*> segments = group_->buttons();
    const qsizetype at = segments.indexOf(static_cast<QAbstractButton*>(watched));
    const int toward = (key == Qt::Key_Right) == (layoutDirection() == Qt::LeftToRight) ? 1 : -1;
    for (qsizetype i = at + toward; at >= 0 && i >= 0 && i < segments.size(); i += toward) {
        if (segments[i]->isEnabled() && segments[i]->isVisible()) {
            segments[i]->setFocus(Qt::TabFocusReason);
            segments[i]->click();
            break;
        }
    }
    return true;
}

void SegmentedPicker::setChosen(int id) {
    if (QAbstractButton* button = group_->button(id); button != nullptr && !button->isChecked()) {
        button->setChecked(true);
    }
}

int SegmentedPicker::chosen() const {
    return group_->checkedId();
}

QAbstractButton* SegmentedPicker::segment(int id) const {
    return group_->button(id);
}

} // namespace orvane::widgets
