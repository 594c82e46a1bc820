/*
 * Lays out the side panel where an operator reviews one event, and keeps it in step with the
 * model. The constructor builds the controls once; after that refresh() writes the model's state
 * into them whenever something it read changes. Edits go the other way: each change in the verdict
 * form passes through storeDraft() into the model's draft, so the widgets hold no state of their
 * own that matters. The updating_ flag and the signal blockers keep the two directions from
 * feeding each other. A further path scrolls a new export result into view until the operator
 * scrolls.
 */
#include "review/ReviewInspector.h"

#include "app-model/BusyState.h"
#include "app-model/CatalogState.h"
#include "app-model/LinkState.h"
#include "app-model/ReviewState.h"
#include "events/ObjectProfileContent.h"
#include "platform/ObservationTracker.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "review/EvidenceSection.h"
#include "review/ReplayObjectProfileView.h"
#include "review/ReviewTexts.h"
#include "review/ReviewWidgets.h"
#include "widgets/Disclosure.h"
#include "widgets/FocusHandoff.h"
#include "widgets/InfoCaption.h"
#include "widgets/NoteField.h"
#include "widgets/PaintedText.h"
#include "widgets/SelectableText.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane::review {

using presentation::Labels;
using presentation::Theme;
using widgets::PaintedText;
using widgets::qs;
using widgets::Typography;
using namespace widgets::symbol_literals;

namespace {

// Gives a copy of the event's stored draft, or a neutral one when none exists: undecided, no note,
// not an example. refresh() shows the result and storeDraft() falls back on its classification, so
// both start from the same default.
app::ReviewDraft draftOf(const app::ReviewState& review, const std::string& eventID) {
    const std::map<std::string, app::ReviewDraft>& drafts = review.reviewDrafts.get();
    if (auto found = drafts.find(eventID); found != drafts.end()) {
        return found->second;
    }
    return app::ReviewDraft{"indeterminado", "", false};
}

} // namespace

