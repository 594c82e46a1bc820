#pragma once
// What the main window tells a screen reader of its own accord, without moving the focus: a new
// event from the engine, the engine that stops answering and answers again, the link that comes
// back after the "Motor não conectado" card, and the outcomes of the operator's requests that show
// no toast (said in the window the operator is in). (Toasts and the blocking cards say their own
// words as they show.)

#include "app-model/EventListChanges.h"
#include "platform/Observed.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QTimer;
class QWidget;

namespace orvane::app {
struct BusyState;
struct CatalogState;
class LinkOperations;
struct LinkState;
struct NoticesState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::records {
struct Event;
}

namespace orvane::shell {

class OutcomeSpeech : public QObject {
    Q_OBJECT

public:
    // The link and the processor in use, the catalogue's events and its changes, the busy keys
    // that tell an event the operator marked, and the quiet outcomes.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::CatalogState& catalog;
        const app::BusyState& busyKeys;
        const app::NoticesState& noticeBoard;
    };

    // Speaks in `window` while it lives.
    OutcomeSpeech(Parts model, QWidget* window);

    // What a new event from the engine is announced with.
    static QString newEvent(const records::Event& event);
    static constexpr const char* notAnswering = "Motor não responde.";
    // How long what waited for a reconnect waits after it, while a screen reader works through
    // the changes the reconnect sent (it drops notifications amid a flood of them).
    static constexpr int afterReconnectMs = 2500;
    static constexpr const char* answersAgain = "O motor voltou a responder.";
    // "Motor conectado (" + the processor's name + ")."
    static QString connectedAgain(const std::string& processorName);

private:
    enum class Link { down, answering, silent };

    void refresh();
    void eventsChanged(const app::EventListChange& change);
    // A link that is being made again (a saved profile in use re-applied, a reconnect) sends a
    // flood of changes, amid which a screen reader drops what is shown to it: the link's return
    // and the quiet outcomes that come meanwhile wait until it answers and the catalogue is read.
    bool reconnecting() const;
    void sayHeld();

    const Parts model_;
    QWidget* window_;
    platform::ObservationTracker* tracker_;
    std::shared_ptr<void> listening_;
    platform::Subscription quietOutcomes_;
    std::vector<QString> held_;
    // Something waits for a reconnect to end; then for the moment after it.
    bool heldThroughReconnect_ = false;
    QTimer* afterReconnect_;
    std::optional<Link> link_;
    bool wasDown_ = false;
};

} // namespace orvane::shell
