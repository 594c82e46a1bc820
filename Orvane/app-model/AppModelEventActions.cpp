// What the operator does to one event: consult its public context, record or revert a verdict,
// protect its clip, delete it. Each is a guarded write whose busy key names the event.

#include "app-model/AppModel.h"
#include "connection/JSONBody.h"
#include "connection/PathSegment.h"

#include <algorithm>
#include <boost/json/object.hpp>

namespace orvane::app {

// Carries out the operator's actions on a single event as coroutines handed to run, each holding
// its own copy of the event id, so the caller's reference may be gone by the time they proceed. A
// body first awaits the engine's answer under a guard that holds while the model lives and the
// client is of the current generation, with failures passed to GuardedOperation::toRunner. Without
// an answer it returns before changing the model. After that the model catches up: the answer is
// upserted, the event and its reviews are read again, or a deletion is applied to the loaded list
// and its counters.
void AppModel::queryContext(const std::string& eventID) {
    run("context-" + eventID, "Consultar contexto", true,
        [this, eventID](GuardedOperation::Client client) -> QCoro::Task<void> {
            const platform::Guard current = whileCurrent(client);
            const platform::Guarded<records::Event> answer = co_await platform::awaitGuarded(
                client->queryContext(eventID), current, GuardedOperation::toRunner);
            if (!answer) {
                co_return;
            }
            // An event already held is replaced in its place, and only if it differs; one not held
            // goes to the front and raises the total by one.
            upsert(*answer);
        });
}

void AppModel::submitReview(const std::string& eventID) {
    // What is sent when the operator left no draft for this event. The draft is copied before the
    // run starts, so edits made while the request is under way do not alter it.
    ReviewDraft draft{"indeterminado", "", false};
    if (const auto found = review.reviewDrafts.peek().find(eventID);
        found != review.reviewDrafts.peek().end()) {
        draft = found->second;
    }
    run("review-" + eventID, "Registrar revisão", true,
        [this, eventID, draft](GuardedOperation::Client client) -> QCoro::Task<void> {
            boost::json::object body;
            body["classification"] = draft.classification;
            body["note"] = draft.note;
            body["use_as_example"] = draft.useAsExample;
            const platform::Guard current = whileCurrent(client);
            // Weaker than current: it asks only that the model still exists. That is enough for
            // reloadEvent, which compares the client's generation itself before it upserts.
            const platform::Guard alive(&lifetime_);
            const connection::QueryItems none;
            const platform::Guarded<QByteArray> answer = co_await platform::awaitGuarded(
                client->data("POST", "/events/" + connection::pathSegment(eventID) + "/reviews", none,
                             connection::jsonBody(body)),
                current, GuardedOperation::toRunner);

            if (!answer) {
                co_return;
            }
            // The revision itself is not used, but an answer that is not one is a failure.
            client->decode<records::ReviewRevision>(*answer);
            // reloadEvent swallows a failed read, so the flow goes on to the reviews with the
            // event as it was held.
            if (!co_await platform::awaitGuarded(reloadEvent(eventID), alive, GuardedOperation::toRunner)) {
                co_return;
            }
            if (!co_await platform::awaitGuarded(loadReviews(eventID), current, GuardedOperation::toRunner)) {
                co_return;
            }
            // Looked up after the reload so that the notice carries the fresh name; an event the
            // model does not hold is named by its id.
            const std::optional<records::Event> loaded = event(eventID);
            const std::string name = loaded ? records::eventName(*loaded) : eventID;
            notifyOutcome("Revisão registrada para " + name + ".");
        });
}

void AppModel::revertReview(const std::string& eventID, std::int64_t revision) {
    // The revision is part of the key: reverting revisions 2 and 3 of event e7 gives "revert-e7-2"
    // and "revert-e7-3", two separate operations.
    run("revert-" + eventID + "-" + std::to_string(revision), "Reverter revisão", true,
        [this, eventID, revision](GuardedOperation::Client client) -> QCoro::Task<void> {
            const platform::Guard current = whileCurrent(client);
            const platform::Guard alive(&lifetime_);
            if (!co_await platform::awaitGuarded(client->revertReview(eventID, revision), current,
                                                 GuardedOperation::toRunner)) {
                co_return;
            }
            if (!co_await platform::awaitGuarded(reloadEvent(eventID), alive, GuardedOperation::toRunner)) {
                co_return;
            }
            // Nothing follows this await that touches the model, so it needs no guard here, unlike
            // the same call in submitReview.
            co_await loadReviews(eventID);
        });
}

void AppModel::setProtected(const std::string& eventID, bool protect) {
    run("protect-" + eventID, "Proteger clipe", true,
        [this, eventID, protect](GuardedOperation::Client client) -> QCoro::Task<void> {
            const platform::Guard current = whileCurrent(client);
            if (!co_await platform::awaitGuarded(client->protectEvent(eventID, protect), current,
                                                 GuardedOperation::toRunner)) {
                co_return;
            }
            // The protection shown comes from the engine's own copy of the event, not from the
            // requested value.
            co_await reloadEvent(eventID);
        });
}

void AppModel::deleteEvent(const std::string& eventID) {
    run("delete-" + eventID, "Excluir evento", true,
        [this, eventID](GuardedOperation::Client client) -> QCoro::Task<void> {
            const platform::Guard current = whileCurrent(client);
            if (!co_await platform::awaitGuarded(
                    client->data("DELETE", "/events/" + connection::pathSegment(eventID)), current,
                    GuardedOperation::toRunner)) {
                co_return;
            }
            deletedHere_.push_back(eventID);
            // The oldest id gives way once the bound is passed, so the record cannot grow without
            // limit.
            if (deletedHere_.size() > deletedHereBound) {
                deletedHere_.pop_front();
            }
            const auto matches = [&](const records::Event& item) { return item.id == eventID; };
            const auto removed =
                static_cast<std::int64_t>(std::ranges::count_if(catalog.events.peek(), matches));
            // The row goes without a word: the outcome is told to a screen reader.
            const auto shown = std::ranges::find_if(catalog.events.peek(), matches);
            // Built before the erase below, which would invalidate the iterator and take the name
            // with it.
            const std::string outcome =
                shown != catalog.events.peek().end()
                    ? "Evento \u201C" + records::eventName(*shown) + "\u201D exclu\u00EDdo."
                    : std::string("Evento exclu\u00EDdo.");
            if (removed > 0) {
                catalog.events.mutate([&](EventList& list) { list.eraseIf(matches); });
                catalog.eventChanges.tell({EventListChange::Kind::removed, {eventID}});
            }
            // The engine's list shrank by what was removed here: a next page asked for at the old
            // offset would skip as many events. Its catalog holds one event less, loaded or not.
            catalog.eventsNextOffset.set(
                std::max<std::int64_t>(0, catalog.eventsNextOffset.peek() - removed));
            // With offset 50 and total 120, deleting a loaded event leaves 49 and 119; deleting
            // one that was not loaded leaves 50 and 119. Neither falls below zero.
            catalog.eventsTotal.set(std::max<std::int64_t>(0, catalog.eventsTotal.peek() - 1));
            if (navigation.reviewEventID.peek() == eventID) {
                closeReview();
            }
            // A selection left on the deleted id would point at an event that is gone; any other
            // selection stays.
            if (navigation.selection.peek() == Selection::event(eventID)) {
                navigation.selection.set(Selection::none());
            }
            tellOutcome(outcome);
        });
}

void AppModel::storeEventTracks(const std::string& eventID, std::vector<records::Track> tracks) {
    // A later list for the same event replaces the earlier one whole, and an empty list still
    // leaves an entry.
    catalog.tracksByEvent.mutate(
        [&](auto& byEvent) { byEvent.insert_or_assign(eventID, std::move(tracks)); });
}

} // namespace orvane::app
