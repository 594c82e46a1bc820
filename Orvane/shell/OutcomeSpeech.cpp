/*
 * Compares each state of the link with the one before and puts the changes, single new events and
 * quiet outcomes into words for a screen reader. `refresh` runs under the observation tracker,
 * while events and quiet outcomes arrive through their own subscriptions. New events and an engine
 * falling silent or answering again are said at once. The link's return and the quiet outcomes
 * pass through `held_`, which `sayHeld` empties when no reconnect is under way and the wait after
 * one is over.
 */
#include "shell/OutcomeSpeech.h"

#include "app-model/BusyState.h"
#include "app-model/CatalogState.h"
#include "app-model/LinkState.h"
#include "app-model/NoticesState.h"
#include "platform/ObservationTracker.h"
#include "presentation/Labels.h"
#include "records/EventQueries.h"
#include "widgets/Announcement.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace orvane::shell {

OutcomeSpeech::OutcomeSpeech(Parts model, QWidget* window)
    : QObject(window)
    , model_(model)
    , window_(window) {
    afterReconnect_ = new QTimer(this);
    afterReconnect_->setSingleShot(true);
    afterReconnect_->setInterval(afterReconnectMs);
    connect(afterReconnect_, &QTimer::timeout, this, [this] {
        heldThroughReconnect_ = false;
        // A new reconnect may have begun during the wait: the texts stay held, and `refresh`
        // starts the timer again once it ends.
        if (reconnecting()) {
            heldThroughReconnect_ = !held_.empty();
            return;
        }
        sayHeld();
    });
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    // This first pass finds `link_` empty, so it records the starting state without saying it.
    tracker_->refreshNow();
    listening_ = model_.catalog.eventChanges.listen(
        [this](const app::EventListChange& change) { eventsChanged(change); });
    quietOutcomes_ = model_.noticeBoard.quietOutcome.onChange([this] {
        held_.push_back(QString::fromStdString(model_.noticeBoard.quietOutcome.peek()));
        if (reconnecting()) {
            heldThroughReconnect_ = true;
        } else if (!heldThroughReconnect_) {
            // Reached only with no reconnect and no wait after one; during that wait the text just
            // joins the queue and the timer says it.
            sayHeld();
        }
    });
}

// A link that is plainly down does not count, so held texts are not kept back until it returns. A
// connected one counts until the catalogue has left idle and loading.
bool OutcomeSpeech::reconnecting() const {
    const app::Connection& connection = model_.link.connection.get();
    if (connection.kind() == app::Connection::Kind::unknown ||
        connection.kind() == app::Connection::Kind::connecting) {
        return true;
    }
    const app::CatalogLoad::Kind catalog = model_.catalog.eventsLoad.get().kind();
    return connection.isConnected() &&
           (catalog == app::CatalogLoad::Kind::idle || catalog == app::CatalogLoad::Kind::loading);
}

void OutcomeSpeech::sayHeld() {
    // Where the operator acted: the settings window, say, rather than the main window.
    QWidget* active = QApplication::activeWindow();
    // The queue is emptied before anything is said, so each text is said once.
    for (const QString& text : std::exchange(held_, {})) {
        widgets::Announcement::say(active != nullptr ? active : window_, text);
    }
}

// With a hypothesis and the label "X" the result is "Novo evento: <kind>, X."; with the label
// alone, "Novo evento: X."; with neither, "Novo evento."
QString OutcomeSpeech::newEvent(const records::Event& event) {
    QString said = QStringLiteral("Novo evento");
    if (const std::optional<records::Hypothesis> top = records::topHypothesis(event)) {
        said +=
            QStringLiteral(": ") + QString::fromStdString(presentation::Labels::hypothesisKind(top->kind));
        if (event.label && !event.label->empty()) {
            said += QStringLiteral(", ") + QString::fromStdString(*event.label);
        }
    } else if (event.label && !event.label->empty()) {
        said += QStringLiteral(": ") + QString::fromStdString(*event.label);
    }
    return said + u'.';
}

QString OutcomeSpeech::connectedAgain(const std::string& processorName) {
    return QStringLiteral("Motor conectado (") + QString::fromStdString(processorName) + QStringLiteral(").");
}

void OutcomeSpeech::refresh() {
    const bool connected = model_.link.connection.get().isConnected();
    const Link now = !connected                       ? Link::down
                     : model_.linkOps.engineAnswers() ? Link::answering
                                                      : Link::silent;
    // The value is not used: reading it makes the tracker run this again when another profile is
    // selected.
    model_.link.selectedProfileID.get();
    if (link_ && *link_ != now) {
        // A lost link is told by its card; the rest here.
        if (now == Link::silent) {
            widgets::Announcement::say(window_, QString::fromUtf8(notAnswering));
        } else if (now == Link::answering && *link_ == Link::silent) {
            widgets::Announcement::say(window_, QString::fromUtf8(answersAgain));
        } else if (now == Link::answering && wasDown_) {
            held_.push_back(connectedAgain(model_.linkOps.selectedProfile().name));
        }
    }
    // Only a link seen up before counts as lost. Starting down and then answering says nothing;
    // answering, down, answering queues "Motor conectado (…)."; down, silent, answering says that
    // the engine answers again instead.
    if (now == Link::down && link_ && *link_ != Link::down) {
        wasDown_ = true;
    } else if (now == Link::answering) {
        wasDown_ = false;
    }
    link_ = now;
    // This comes after the link's return was queued above, so that text too waits while the
    // catalogue is still loading.
    if (reconnecting()) {
        heldThroughReconnect_ = heldThroughReconnect_ || !held_.empty();
    } else if (heldThroughReconnect_ && !afterReconnect_->isActive()) {
        // The screen reader is still working through the changes the reconnect sent: it is given
        // a moment to catch up.
        afterReconnect_->start();
    } else if (!heldThroughReconnect_ && !held_.empty()) {
        sayHeld();
    }
}

void OutcomeSpeech::eventsChanged(const app::EventListChange& change) {
    if (change.kind != app::EventListChange::Kind::insertedFirst || change.ids.size() != 1) {
        return;
    }
    // The operator's own mark is told by its toast ("… marcado.").
    if (model_.busyKeys.busy.peek().contains("mark")) {
        return;
    }
    const app::EventList& events = model_.catalog.events.peek();
    // The list is looked up by id, and an event no longer in it is passed over.
    if (const std::optional<std::size_t> at = events.position(change.ids.front())) {
        widgets::Announcement::say(window_, newEvent(events[*at]));
    }
}

} // namespace orvane::shell
