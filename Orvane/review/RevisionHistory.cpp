/*
 * Shows the revisions of one event as rows and replaces all of them whenever the inputs differ
 * from the last ones. setInputs() stores the new inputs, rebuild() puts new rows in place of the
 * old, and only then are fresh reversals announced by comparing the two lists. During a rebuild
 * the old and new rows exist side by side for a moment, which lets the keyboard focus pass
 * straight from an old button to its successor. A click only asks for the reversal; the row
 * changes when new inputs arrive.
 */
#include "review/RevisionHistory.h"

#include "app-model/ReviewState.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "review/ReviewTexts.h"
#include "review/ReviewWidgets.h"
#include "widgets/Announcement.h"
#include "widgets/Chip.h"
#include "widgets/FocusHandoff.h"
#include "widgets/PaintedText.h"
#include "widgets/ReadingOrder.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace orvane::review {

using presentation::Labels;
using presentation::Theme;
using widgets::PaintedText;
using widgets::Typography;

RevisionHistory::RevisionHistory(app::ReviewOperations& reviews, std::string eventID, QWidget* parent)
    : QWidget(parent)
    , reviews_(reviews)
    , eventID_(std::move(eventID)) {
    setObjectName("revisionHistory");
    auto* layout = stack(this, 8);
    layout->addWidget(new PaintedText(QStringLiteral("Histórico de revisões"),
                                      Typography::systemFont(11, QFont::DemiBold), Theme::textPrimary(),
                                      this));
    // Holds only the rows and their dividers. The heading sits in the outer layout, so rebuild()
    // can empty this one without touching it.
    rows_ = new QVBoxLayout();
    rows_->setSpacing(8);
    layout->addLayout(rows_);
}

void RevisionHistory::setInputs(HistoryInputs inputs) {
    // The first call has to build even when its inputs equal the default ones (no revisions, not
    // read-only), or the "Nenhuma revisão registrada." line would not appear.
    if (built_ && inputs == inputs_) {
        return;
    }
    // rebuild() reads inputs_, so the new inputs go in first, while the old list is kept for the
    // comparison below.
    HistoryInputs before = std::exchange(inputs_, std::move(inputs));
    rebuild();
    if (built_) {
        for (const records::ReviewRevision& revision : inputs_.revisions) {
            const bool wasOpen =
                std::any_of(before.revisions.begin(), before.revisions.end(), [&](const auto& old) {
                    // Anything but an explicit true counts as open. If revision 3 was open before
                    // and is reverted now, "Rev. 3 revertida." is said; a revision that first
                    // arrives already reverted stays silent.
                    return old.revision == revision.revision && old.reverted != true;
                });
            if (revision.reverted == true && revision.revision && wasOpen) {
                widgets::Announcement::say(this,
                                           QStringLiteral("Rev. %1 revertida.").arg(*revision.revision));
            }
        }
    }
    built_ = true;
}

namespace {

// Keeps the order of the rows, which gives each button its place. Dividers, reverted rows and the
// empty-list text have no such button and are skipped.
QList<QPushButton*> revertButtons(const QList<QWidget*>& rows) {
    QList<QPushButton*> buttons;
    for (QWidget* row : rows) {
        if (auto* button = row->findChild<QPushButton*>("revertButton")) {
            buttons.append(button);
        }
    }
    return buttons;
}

} // namespace

void RevisionHistory::rebuild() {
    // The rows of the list built before, and the "Reverter" among them that holds the focus.
    QList<QWidget*> left;
    for (int i = 0; i < rows_->count(); ++i) {
        if (QWidget* widget = rows_->itemAt(i)->widget()) {
            left.append(widget);
        }
    }
    // Read only when focusedPlace is 0 or more, that is, when one of the old buttons had the
    // focus.
    QVariant focusedRevision;
    int focusedPlace = -1;
    const QList<QPushButton*> oldButtons = revertButtons(left);
    for (int i = 0; i < oldButtons.size(); ++i) {
        if (oldButtons[i]->hasFocus()) {
            focusedRevision = oldButtons[i]->property("revision");
            focusedPlace = i;
        }
    }
    // Deleting a layout item leaves its widget alone: the old rows stay visible children of this
    // view until they are hidden at the end, and `left` still reaches them.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item;
    }

    if (inputs_.revisions.empty()) {
        rows_->addWidget(wrappedText(QStringLiteral("Nenhuma revisão registrada."), Typography::callout(),
                                     Theme::textSecondary(), this, "noRevisions"));
    } else {
        // Rows are told apart by their position, so revisions sharing a number are each shown once.
        for (const records::ReviewRevision& revision : ReviewTexts::historyOrder(inputs_.revisions)) {
            rows_->addWidget(row(revision));
            rows_->addWidget(divider(this));
        }
    }
    // Shown now (a layout would show them at the next turn), and given the focus before the old
    // rows hide, so that Qt moves it nowhere else.
    for (int i = 0; i < rows_->count(); ++i) {
        if (QWidget* widget = rows_->itemAt(i)->widget()) {
            widget->show();
        }
    }
    if (focusedPlace >= 0) {
        if (QWidget* to = focusAfterRebuild(focusedRevision, focusedPlace)) {
            to->setFocus(Qt::OtherFocusReason);
        }
    }
    for (QWidget* widget : left) {
        widget->hide();
        // Deferred to the event loop, so that a rebuild reached from an old button's click would
        // not destroy that button while its signal is still being delivered.
        widget->deleteLater();
    }
}

