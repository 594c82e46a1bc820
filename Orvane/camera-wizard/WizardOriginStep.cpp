// The origin step of the camera wizard: the four kinds of source as cards, with what the processor
// said about itself.

#include "app-model/LinkState.h"
#include "camera-wizard/CameraWizardSheet.h"
#include "camera-wizard/WizardWidgets.h"
#include "widgets/ChoiceReading.h"
#include "widgets/ChoiceStops.h"
#include "widgets/InfoCaption.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QVBoxLayout>

namespace orvane::camera_wizard {

namespace {

// Gives a note only when the processor could not be reached and left a text, or when it refused
// the token. Other states return nothing, which makes refreshOrigin() hide the caption.
std::optional<std::string> capabilitiesNote(const app::ProcessorStatus& status) {
    switch (status.kind()) {
    case app::ProcessorStatus::Kind::unavailable:
        if (std::optional<std::string> text = status.text()) {
            return *text + " As origens abaixo não foram confirmadas por ele; o teste dirá o que aceita.";
        }
        return std::nullopt;
    case app::ProcessorStatus::Kind::unauthorized:
        return "O processador não aceitou o token deste perfil, então não informou suas capacidades. Ajuste "
               "o "
               "token em Ajustes › Processadores.";
    default:
        return std::nullopt;
    }
}

std::string activeSourceLimitText(const std::optional<records::ProcessorIdentity>& identity) {
    // Each optional is checked before the next is read. A limit of 4 gives "até 4 fontes"; a limit
    // of 1, or an identity or limit not yet known, falls through to the sentence for a single
    // source.
    if (identity && identity->capabilities && identity->capabilities->maxActiveSources &&
        *identity->capabilities->maxActiveSources >= 2) {
        return "Este processador captura até " + std::to_string(*identity->capabilities->maxActiveSources) +
               " fontes ao mesmo tempo.";
    }
    return "Este processador captura uma fonte por vez; várias podem ficar cadastradas.";
}

} // namespace

// Builds the widgets once, with empty captions. refreshOrigin() fills them in and uses the
// captions and cards without checking them, so it must run after this.
QWidget* CameraWizardSheet::buildOriginStep() {
    auto* step = new QWidget(this);
    step->setObjectName("originStep");
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    editingCaption_ = new widgets::InfoCaption(QString(), step);
    editingCaption_->setObjectName("editingCaption");
    capabilitiesCaption_ = new widgets::InfoCaption(QString(), step);
    capabilitiesCaption_->setObjectName("capabilitiesCaption");
    column->addWidget(editingCaption_);
    column->addWidget(capabilitiesCaption_);
    // The cards share one container, so disabling or dimming it when editing covers the whole
    // group at once.
    cardGrid_ = new QWidget(step);
    cardGrid_->setObjectName("originCards");
    widgets::readAsChoices(cardGrid_, widgets::ChoiceKind::options, QStringLiteral("Origem da câmera"));
    auto* grid = new QGridLayout(cardGrid_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    int index = 0;
    for (WizardSourceKind kind : allKinds) {
        auto* card = new OriginCard(kind, cardGrid_);
        // The click only changes the flow. The card's selected mark is set in refreshOrigin() from
        // the draft, which keeps the two from disagreeing.
        connect(card, &QAbstractButton::clicked, this, [this, kind] { flow_->select(kind); });
        // Fills two columns row by row: index 0 goes to row 0, column 0, index 1 to row 0, column
        // 1, and index 2 starts row 1.
        grid->addWidget(card, index / 2, index % 2);
        cards_.push_back(card);
        ++index;
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    widgets::ChoiceStops::keep(cardGrid_);
    column->addWidget(cardGrid_);
    limitCaption_ = new widgets::InfoCaption(QString(), step);
    limitCaption_->setObjectName("limitCaption");
    column->addWidget(limitCaption_);
    if (flow_->isEditing()) {
        // The origin of an existing source cannot change.
        cardGrid_->setEnabled(false);
        auto* dim = new QGraphicsOpacityEffect(cardGrid_);
        dim->setOpacity(0.55);
        // The widget takes ownership of the effect, and the opacity applies to the container
        // together with the cards inside it.
        cardGrid_->setGraphicsEffect(dim);
    }
    return step;
}

void CameraWizardSheet::refreshOrigin() {
    const bool editing = flow_->isEditing();
    editingCaption_->setVisible(editing);
    if (editing) {
        editingCaption_->setText(QString::fromStdString("A origem não muda na edição (" +
                                                        WizardFlow::kindTitle(flow_->draft().kind) +
                                                        "): para trocar de origem, cadastre uma nova câmera. "
                                                        "O nome e a conexão são editados na próxima etapa."));
    }
    const std::optional<std::string> note = capabilitiesNote(model_.link.processorStatus.get());
    capabilitiesCaption_->setVisible(note.has_value());
    // The text is replaced only when there is a note; otherwise the caption keeps its old text,
    // hidden by the line above.
    if (note) {
        capabilitiesCaption_->setText(QString::fromStdString(*note));
    }
    const std::optional<records::ProcessorIdentity>& identity = model_.link.processor.get();
    // An identity that is not yet known is passed on as absent capabilities, so the availability
    // rules receive the same form of input in both cases.
    const std::optional<records::ProcessorCapabilities> capabilities =
        identity ? identity->capabilities : std::nullopt;
    const connection::ProcessorProfile profile = flow_->profile();
    for (OriginCard* card : cards_) {
        const WizardAvailability available =
            CameraWizardRules::availability(card->kind(), profile, capabilities);
        card->setAvailable(available.enabled);
        // In Qt a child of a disabled parent stays disabled, so enabling a card here does not
        // reopen the origin while a source is being edited.
        card->setEnabled(available.enabled);
        card->setNote(available.note);
        // A draft without a kind equals none of the cards, so nothing appears selected until the
        // operator chooses.
        card->setSelected(flow_->draft().kind == card->kind());
    }
    // Rebuilt at every refresh, because the limit comes from the processor's identity, which can
    // be absent at first or change with the connection.
    limitCaption_->setText(
        QString::fromStdString("Cadastrar não liga a câmera: a captura começa quando você usar “Ativar”. " +
                               activeSourceLimitText(identity)));
}

} // namespace orvane::camera_wizard
