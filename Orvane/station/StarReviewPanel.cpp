/*
 * Shows the star review of the current scene and sends the request behind its two buttons. Both
 * buttons go through runReview(), which runs a coroutine and stores the answer or the failure text
 * with the scene id it was asked for. refresh() derives button states, spinner, error and last
 * recorded line from the model and those fields, while rebuildResiduals() builds the widgets of
 * the answer. Code that changes review_ has to call rebuildResiduals() itself, because refresh()
 * does so only when it drops an answer.
 */
#include "station/StarReviewPanel.h"

#include "app-model/BusyOperations.h"
#include "app-model/LinkState.h"
#include "app-model/StationState.h"
#include "connection/APIClient.h"
#include "platform/Async.h"
#include "platform/Failure.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "records/Formatters.h"
#include "records/Source.h"
#include "station/SceneTab.h"
#include "station/StationTexts.h"
#include "station/StationWidgets.h"
#include "widgets/ActivitySpinner.h"
#include "widgets/Chip.h"
#include "widgets/KeyValueRow.h"
#include "widgets/PaintedText.h"
#include "widgets/ProminentButton.h"
#include "widgets/RoundedFill.h"
#include "widgets/SelectableText.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <boost/json/object.hpp>

namespace orvane::station {

using presentation::Theme;
using widgets::Typography;
using namespace widgets::symbol_literals;

namespace {

// Tooltips of the review button: refresh() picks this one while a review can start and the next
// one otherwise.
constexpr const char* reviewHelp =
    "Mede as luzes quase fixas atuais contra as estrelas brilhantes projetadas.";
constexpr const char* unavailableHelp = "Disponível apenas com esta fonte ativa e o motor conectado.";

// One measured light on its rounded panel background.
class ResidualRowView : public widgets::RoundedFill {
public:
    // Lays out one of two forms, chosen by starText. With a star, residualText is dereferenced
    // unchecked; without one, noStarText is. So texts::residualRow() has to fill either the first
    // two together or the third.
    ResidualRowView(const texts::ResidualRow& row, QWidget* parent)
        : widgets::RoundedFill(Theme::panel(), 6, parent) {
        setObjectName("residualRow");
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 4, 8, 4);
        layout->setSpacing(8);
        QFont nameFont = Typography::callout();
        nameFont.setWeight(QFont::Medium);
        auto* name = textView(qs(row.name), nameFont, Theme::textPrimary(), this, "residualName");
        // A fixed name width lines up the second column of all rows: 8 of margin, 90 of name and 8
        // of spacing start it 106 pixels from the row's left edge, however long the name is.
        name->setFixedWidth(90);
        layout->addWidget(name);
        if (row.starText) {
            layout->addWidget(textView(qs(*row.starText), Typography::caption(), Theme::textSecondary(), this,
                                       "residualStar"));
            // The stretch sits between star and value, which pushes the residual to the right edge
            // of the row.
            layout->addStretch(1);
            auto* value =
                textView(qs(*row.residualText), Typography::caption(), Theme::cyan(), this, "residualValue");
            // Digits of equal width keep the numbers of neighbouring rows comparable by eye.
            value->setTabularDigits(true);
            layout->addWidget(value);
        } else {
            layout->addWidget(textView(qs(*row.noStarText), Typography::caption(), Theme::textTertiary(),
                                       this, "residualNoStar"));
            // With no value to push right, the stretch takes the spare width and the text stays
            // beside the name.
            layout->addStretch(1);
        }
    }
};

// Builds the warning glyph with its text and returns the box; the text widget comes back through
// `text`, so that the caller can fill it later. The box owns both children, and the pointer
// written to `text` is valid only as long as the box lives.
QWidget* errorRow(widgets::SelectableText** text, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Aligned to the top, so that the glyph stays beside the first line when a long failure text
    // wraps.
    row->addWidget(textView(widgets::Symbols::glyph("exclamationmark.triangle"_sym),
                            widgets::Symbols::font(Typography::caption().pixelSize()), Theme::orange(), box),
                   0, Qt::AlignTop);
    *text = new widgets::SelectableText(QString(), Typography::caption(), Theme::orange(), box);
    row->addWidget(*text, 1);
    return box;
}

} // namespace