ReviewInspector::ReviewInspector(Parts model, std::string eventID, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , eventID_(std::move(eventID)) {
    setObjectName("reviewInspector");
    auto* outer = stack(this, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus); // it only scrolls: not a Tab stop
    scroll_ = scroll;
    scroll->setObjectName("reviewInspectorScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is shown at all times so that the column keeps its width, and its wrapped texts
    // their line breaks, when the content grows past the viewport.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);

    column->addWidget(new PaintedText(QStringLiteral("Revisar evento"),
                                      Typography::systemFont(15, QFont::DemiBold), Theme::textPrimary(),
                                      content));
    profile_ = new ReplayObjectProfileView({model_.link, model_.linkOps, model_.catalog, model_.catalogOps,
                                            model_.stationOps, model_.review, model_.reviewOps},
                                           eventID_, content);
    column->addWidget(profile_);

    // Clip protection.
    auto* protection = new QHBoxLayout();
    protection->setSpacing(6);
    clipIcon_ = symbolText("circle.dashed"_sym, 12, Theme::textSecondary(), content);
    clipIcon_->setObjectName("clipStateIcon");
    protection->addWidget(clipIcon_);
    clipLabel_ = new PaintedText(QString(), Typography::caption(), Theme::textSecondary(), content);
    clipLabel_->setObjectName("clipStateLabel");
    protection->addWidget(clipLabel_);
    protection->addStretch(1);
    protect_ = new QCheckBox(QStringLiteral("Proteger clipe"), content);
    protect_->setObjectName("protectClip");
    protect_->setFont(Typography::caption());
    protection->addWidget(protect_);
    column->addLayout(protection);
    // refresh() blocks this box's signals while it sets the stored value, so only a change made
    // outside refresh() arrives here. Without that, showing the model's state would send a
    // protection request back to it.
    connect(protect_, &QCheckBox::toggled, this, [this](bool on) {
        model_.catalogOps.setProtected(eventID_, on);
        // The switch shows what the engine holds: back to the stored value until the event is re-read.
        QMetaObject::invokeMethod(
            this, [this] { tracker_->refreshNow(); }, Qt::QueuedConnection);
    });

    column->addWidget(divider(content));
    evidenceGroup_ = new widgets::Disclosure(QStringLiteral("Evidências do objeto principal"),
                                             Typography::callout(), content);
    evidenceGroup_->setObjectName("evidenceGroup");
    auto* evidenceLayout = stack(evidenceGroup_->content(), 8);
    evidences_ = new EvidenceSection(model_.reviewOps, eventID_, evidenceGroup_->content());
    evidenceLayout->addWidget(evidences_);
    column->addWidget(evidenceGroup_);
    column->addWidget(divider(content));

    // Verdict form.
    form_ = new QWidget(content);
    form_->setObjectName("verdictForm");
    auto* form = stack(form_, 8);
    form->addWidget(new PaintedText(QStringLiteral("Sua revisão do evento"), Typography::headline(),
                                    Theme::textPrimary(), form_));
    primaryNotice_ = wrappedText(QStringLiteral("Esta revisão se aplica ao objeto principal do evento."),
                                 Typography::caption(), Theme::orange(), form_, "primaryNotice");
    form->addWidget(primaryNotice_);
    auto* pickerRow = new QHBoxLayout();
    // A label tied to its picker: a screen reader says "Classificação" before the chosen verdict.
    auto* classificationLabel = new QLabel(QStringLiteral("Classificação"), form_);
    classificationLabel->setFont(Typography::body());
    QPalette labelPalette = classificationLabel->palette();
    labelPalette.setColor(QPalette::WindowText, Theme::textPrimary());
    classificationLabel->setPalette(labelPalette);
    pickerRow->addWidget(classificationLabel);
    classification_ = new QComboBox(form_);
    classification_->setObjectName("classification");
    classificationLabel->setBuddy(classification_);
    // The label is what the operator reads and the key is kept as item data. storeDraft() reads
    // the key and refresh() looks the item up by it, so labels can be reworded without touching
    // stored drafts.
    for (const auto& [key, label] : Labels::classifications()) {
        classification_->addItem(qs(label), qs(key));
    }
    pickerRow->addWidget(classification_, 1);
    form->addLayout(pickerRow);
    form->addWidget(new PaintedText(QStringLiteral("Nota (opcional)"), Typography::callout(),
                                    Theme::textSecondary(), form_));
    note_ = new widgets::NoteField(form_);
    note_->setObjectName("reviewNote");
    note_->setAccessibleName(QStringLiteral("Nota (opcional)"));
    note_->setFont(Typography::body());
    note_->setMinimumHeight(70);
    note_->setMaximumHeight(120);
    // Tab moves on to the next control, as in every form.
    note_->setTabChangesFocus(true);
    note_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 8px; "
                       "padding: 6px; }")
            .arg(Theme::css(Theme::panel()), Theme::css(Theme::border())));
    form->addWidget(note_);
    example_ = new QCheckBox(QStringLiteral("Usar como exemplo nesta cena"), form_);
    example_->setObjectName("useAsExample");
    form->addWidget(example_);
    form->addWidget(
        new widgets::InfoCaption(QStringLiteral("Aprender com a revisão não altera o vídeo."), form_));
    column->addWidget(form_);
    // Connected only after the picker is filled: adding the first item moves the index from -1 to
    // 0, and that signal would store the first classification over the event's draft before
    // refresh() has shown it.
    connect(classification_, &QComboBox::currentIndexChanged, this, [this] { storeDraft(); });
    connect(note_, &QPlainTextEdit::textChanged, this, [this] { storeDraft(); });
    connect(example_, &QCheckBox::toggled, this, [this] { storeDraft(); });

    // Buttons.
    auto* buttons = new QHBoxLayout();
    submit_ = new QPushButton(QStringLiteral("Registrar revisão"), content);
    submit_->setObjectName("submitReview");
    submit_->setDefault(true);
    buttons->addWidget(submit_);
    export_ = new QPushButton(QStringLiteral("Exportar"), content);
    export_->setObjectName("exportEvent");
    buttons->addWidget(export_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // Only the id is passed, because the form's values have already gone to the model with each
    // edit.
    connect(submit_, &QPushButton::clicked, this, [this] { model_.reviewOps.submitReview(eventID_); });
    // Held back for want of a link, a focused button hands the focus to the verdict and takes it back.
    widgets::FocusHandoff::keep(submit_, classification_);
    widgets::FocusHandoff::keep(export_, submit_);
    connect(export_, &QPushButton::clicked, this, [this] { model_.reviewOps.exportEvent(eventID_); });

    exportResult_ =
        selectableText(QString(), Typography::caption(), Theme::textSecondary(), content, "exportResult");
    column->addWidget(exportResult_);
    // eventFilter() compares against exportResult_ and scroll_, so both are set before any filter
    // is installed.
    exportResult_->installEventFilter(this);
    // The list's height settles after the line's own place does: its growth reveals the line again.
    content->installEventFilter(this);
    // The operator's own scrolling ends the export line's reveal.
    connect(scroll->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { revealExport_ = false; });
    currentReview_ = new PaintedText(QString(), Typography::caption(), Theme::textTertiary(), content);
    currentReview_->setObjectName("currentReview");
    currentReview_->setMaxLines(0);
    column->addWidget(currentReview_);
    column->addStretch(1);
    scroll->setWidget(content);

    // This comes last because refreshNow() runs refresh(), which touches nearly all the controls
    // built above. A control added to refresh() must be created before this point.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

// Scrolls to the export line once control is back in the event loop, since its geometry is not
// settled while refresh() is still changing texts. The flag is tested again when the timer fires,
// as the operator may have scrolled in the meantime. ensureWidgetVisible sets the bar's value,
// which does not emit actionTriggered, so the reveal does not cancel itself. The line gets a 12
// pixel margin above or below.
void ReviewInspector::revealExportSoon() {
    QPointer<ReviewInspector> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->revealExport_ && self->exportResult_->isVisible()) {
            self->scroll_->ensureWidgetVisible(self->exportResult_, 0, 12);
        }
    });
}

