#include "review/RevisionHistory.h"

#include "app-model/ReviewState.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Record.h"
#include "review/ReviewTexts.h"
#include "review/ReviewWidgets.h"
#include "widgets/Chip.h"
#include "widgets/PaintedText.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane::review {

using presentation::Labels;
using presentation::Theme;
using widgets::PaintedText;
using widgets::Typography;

RevisionHistory::RevisionHistory(app::ModelView model, std::string eventID, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , eventID_(std::move(eventID)) {
    setObjectName("revisionHistory");
    auto* layout = stack(this, 8);
    layout->addWidget(new PaintedText(QStringLiteral("Histórico de revisões"),
                                      Typography::systemFont(11, QFont::DemiBold), Theme::textPrimary(),
                                      this));
    rows_ = new QVBoxLayout();
    rows_->setSpacing(8);
    layout->addLayout(rows_);
}

void RevisionHistory::setInputs(HistoryInputs inputs) {
    if (built_ && inputs == inputs_) {
        return;
    }
    built_ = true;
    inputs_ = std::move(inputs);
    rebuild();
}

void RevisionHistory::rebuild() {
    clearLayout(rows_);
    if (inputs_.revisions.empty()) {
        rows_->addWidget(wrappedText(QStringLiteral("Nenhuma revisão registrada."), Typography::callout(),
                                     Theme::textSecondary(), this, "noRevisions"));
        return;
    }
    // Rows are told apart by their position, so revisions sharing a number are each shown once.
    for (const records::ReviewRevision& revision : ReviewTexts::historyOrder(inputs_.revisions)) {
        rows_->addWidget(row(revision));
        rows_->addWidget(divider(this));
    }
}

QWidget* RevisionHistory::row(const records::ReviewRevision& revision) {
    auto* row = new QWidget(this);
    row->setObjectName("revisionRow");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(10);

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
        revert->setProperty("revision", QVariant::fromValue<qlonglong>(*revision.revision));
        revert->setEnabled(!inputs_.readOnly);
        const std::int64_t number = *revision.revision;
        connect(revert, &QPushButton::clicked, this,
                [this, number] { model_.reviewOps.revertReview(eventID_, number); });
        layout->addWidget(revert, 0, Qt::AlignTop);
    }
    return row;
}

} // namespace orvane::review
