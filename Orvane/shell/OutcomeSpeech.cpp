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
#include <QWidget>

namespace orvane::shell {

OutcomeSpeech::OutcomeSpeech(Parts model, QWidget* window)
    : QObject(window)
    , model_(model)
    , window_(window) {
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
    listening_ = model_.catalog.eventChanges.listen(
        [this](const app::EventListChange& change) { eventsChanged(change); });
    quietOutcomes_ = model_.noticeBoard.quietOutcome.onChange([this] {
        // Where the operator acted: the settings window, say, rather than the main window.
        QWidget* active = QApplication::activeWindow();
        widgets::Announcement::say(active != nullptr ? active : window_,
                                   QString::fromStdString(model_.noticeBoard.quietOutcome.peek()));
    });
}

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
    model_.link.selectedProfileID.get();
    if (link_ && *link_ != now) {
        // A lost link is told by its card; the rest here.
        if (now == Link::silent) {
            widgets::Announcement::say(window_, QString::fromUtf8(notAnswering));
        } else if (now == Link::answering && *link_ == Link::silent) {
            widgets::Announcement::say(window_, QString::fromUtf8(answersAgain));
        } else if (now == Link::answering && wasDown_) {
            widgets::Announcement::say(window_, connectedAgain(model_.linkOps.selectedProfile().name));
        }
    }
    if (now == Link::down && link_ && *link_ != Link::down) {
        wasDown_ = true;
    } else if (now == Link::answering) {
        wasDown_ = false;
    }
    link_ = now;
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
    if (const std::optional<std::size_t> at = events.position(change.ids.front())) {
        widgets::Announcement::say(window_, newEvent(events[*at]));
    }
}

} // namespace orvane::shell