// Watches the export line and the scrolled content, and asks for another reveal when either is
// moved, resized or shown while a reveal is active. The scrolling itself moves the content and so
// leads back here, but that ends once the line is in view and nothing moves any more. The event is
// passed on to the base class, so the watched widgets still handle it.
bool ReviewInspector::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == exportResult_ || watched == scroll_->widget()) && revealExport_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show)) {
        revealExportSoon();
    }
    return QWidget::eventFilter(watched, event);
}

// Writes the whole form as one draft, whichever control changed. It does nothing during refresh(),
// when the controls may hold a mix of old and new values.
void ReviewInspector::storeDraft() {
    if (updating_) {
        return;
    }
    app::ReviewDraft draft;
    draft.classification = classification_->currentData().toString().toStdString();
    // The picker has no current item when the stored key is not in its list. The stored
    // classification is then kept, so that typing a note does not erase it.
    if (draft.classification.empty()) {
        draft.classification = draftOf(model_.review, eventID_).classification;
    }
    draft.note = note_->toPlainText().toStdString();
    draft.useAsExample = example_->isChecked();
    model_.reviewOps.editReviewDraft(eventID_, std::move(draft));
}

// Rewrites the panel from the model. The tracker follows what is read during this call, so a value
// the panel depends on has to be read here. updating_ stays set from the first line to the last,
// and an early return in between would leave storeDraft() blocked for good.
void ReviewInspector::refresh() {
    updating_ = true;
    const std::optional<records::Event> event = model_.catalogOps.event(eventID_);
    const bool readOnly = model_.linkOps.isReadOnly();
    const std::set<std::string>& busy = model_.busyKeys.busy.get();

    // Clip protection.
    const std::optional<std::string> clipState = event && event->clip ? event->clip->state : std::nullopt;
    const presentation::StateLabel clip = Labels::clipState(clipState);
    clipLabel_->setText(qs(clip.text));
    clipLabel_->setColor(clip.color);
    clipIcon_->setText(
        widgets::Symbols::glyph(clipState == "saved" ? "checkmark.circle"_sym : "circle.dashed"_sym));
    clipIcon_->setColor(clip.color);
    {
        // Without the blocker, setChecked would emit toggled and send the value just read back as
        // a new request.
        const QSignalBlocker blocker(protect_);
        // Only an explicit true ticks the box; a missing event or clip leaves it clear.
        protect_->setChecked(event && event->clip && event->clip->protected_ == true);
    }
    protect_->setEnabled(!readOnly && ReviewTexts::clipIsKept(event));

    // Evidence.
    EvidenceInputs evidence;
    evidence.event = event;
    const std::map<std::string, std::vector<records::Track>>& tracks = model_.catalog.tracksByEvent.get();
    if (auto found = tracks.find(eventID_); found != tracks.end()) {
        evidence.tracks = found->second;
    }
    const std::map<std::string, records::AnalysisJob>& jobs = model_.catalog.jobsByEvent.get();
    if (auto found = jobs.find(eventID_); found != jobs.end()) {
        evidence.job = found->second;
    }
    evidence.readOnly = readOnly;
    evidences_->setInputs(std::move(evidence));

    // Verdict form.
    form_->setVisible(!readOnly);
    const std::shared_ptr<const player::TrackReplay> replay = model_.reviewOps.replayTrack(eventID_);
    const std::optional<std::string> replayID =
        replay ? std::optional<std::string>(replay->trackID()) : std::nullopt;
    // The verdict always concerns the main object. The notice appears when the replay follows
    // another track, where an operator could take the form to be about the object on screen.
    primaryNotice_->setVisible(!events::ObjectProfileContent::isPrimary(event, replayID));
    const app::ReviewDraft draft = draftOf(model_.review, eventID_);
    {
        const QSignalBlocker a(classification_);
        const QSignalBlocker b(note_);
        const QSignalBlocker c(example_);
        // findData gives -1 for an unknown key, which clears the selection rather than showing a
        // wrong verdict.
        classification_->setCurrentIndex(classification_->findData(qs(draft.classification)));
        // setPlainText moves the cursor to the start and clears the undo history. Each keystroke
        // stores a draft that can bring this code back with the same text, so an equal note must
        // be left alone.
        if (note_->toPlainText().toStdString() != draft.note) {
            note_->setPlainText(qs(draft.note));
        }
        example_->setChecked(draft.useAsExample);
    }

    // Held back only while its own request runs, a focused button keeps the focus.
    const bool canSubmit = model_.link.connection.get().isConnected() && !readOnly;
    // The key carries the event's id, so for an event "e7" only "review-e7" counts and a request
    // for another event does not hold this button back.
    const bool submitting = busy.count("review-" + eventID_) > 0;
    // While a request runs on a live link the last two arguments are false and true, and the focus
    // stays. When the link drops both are false, and the focus goes to the picker.
    widgets::FocusHandoff::setEnabled(submit_, canSubmit && !submitting, canSubmit);
    const bool exporting = busy.count("export-" + eventID_) > 0;
    // Export depends on neither the link nor the read-only state; only its own running request
    // disables it.
    widgets::FocusHandoff::setEnabled(export_, !exporting, true);

    const std::optional<std::string>& exported = model_.review.exportResult.get();
    exportResult_->setVisible(exported.has_value());
    exportResult_->setFullText(qs(exported.value_or("")));
    // The first refresh does not scroll, so a result already in the model when the panel opens
    // leaves the view at the top. Later refreshes scroll only when the text differs from the last
    // one seen; other changes in the model do not pull the view back.
    if (refreshed_ && exported && exported != shownExport_) {
        // The outcome shows where the operator acted: once laid out, and again as its lines settle,
        // until the operator scrolls.
        revealExport_ = true;
        revealExportSoon();
    }
    // The line is hidden without a result, so a pending reveal has nothing left to show.
    if (!exported) {
        revealExport_ = false;
    }
    // Must follow the comparison above, which needs the previous result.
    shownExport_ = exported;
    refreshed_ = true;

    const bool reviewed = event && event->review;
    currentReview_->setVisible(reviewed);
    // The review is read only after the test above; an event that is missing or not yet reviewed
    // gives an empty, hidden line.
    currentReview_->setText(reviewed ? qs(ReviewTexts::currentReviewLine(*event->review)) : QString());
    updating_ = false;
}

} // namespace orvane::review