// Builds the fixed parts from top to bottom: header, error, answer, last recorded line and the
// closing note. Error, answer and last line get their widgets or hosts here once, and are later
// only shown, hidden or refilled.
StarReviewPanel::StarReviewPanel(Parts model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setObjectName("starReviewPanel");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);

    auto* headerBox = new QWidget();
    auto* header = new QHBoxLayout(headerBox);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(textView(QStringLiteral("Revisão da calibração com estrelas"), Typography::headline(),
                               Theme::textPrimary(), headerBox));
    header->addWidget(new widgets::Chip(QStringLiteral("Medição"), Theme::textSecondary(), headerBox));
    header->addStretch(1);
    spinner_ = new widgets::ActivitySpinner(headerBox);
    spinner_->setObjectName("reviewSpinner");
    header->addWidget(spinner_);
    review_button_ = new QPushButton(QStringLiteral("Revisar com estrelas"), headerBox);
    review_button_->setObjectName("runStarReview");
    widgets::makeProminent(review_button_);
    // Both buttons run the same review and differ only in the flag: false measures, true also asks
    // the engine to record.
    connect(review_button_, &QPushButton::clicked, this, [this] { runReview(false); });
    header->addWidget(review_button_);
    record_ = new QPushButton(QStringLiteral("Registrar medição"), headerBox);
    record_->setObjectName("recordStarReview");
    record_->setToolTip(
        QStringLiteral("Repete a medição e guarda o resultado na cena como referência humana."));
    connect(record_, &QPushButton::clicked, this, [this] { runReview(true); });
    header->addWidget(record_);
    stack->addWidget(panelBox(headerBox));

    // errorRow() sets errorText_ while its box is being made, so the two lines that use errorText_
    // have to come after this one.
    errorBox_ = panelBox(errorRow(&errorText_, nullptr));
    errorBox_->setObjectName("reviewError");
    errorText_->setObjectName("reviewErrorText");
    stack->addWidget(errorBox_);

    answerHost_ = new QWidget(this);
    answerHost_->setObjectName("reviewAnswer");
    answer_ = new QVBoxLayout(answerHost_);
    answer_->setContentsMargins(0, 0, 0, 0);
    answer_->setSpacing(14);
    stack->addWidget(answerHost_);

    last_ = new widgets::SelectableText(QString(), Typography::caption(), Theme::textSecondary());
    last_->setObjectName("lastRecordedReview");
    lastBox_ = panelBox(last_);
    stack->addWidget(lastBox_);
    stack->addWidget(panelBox(textView(
        QStringLiteral(
            "Resíduo é uma medição de revisão humana; a calibração continua aproximada e nunca é marcada "
            "como validada automaticamente."),
        Typography::caption(), Theme::textTertiary(), nullptr, nullptr, 0)));

    // Run once without an answer, this hides the still empty answerHost_. refresh() would not do
    // it, since it rebuilds only when there is an answer or error to drop.
    rebuildResiduals();
    // Comes last because refresh() writes to the buttons, the spinner, the error box and the last
    // line, which all have to exist by then.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

