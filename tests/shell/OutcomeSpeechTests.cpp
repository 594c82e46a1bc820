// What the main window tells a screen reader of its own accord: a new event from the stream (not
// the operator's own mark, which its toast tells), the engine that stops answering and answers
// again, the link that comes back after its card, and each blocking card once as it shows.

#include "ShellFixture.h"
#include "ShellParts.h"
#include "shell/BlockingBannerOverlay.h"
#include "shell/OutcomeSpeech.h"
#include "support/AccessibilityEvents.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using orvane::app::Connection;
using orvane::app::LaunchPhase;
using orvane::app::ProcessorStatus;
using namespace orvane::shell;

namespace {

class OutcomeSpeeches : public fixtures::ShellFixture {
protected:
    std::string said() {
        settle();
        return orvane::testing::announcementsIn(views.get()).join(" | ").toStdString();
    }

    void streamEvent(const QJsonObject& event) {
        model->handleSSE("event",
                         QJsonDocument(QJsonObject{{"action", "created"}, {"event", event}}).toJson());
    }
};

TEST_F(OutcomeSpeeches, TheLinkIsToldAsItChangesAndNotAtEveryRefresh) {
    model->link.connection = Connection::connected();
    model->catalog.eventsLoad = orvane::app::CatalogLoad::loaded();
    stage();
    new OutcomeSpeech(speechParts(model->view()), views.get());
    settle();
    EXPECT_EQ(said(), "") << "a link that is fine from the start is no news";

    model->link.engineNotAnswering = true;
    EXPECT_EQ(said(), "Motor não responde.");
    model->link.ageTick = 5;
    EXPECT_EQ(said(), "Motor não responde.") << "said once while it lasts";
    model->link.engineNotAnswering = false;
    EXPECT_EQ(said(), "Motor não responde. | O motor voltou a responder.");

    // A lost link is told by its card; its return here, naming the processor.
    model->link.connection = Connection::disconnected("Conexão recusada");
    model->link.connection = Connection::connecting();
    EXPECT_EQ(said(), "Motor não responde. | O motor voltou a responder.");
    model->link.connection = Connection::connected();
    EXPECT_EQ(said(),
              "Motor não responde. | O motor voltou a responder. | Motor conectado (Este computador).");
}

TEST_F(OutcomeSpeeches, ANewEventFromTheStreamIsToldOnceWithWhatItProbablyIs) {
    model->link.connection = Connection::connected();
    stage();
    new OutcomeSpeech(speechParts(model->view()), views.get());
    settle();
    const QJsonObject plane{
        {"id", "evt_1"},
        {"label", "Luz em movimento 20:14"},
        {"hypotheses", QJsonArray{QJsonObject{{"kind", "aeronave_possivel"}, {"strength", "forte"}}}}};
    streamEvent(plane);
    EXPECT_EQ(said(), "Novo evento: Aeronave possível, Luz em movimento 20:14.");
    streamEvent(plane);
    EXPECT_EQ(said(), "Novo evento: Aeronave possível, Luz em movimento 20:14.")
        << "an update of a known event is no news";
    streamEvent(QJsonObject{{"id", "evt_2"}});
    EXPECT_EQ(said(), "Novo evento: Aeronave possível, Luz em movimento 20:14. | Novo evento.");
}

// An outcome of the operator's request that shows no toast (a routine repeat of a save, a saved
// provider) is said each time it comes, once, also in the same words as before.
// While the link is being made again (a saved profile in use re-applied), the flood of changes
// that follows would drown it: it waits until the link answers and the catalogue is read, and a
// moment more.
TEST_F(OutcomeSpeeches, EachQuietOutcomeIsSaidOnceAndNotAmidAReconnect) {
    model->link.connection = Connection::connected();
    model->catalog.eventsLoad = orvane::app::CatalogLoad::loaded();
    stage();
    new OutcomeSpeech(speechParts(model->view()), views.get());
    settle();
    model->noticeBoard.quietOutcome.setAlways("Ajustes salvos no motor.");
    model->noticeBoard.quietOutcome.setAlways("Ajustes salvos no motor.");
    EXPECT_EQ(said(), "Ajustes salvos no motor. | Ajustes salvos no motor.");
    model->link.ageTick = 5;
    EXPECT_EQ(said(), "Ajustes salvos no motor. | Ajustes salvos no motor.") << "not again at a refresh";

    model->link.connection = Connection::unknown();
    model->catalog.eventsLoad = orvane::app::CatalogLoad::idle();
    model->noticeBoard.quietOutcome.setAlways("Perfil \u201CEste computador\u201D salvo.");
    EXPECT_EQ(said(), "Ajustes salvos no motor. | Ajustes salvos no motor.");
    model->link.connection = Connection::connected();
    model->catalog.eventsLoad = orvane::app::CatalogLoad::loading();
    EXPECT_EQ(said(), "Ajustes salvos no motor. | Ajustes salvos no motor.") << "the link's return waits too";
    model->catalog.eventsLoad = orvane::app::CatalogLoad::loaded();
    EXPECT_EQ(said(), "Ajustes salvos no motor. | Ajustes salvos no motor.")
        << "the screen reader is given a moment to work through the reconnect's changes";
    const std::string all = "Ajustes salvos no motor. | Ajustes salvos no motor. | Perfil \u201CEste "
                            "computador\u201D salvo. | Motor conectado (Este computador).";
    EXPECT_TRUE(orvane::testing::waitUntil([&] { return said() == all; }, std::chrono::seconds(20)))
        << said();
    model->link.ageTick = 6;
    EXPECT_EQ(said(), all) << "said once";
}

TEST_F(OutcomeSpeeches, EachBlockingCardIsToldOnceAsItShows) {
    model->link.connection = Connection::disconnected("Conexão recusada");
    stage();
    new BlockingBannerOverlay(bannerParts(model->view()), {}, views.get());
    EXPECT_EQ(said(),
              "Motor não conectado (Este computador). " + fixtures::localOrigin + " \u2014 Conexão recusada");

    // Another reason while it shows is read on the card, not said again.
    model->link.connection = Connection::disconnected("Tempo esgotado");
    model->link.processorStatus = ProcessorStatus::unauthorized();
    const std::string card = said();
    EXPECT_EQ(QString::fromStdString(card).count(" | "), 1) << card;
    EXPECT_NE(
        card.find(" | Token recusado por este processador. " + fixtures::localOrigin + " respondeu 401/403."),
        std::string::npos)
        << card;
    model->link.processorStatus = ProcessorStatus::unauthorized();
    model->link.connection = Connection::connected();
    EXPECT_EQ(said(), card);
}

// At startup the card shows while the local engine, launched a moment later, comes up: it is said
// only if the engine did not answer in the end, not before it had its chance.
TEST_F(OutcomeSpeeches, TheDisconnectedCardWaitsForALaunchUnderWay) {
    model->launch.launchPhase = LaunchPhase::starting(clock.now(), "");
    model->link.connection = Connection::disconnected("Conexão recusada");
    stage();
    new BlockingBannerOverlay(bannerParts(model->view()), {}, views.get());
    EXPECT_EQ(said(), "");
    model->launch.launchPhase = LaunchPhase::waitingHealth(clock.now(), std::nullopt);
    EXPECT_EQ(said(), "");
    const std::string card =
        "Motor não conectado (Este computador). " + fixtures::localOrigin + " \u2014 Conexão recusada";
    model->launch.launchPhase = LaunchPhase::failed("O motor não iniciou.");
    EXPECT_EQ(said(), card) << "a launch that failed leaves the card to be said";
    model->launch.launchPhase = LaunchPhase::idle();
    EXPECT_EQ(said(), card) << "said once";

    // A launch that brings the engine up leaves nothing to say.
    model->link.connection = Connection::connected();
    settle();
    model->launch.launchPhase = LaunchPhase::starting(clock.now(), "");
    model->link.connection = Connection::disconnected("Conexão recusada");
    settle();
    model->launch.launchPhase = LaunchPhase::running(std::nullopt);
    model->link.connection = Connection::connected();
    EXPECT_EQ(said(), card);
}

} // namespace
