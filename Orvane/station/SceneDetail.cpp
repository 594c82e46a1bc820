/*
 * Shows the scenes of the selected source as a column of cards. The constructor builds the fixed
 * parts once, with the cards in a host widget of their own, and then starts the tracker that calls
 * refresh(). Each pass collects the values the cards depend on into a list and compares it with
 * shown_, the list last drawn; only a difference replaces the cards. A card reads its values in
 * its constructor and has no way to change them later, so new data always means new cards.
 */
#include "station/SceneDetail.h"

#include "app-model/NavigationState.h"
#include "app-model/StationState.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "records/Source.h"
#include "station/StationTexts.h"
#include "station/StationWidgets.h"
#include "widgets/Chip.h"
#include "widgets/InfoCaption.h"
#include "widgets/PaintedText.h"
#include "widgets/RoundedFill.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvane::station {

using presentation::Theme;
using widgets::Typography;

namespace {

// Draws one scene from the values passed in and keeps none of them. The mask line depends on both
// scene and fresh, and is left out when sceneCardMask() gives no text.
class SceneCard : public widgets::RoundedFill {
public:
    SceneCard(const records::Scene& scene, const std::optional<records::Scene>& fresh, bool current,
              QWidget* parent)
        : widgets::RoundedFill(Theme::panel(), 8, parent) {
        setObjectName(QStringLiteral("sceneCard_") + qs(scene.id));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(2);
        auto* title = new QHBoxLayout();
        QFont font = Typography::callout();
        font.setWeight(QFont::Medium);
        title->addWidget(
            textView(qs(texts::displayName(scene)), font, Theme::textPrimary(), this, "sceneCardName"));
        if (current) {
            auto* chip = new widgets::Chip(QStringLiteral("Atual"), Theme::green(), this);
            chip->setObjectName("currentSceneChip");
            title->addWidget(chip);
        }
        title->addStretch(1);
        column->addLayout(title);
        column->addWidget(textView(qs(texts::sceneCardCalibration(scene)), Typography::caption(),
                                   Theme::textTertiary(), this, "sceneCardCalibration"));
        if (const std::optional<std::string> mask = texts::sceneCardMask(scene, fresh)) {
            column->addWidget(
                textView(qs(*mask), Typography::caption(), Theme::textTertiary(), this, "sceneCardMask"));
        }
    }
};

} // namespace

SceneDetail::SceneDetail(Parts model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setObjectName("sceneDetail");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    stack->addWidget(textView(QStringLiteral("Cenas da fonte"), Typography::systemFont(15, QFont::DemiBold),
                              Theme::cyan(), this, "sceneDetailTitle"));
    none_ = textView(QStringLiteral("Nenhuma cena."), Typography::callout(), Theme::textSecondary(), this,
                     "noScenes");
    stack->addWidget(none_);
    // The cards get their own host and layout so that clearLayout(cards_) leaves the title, the
    // empty note and the caption in place.
    auto* cardsHost = new QWidget(this);
    cards_ = new QVBoxLayout(cardsHost);
    cards_->setContentsMargins(0, 0, 0, 0);
    cards_->setSpacing(10);
    stack->addWidget(cardsHost);
    stack->addWidget(
        new widgets::InfoCaption(QStringLiteral("Uma fonte funciona totalmente para rastreamento sem "
                                                "calibração. A calibração só habilita direções e "
                                                "correlações aproximadas."),
                                 this));
    // Comes last because the first refresh() already uses none_ and cards_.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

// Without a selection, or with a source that has no entry in scenesBySource, the list stays empty
// and the note appears in place of cards.
void SceneDetail::refresh() {
    const std::optional<std::string> selected = model_.navigation.selectedSourceID.get();
    const std::optional<records::Source> source = model_.stationOps.source(selected);
    std::vector<Card> cards;
    if (selected) {
        const auto& bySource = model_.station.scenesBySource.get();
        if (const auto found = bySource.find(*selected); found != bySource.end()) {
            for (const records::Scene& scene : found->second) {
                // The current flag is part of the compared value. If the source's sceneId moves
                // from scene A to scene B, both flags flip, the lists differ and the chip moves,
                // even though neither scene changed. When the source is not found, no card is
                // marked.
                cards.push_back(
                    {scene, model_.stationOps.scene(scene.id), source && source->sceneId == scene.id});
            }
        }
    }
    none_->setVisible(cards.empty());
    // Before the first pass shown_ holds no list, which is unequal even to an empty one.
    if (shown_ == cards) {
        return;
    }
    clearLayout(cards_);
    for (const Card& card : cards) {
        cards_->addWidget(new SceneCard(card.scene, card.fresh, card.current, nullptr));
    }
    // The move comes after the loop, which still reads cards.
    shown_ = std::move(cards);
}

} // namespace orvane::station