// Brings the fixed widgets in line with the model and the panel's own fields. It first drops an
// answer of another scene, so that the error box below is set from what is left.
void StarReviewPanel::refresh() {
    const std::optional<records::Source> source = selectedSource(model_.navigation, model_.stationOps);
    const std::optional<records::Scene> scene =
        currentScene(model_.navigation, model_.station, model_.stationOps);
    // An optional id makes the loss of the scene count as a change too: an answer kept for "a" is
    // dropped when the current scene becomes "b" and also when there is none.
    const std::optional<std::string> sceneID = scene ? std::optional<std::string>(scene->id) : std::nullopt;

    // The shown answer belongs to one scene; under another one it is dropped.
    if ((review_ || error_) && reviewScene_ != sceneID) {
        review_.reset();
        error_.reset();
        reviewScene_.reset();
        // The residual rows are separate widgets built from review_, so resetting the field alone
        // would leave them on screen.
        rebuildResiduals();
    }

    // Stays false without an engine state or a selected source. Selecting a source is not enough:
    // it has to be the one the engine reports as active.
    bool active = false;
    if (const std::optional<records::EngineState>& state = model_.link.state.get(); state && source) {
        active = state->activeSourceId == source->id;
    }
    // Four conditions together: a scene, its source active, a connected link and no review running
    // here. Both buttons share the result, since recording repeats the measurement.
    const bool canStart = scene && active && model_.link.connection.get().isConnected() && !reviewing_;
    review_button_->setEnabled(canStart);
    record_->setEnabled(canStart);
    review_button_->setToolTip(QString::fromUtf8(canStart ? reviewHelp : unavailableHelp));
    spinner_->setVisible(reviewing_);

    errorBox_->setVisible(error_.has_value());
    errorText_->setFullText(qs(error_.value_or(std::string())));

    // Read from the scene in the model, not from review_, so a plain review does not change this
    // line. A recorded one shows here once the scene has been loaded again.
    const bool hasStored = scene && scene->calibration && scene->calibration->starReview;
    lastBox_->setVisible(hasStored);
    if (hasStored) {
        last_->setFullText(qs(texts::lastRecordedLine(*scene->calibration->starReview)));
    }
}

// Throws away the answer's widgets and builds them anew from review_: message, three key rows,
// then the residuals or a hint, and the recorded chip. Without an answer it stops after emptying
// and hiding the host.
void StarReviewPanel::rebuildResiduals() {
    clearLayout(answer_);
    answerHost_->setVisible(review_.has_value());
    if (!review_) {
        return;
    }
    const records::CalibrationReviewResult& result = *review_;
    if (result.message && !result.message->empty()) {
        auto* message =
            new widgets::SelectableText(qs(*result.message), Typography::callout(), Theme::textSecondary());
        message->setObjectName("reviewMessage");
        answer_->addWidget(panelBox(message));
    }
    // Wraps one key and value in a panel and appends it; `name` becomes the row's object name.
    const auto addRow = [this](const char* name, const QString& key, const ColouredText& value) {
        auto* row = new widgets::KeyValueRow(key, qs(value.text), value.color);
        row->setObjectName(QString::fromLatin1(name));
        answer_->addWidget(panelBox(row));
    };
    addRow("reviewPoints", QStringLiteral("Pontos medidos"),
           {texts::pointsText(result), Theme::textSecondary()});
    // A missing capture instant turns orange to stand out, as the residuals depend on a reliable
    // time.
    addRow("reviewInstant", QStringLiteral("Instante"),
           {records::Formatters::utc(result.atUtc), result.atUtc ? Theme::textSecondary() : Theme::orange()});
    addRow("reviewMedian", QStringLiteral("Resíduo mediano"), texts::medianText(result));
    // A missing list and an empty one are treated alike: both lead to the hint in the else branch.
    if (result.residuals && !result.residuals->empty()) {
        auto* list = new QWidget();
        list->setObjectName("residualList");
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(3);
        for (const records::StarResidual& residual : *result.residuals) {
            rows->addWidget(new ResidualRowView(texts::residualRow(residual, result), list));
        }
        answer_->addWidget(panelBox(list));
    } else {
        answer_->addWidget(panelBox(textView(
            QStringLiteral(
                "Nenhuma luz medida. Sem hora de captura confiável, sem calibração ou sem luzes quase "
                "fixas confirmadas, não há resíduo a calcular."),
            Typography::caption(), Theme::textSecondary(), nullptr, "noResiduals", 0)));
    }
    // Depends on what the engine answered, not on which button was pressed.
    if (result.recorded == true) {
        auto* chip = new widgets::Chip(QStringLiteral("Medição registrada na cena"), Theme::green());
        chip->setObjectName("recordedChip");
        auto* holder = new QWidget();
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(chip);
        // The stretch keeps the chip at its own width instead of letting it fill the panel.
        row->addStretch(1);
        answer_->addWidget(panelBox(holder));
    }
}

