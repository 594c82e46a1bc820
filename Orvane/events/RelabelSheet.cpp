/*
 * Builds the review form once in the constructor and refills it from the event's stored review
 * when it is shown. The chosen key lives in classification_ rather than in the picker, so a key
 * the list lacks survives until submission. Choosing an entry writes classification_, and
 * showClassification() carries the value the other way. The tracker's callback, refresh(), sets
 * only the title and the submit button and leaves what the operator typed alone.
 */
#include "events/RelabelSheet.h"

#include "app-model/CatalogState.h"
#include "app-model/LinkState.h"
#include "app-model/ReviewState.h"
#include "platform/ObservationTracker.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "widgets/InfoCaption.h"
#include "widgets/NoteField.h"
#include "widgets/PaintedText.h"
#include "widgets/Typography.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane::events {

using presentation::Labels;
using presentation::Theme;
using widgets::PaintedText;
using widgets::Typography;

RelabelSheet::RelabelSheet(Parts model, std::string eventID, QWidget* parent)
    : QDialog(parent)
    , model_(model)
    , eventID_(std::move(eventID)) {
    setObjectName("relabelSheet");
    setWindowModality(Qt::WindowModal);
    setFixedWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    title_ = new PaintedText(QString(), Typography::headline(), Theme::textPrimary(), this);
    title_->setObjectName("relabelTitle");
    title_->setMaxLines(0);
    column->addWidget(title_);

    auto* pickerRow = new QHBoxLayout();
    auto* pickerLabel = new QLabel(QStringLiteral("Classificação"), this);
    pickerLabel->setTextFormat(Qt::PlainText);
    pickerRow->addWidget(pickerLabel);
    picker_ = new QComboBox(this);
    picker_->setObjectName("classificationPicker");
    // The label is what the operator sees; the key travels as item data, which itemData() and
    // findData() read back. Filling must come before the connection below: Qt selects the first
    // entry added to an empty picker, and a connected handler would then overwrite the initial
    // "indeterminado".
    for (const auto& [key, label] : Labels::classifications()) {
        picker_->addItem(QString::fromStdString(label), QString::fromStdString(key));
    }
    pickerLabel->setBuddy(picker_);
    pickerRow->addWidget(picker_, 1);
    column->addLayout(pickerRow);
    // Showing a key that is not listed sets no entry (index -1) and keeps the key.
    connect(picker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) {
            classification_ = picker_->itemData(index).toString().toStdString();
        }
    });

    column->addWidget(new PaintedText(QStringLiteral("Nota (opcional)"), Typography::callout(),
                                      Theme::textSecondary(), this));
    noteEditor_ = new widgets::NoteField(this);
    noteEditor_->setObjectName("noteEditor");
    noteEditor_->setFixedHeight(70);
    noteEditor_->setFont(Typography::body());
    // Tab moves on to the next control instead of typing a tab into the note.
    noteEditor_->setTabChangesFocus(true);
    noteEditor_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; "
                                              "border-radius: 6px; }")
                                   .arg(Theme::css(Theme::panel()), Theme::css(Theme::border())));
    column->addWidget(noteEditor_);

    exampleToggle_ = new QCheckBox(QStringLiteral("Usar como exemplo nesta cena"), this);
    exampleToggle_->setObjectName("useAsExample");
    column->addWidget(exampleToggle_);
    column->addWidget(
        new widgets::InfoCaption(QStringLiteral("Marcar como exemplo alimenta o Aprendizado desta cena. "
                                                "Não altera o vídeo."),
                                 this));

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel_->setObjectName("cancelRelabel");
    // Buttons in a QDialog are auto-default, so a focused "Cancelar" would take Return; switching
    // this off leaves Return to the submit button.
    cancel_->setAutoDefault(false);
    buttons->addWidget(cancel_);
    submit_ = new QPushButton(QStringLiteral("Registrar revisão"), this);
    submit_->setObjectName("submitRelabel");
    submit_->setDefault(true);
    buttons->addWidget(submit_);
    column->addLayout(buttons);

    // Escape rejects the dialog by itself; Return presses the default button while it is enabled.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(submit_, &QPushButton::clicked, this, &RelabelSheet::submitReview);

    // Replaces the first entry, selected while filling, with the one for classification_.
    showClassification();
    // Created last because refresh() uses title_ and submit_, which must exist by then.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

QString RelabelSheet::note() const {
    return noteEditor_->toPlainText();
}

bool RelabelSheet::useAsExample() const {
    return exampleToggle_->isChecked();
}

void RelabelSheet::showEvent(QShowEvent* event) {
    // The fields are filled before the base class handles the showing.
    loadCurrentVerdict();
    QDialog::showEvent(event);
}

// An event that is not found, or has no review, leaves the fields untouched, so a new sheet keeps
// "indeterminado", an empty note and an unchecked box.
void RelabelSheet::loadCurrentVerdict() {
    const records::Event* found = model_.catalog.events.peek().find(eventID_);
    if (!found || !found->review) {
        return;
    }
    const records::ReviewRevision& review = *found->review;
    // A review without a classification falls back to the same key a new sheet starts with.
    classification_ = review.classification.value_or("indeterminado");
    noteEditor_->setPlainText(QString::fromStdString(review.note.value_or("")));
    exampleToggle_->setChecked(review.useAsExample == true);
    showClassification();
}

// A key that is not in the list leaves the picker without a chosen entry.
void RelabelSheet::showClassification() {
    // For a key outside the list findData() gives -1, the handler ignores that index, and
    // submitReview() still sends the key unchanged.
    picker_->setCurrentIndex(picker_->findData(QString::fromStdString(classification_)));
}

void RelabelSheet::refresh() {
    const std::optional<records::Event> event = model_.catalogOps.event(eventID_);
    // The event's ID stands in for its name while the catalog does not give the event.
    const std::string name = event ? records::eventName(*event) : eventID_;
    title_->setText(QStringLiteral("Classificar ") + QString::fromStdString(name));
    // The sheet is a window named by its title.
    setWindowTitle(title_->text());
    submit_->setEnabled(!model_.linkOps.isReadOnly());
}

void RelabelSheet::submitReview() {
    // This method is public, so it checks access itself and does not rely on the disabled button.
    // In read-only mode the sheet stays open with its values.
    if (model_.linkOps.isReadOnly()) {
        return;
    }
    app::ReviewDraft draft{classification_, note().toStdString(), useAsExample()};
    // The draft has to be stored first, because the submission receives only the event's ID.
    model_.reviewOps.editReviewDraft(eventID_, std::move(draft));
    model_.reviewOps.submitReview(eventID_);
    accept();
}

} // namespace orvane::events