QWidget* RevisionHistory::focusAfterRebuild(const QVariant& revision, int place) const {
    QList<QWidget*> rows;
    for (int i = 0; i < rows_->count(); ++i) {
        if (QWidget* widget = rows_->itemAt(i)->widget()) {
            rows.append(widget);
        }
    }
    const QList<QPushButton*> buttons = revertButtons(rows);
    for (QPushButton* button : buttons) {
        if (button->property("revision") == revision && button->isEnabled()) {
            return button;
        }
    }
    if (!buttons.isEmpty()) {
        // The place is capped at the last button: if place 2 held the focus and two buttons
        // remain, min(2, 1) picks the one at index 1.
        return buttons[std::min<qsizetype>(place, buttons.size() - 1)];
    }
    // No "Reverter" left: the control before the list, in the window's reading order (the buttons
    // of the rows built before stand there still).
    QWidget* before = nullptr;
    // Walks the window's stops until the first one inside this view and returns the last one
    // before it that can take the focus. The result is null when there is none, or when no stop
    // lies inside this view.
    for (QWidget* stop : widgets::ReadingOrder::of(window())) {
        if (isAncestorOf(stop)) {
            return before;
        }
        if (widgets::FocusHandoff::canTake(stop)) {
            before = stop;
        }
    }
    return nullptr;
}

QWidget* RevisionHistory::row(const records::ReviewRevision& revision) {
    auto* row = new QWidget(this);
    row->setObjectName("revisionRow");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(10);

    // A revision without a number shows as "Rev. 0" and gets no "Reverter" button below, as there
    // is no number to send.
    auto* number = new PaintedText(QStringLiteral("Rev. %1").arg(revision.revision.value_or(0)),
                                   Typography::caption(), Theme::textTertiary(), row);
    number->setObjectName("revisionNumber");
    number->setTabularDigits(true);
    number->setFixedWidth(50);
    layout->addWidget(number, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    auto* title = new QHBoxLayout();
    title->setSpacing(6);
    const bool reverted = revision.reverted == true;
    QFont font = Typography::systemFont(12, QFont::Medium);
    font.setStrikeOut(reverted);
    auto* label = new PaintedText(QString::fromStdString(Labels::classification(revision.classification)),
                                  font, reverted ? Theme::textTertiary() : Theme::textPrimary(), row);
    label->setObjectName("revisionClassification");
    title->addWidget(label);
    if (reverted) {
        auto* chip = new widgets::Chip(QStringLiteral("Revertida"), Theme::gray(), row);
        chip->setObjectName("revertedChip");
        title->addWidget(chip);
    }
    if (revision.useAsExample == true) {
        auto* chip = new widgets::Chip(QStringLiteral("Exemplo na cena"), Theme::cyan(), row);
        chip->setObjectName("exampleChip");
        title->addWidget(chip);
    }
    title->addStretch(1);
    column->addLayout(title);
    if (revision.note && !revision.note->empty()) {
        column->addWidget(wrappedText(QString::fromStdString(*revision.note), Typography::caption(),
                                      Theme::textSecondary(), row, "revisionNote"));
    }
    column->addWidget(wrappedText(QString::fromStdString(ReviewTexts::revisionTimeLine(revision)),
                                  Typography::caption2(), Theme::textTertiary(), row, "revisionTime"));
    layout->addLayout(column, 1);

    if (!reverted && revision.revision) {
        auto* revert = new QPushButton(QStringLiteral("Reverter"), row);
        revert->setObjectName("revertButton");
        // focusAfterRebuild() compares this property between old and new buttons, so its name and
        // its type must stay the same for all rows.
        revert->setProperty("revision", QVariant::fromValue<qlonglong>(*revision.revision));
        revert->setEnabled(!inputs_.readOnly);
        // Copied for the click handler, since `revision` is a reference that is not kept beyond
        // the building of the row.
        const std::int64_t number = *revision.revision;
        connect(revert, &QPushButton::clicked, this,
                [this, number] { reviews_.revertReview(eventID_, number); });
        layout->addWidget(revert, 0, Qt::AlignTop);
    }
    return row;
}

} // namespace orvane::review