// Claims the scene, shows the running state, then starts a detached coroutine and returns before
// the answer is there. Without a current scene, or when the claim is refused, nothing changes.
void StarReviewPanel::runReview(bool record) {
    const std::optional<records::Scene> scene =
        currentScene(model_.navigation, model_.station, model_.stationOps);
    if (!scene) {
        return;
    }
    // One review per scene at a time: a second press before the answer sends nothing.
    std::optional<app::BusyClaim> held = model_.busyOps.claim("starreview-" + scene->id);
    if (!held) {
        return;
    }
    // Set before the request goes out, so that the refresh disables both buttons and shows the
    // spinner. review_ is left alone: an earlier answer for this scene stays readable meanwhile.
    reviewing_ = true;
    error_.reset();
    tracker_->refreshNow();
    QPointer<StarReviewPanel> self(this);
    // The lambda captures nothing and takes all it needs as parameters, because a coroutine keeps
    // its parameters in its own frame while captures would die with the lambda object. The claim
    // travels the same way and is held as long as the frame lives. Parts holds references, so the
    // model objects have to outlive the coroutine.
    platform::detach([](QPointer<StarReviewPanel> self, Parts model, [[maybe_unused]] app::BusyClaim held,
                        std::string sceneID, bool record) -> QCoro::Task<void> {
        const std::shared_ptr<connection::APIClient> client = model.link.api.peek();
        boost::json::object body;
        // A plain review sends an empty object; the key is added only for recording.
        if (record) {
            body["record"] = true;
        }
        const platform::Guard alive(self);
        // Kept only under the generation it was asked in, and only while its scene is still shown.
        const platform::Guard counts(self, [&model, client, &sceneID] {
            const std::optional<records::Scene> now =
                currentScene(model.navigation, model.station, model.stationOps);
            return model.linkOps.isCurrent(*client) && now && now->id == sceneID;
        });
        platform::Guarded<records::CalibrationReviewResult> answer =
            co_await platform::awaitGuarded(client->calibrationReview(sceneID, std::move(body)), counts);
        if (answer.gone()) {
            co_return;
        }
        if (answer) {
            self->review_ = std::move(*answer);
            self->error_.reset();
            // Set together with review_, before any refresh: with the old id still here, refresh()
            // would take the new answer for another scene's and drop it.
            self->reviewScene_ = sceneID;
            self->rebuildResiduals();
            if (record) {
                if (const std::optional<records::Source> source =
                        selectedSource(model.navigation, model.stationOps)) {
                    // Recording changed the scene in the engine, so the scenes are loaded again
                    // for the last recorded line. This wait uses `alive`, not `counts`: the answer
                    // is already stored, and only the end of the panel still matters.
                    if (!co_await platform::awaitGuarded(model.stationOps.loadScenes(source->id), alive)) {
                        co_return;
                    }
                }
            }
        } else if (answer.failed()) {
            // review_ is kept, so after a failed repeat the error stands above the earlier answer
            // for the same scene.
            self->error_ = platform::failureWhat(answer.failure());
            self->reviewScene_ = sceneID;
        }
        // Cleared before the refresh, which reads it for the buttons and the spinner.
        self->reviewing_ = false;
        self->tracker_->refreshNow();
    }(self, model_, std::move(*held), scene->id, record));
}

} // namespace orvane::station
