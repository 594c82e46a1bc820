/*
 * Rebuilds a column of widgets from one validation run when that run, or the choice of run,
 * differs from what was last drawn. The constructor prepares an empty layout and a tracker whose
 * callback is refresh(). That method looks up the selected id, compares the run found with the
 * copy in shown_, and either leaves the widgets alone or clears the layout and fills it again. No
 * widget is updated in place, so shown_ and the contents of the layout have to change together.
 */
#include "station/RunDetail.h"

#include "app-model/NavigationState.h"
#include "app-model/StationState.h"
#include "platform/Async.h"
#include "platform/ObservationTracker.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "station/StationTexts.h"
#include "station/StationWidgets.h"
#include "widgets/EmptyHint.h"
#include "widgets/InfoCaption.h"
#include "widgets/KeyValueRow.h"
#include "widgets/PaintedText.h"
#include "widgets/SelectableText.h"
#include "widgets/StatusDot.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane::station {

using presentation::Labels;
using presentation::Theme;
using widgets::Typography;
using namespace widgets::symbol_literals;

RunDetail::RunDetail(Parts model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setObjectName("runDetail");
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(10);
    // The layout has to exist before refreshNow(), because refresh() clears and fills stack_ on
    // its first pass.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

// Takes the first run in the list whose id matches the selection. A selected id that is not in the
// list leaves run empty, so it ends in the same hint as having no selection.
void RunDetail::refresh() {
    const std::optional<std::string> selected = model_.navigation.selectedRunID.get();
    std::optional<records::RawObject> run;
    if (selected) {
        for (const records::RawObject& candidate : model_.station.validationRuns.get()) {
            if (candidate.id() == *selected) {
                run = candidate;
                break;
            }
        }
    }
    // shown_ has two levels: the outer one is empty until something has been drawn, the inner one
    // is empty while the hint is on screen. With nothing selected, the first pass therefore draws
    // the hint and the second returns here. The ids are compared as well, so runs that compare
    // equal under different ids still cause a rebuild; that dereference is reached only when both
    // sides hold a run.
    if (shown_ && *shown_ == run && (!run || (*shown_)->id() == run->id())) {
        return;
    }
    shown_ = run;
    clearLayout(stack_);
    if (!run) {
        auto* empty = new widgets::EmptyHint(QStringLiteral("Nenhuma execução selecionada"), std::nullopt,
                                             "checkmark.seal"_sym);
        empty->setObjectName("noRunSelected");
        empty->setMinimumHeight(200);
        stack_->addWidget(empty);
        return;
    }
    const std::string id = run->id();
    stack_->addWidget(textView(qs("Execução " + id), Typography::systemFont(15, QFont::DemiBold),
                               Theme::cyan(), nullptr, "runTitle", 0));
    const presentation::StateLabel state = Labels::analysisState(texts::runState(*run));
    // The row's widgets are created without a parent; adding the row to stack_ below hands them to
    // this widget.
    auto* stateRow = new QHBoxLayout();
    stateRow->setSpacing(6);
    stateRow->addWidget(new widgets::StatusDot(state.color, 8));
    stateRow->addWidget(
        textView(qs(state.text), Typography::callout(), Theme::textPrimary(), nullptr, "runState"));
    stateRow->addStretch(1);
    stack_->addLayout(stateRow);
    if (const std::optional<std::string> path = texts::runPath(*run)) {
        auto* file = new widgets::SelectableText(qs(*path), Typography::caption(), Theme::textTertiary());
        file->setObjectName("runPath");
        stack_->addWidget(file);
    }
    stack_->addWidget(divider(nullptr));
    stack_->addWidget(
        textView(QStringLiteral("Métricas"), Typography::headline(), Theme::textPrimary(), nullptr));
    // Points into run->raw, so it is valid only while the local run lives and stays unchanged. It
    // remains null when the key is absent.
    const records::JSONValue::Object* metrics = nullptr;
    if (const auto found = run->raw.find("metrics"); found != run->raw.end()) {
        metrics = found->second.objectValue();
    }
    if (metrics && !metrics->empty()) {
        for (const auto& [key, value] : *metrics) {
            auto* row = new widgets::KeyValueRow(qs(Labels::validationMetric(key)),
                                                 qs(value.display(records::JSONValue::Booleans::capitalised)),
                                                 Theme::textPrimary());
            row->setObjectName(QStringLiteral("metric_") + qs(key));
            stack_->addWidget(row);
        }
    } else {
        // Missing and empty metrics both end here, so the section shows that nothing was measured
        // instead of standing blank.
        for (const char* key : {"Eventos encontrados", "Trilhas", "Quadros"}) {
            auto* row = new widgets::KeyValueRow(QString::fromUtf8(key), QStringLiteral("Sem medição"),
                                                 Theme::textSecondary());
            row->setObjectName("metricUnmeasured");
            stack_->addWidget(row);
        }
    }
    // The order of this list is the order on screen; a key without a value gets no row.
    for (const char* key : {"annotated_path", "output_dir", "annotated_video", "metrics_path"}) {
        if (const std::optional<std::string> value = texts::runString(*run, key)) {
            auto* row = new widgets::KeyValueRow(qs(Labels::validationOutput(key)), qs(*value),
                                                 Theme::textSecondary());
            row->setObjectName(QStringLiteral("output_") + QString::fromLatin1(key));
            stack_->addWidget(row);
        }
    }
    // A JSON null counts as no error. Other values go through display(), so the error does not
    // have to be a string.
    if (const auto found = run->raw.find("error"); found != run->raw.end() && !found->second.isNull()) {
        stack_->addWidget(textView(qs(found->second.display(records::JSONValue::Booleans::capitalised)),
                                   Typography::callout(), Theme::red(), nullptr, "runError", 0));
    }
    if (const std::optional<std::string> message = texts::runString(*run, "message")) {
        stack_->addWidget(
            textView(qs(*message), Typography::caption(), Theme::textSecondary(), nullptr, "runMessage", 0));
    }
    stack_->addWidget(new widgets::InfoCaption(
        QStringLiteral("Métricas são contagens; sem verdade de referência não há acurácia.")));
    auto* buttons = new QHBoxLayout();
    auto* again = new QPushButton(QStringLiteral("Atualizar"));
    again->setObjectName("refreshRun");
    // The id is captured by value because run and id are locals of refresh() and are gone by the
    // time of a click.
    connect(again, &QPushButton::clicked, this,
            [this, id] { platform::detach(model_.stationOps.refreshValidationRun(id)); });
    buttons->addWidget(again);
    buttons->addStretch(1);
    stack_->addLayout(buttons);
}

} // namespace orvane::station
