// The event catalog read page by page: the first page replaces the list, the next ones are appended
// without the events the stream already brought in.

#include "app-model/AppModel.h"
#include "app-model/GuardedOperation.h"
#include "connection/APIError.h"
#include "records/EventsPage.h"

#include <QPointer>
#include <algorithm>

namespace orvane::app {

namespace {

constexpr std::int64_t nextPageSize = 300;
constexpr std::int64_t largestFirstPage = 500;

} // namespace

QCoro::Task<void> AppModel::reloadEvents(std::int64_t limit) {
    QPointer<QObject> alive(&lifetime_);
    const std::shared_ptr<connection::APIClient> client = api.peek();
    eventsLoad.set(CatalogLoad::loading());
    const std::int64_t size = std::clamp<std::int64_t>(limit, 1, largestFirstPage);
    std::optional<records::EventsPage> page;
    std::optional<std::string> failure;
    try {
        page = co_await client->events(std::nullopt, size, 0);
    } catch (const connection::APIError& error) {
        failure = GuardedOperation::failureText(error);
    } catch (...) {
        failure = std::string(catalogFailureText);
    }
    if (!alive || !isCurrent(*client)) {
        co_return;
    }
    if (failure) {
        eventsLoad.set(CatalogLoad::failed(std::move(*failure)));
        co_return;
    }
    std::vector<records::Event> items = page->items.value_or(std::vector<records::Event>{});
    const auto count = static_cast<std::int64_t>(items.size());
    events.set(std::move(items));
    eventChanges.tell({EventListChange::Kind::replacedAll, {}});
    eventsTotal.set(page->total.value_or(count));
    eventsNextOffset.set(count);
    eventsLoad.set(CatalogLoad::loaded());
}

QCoro::Task<void> AppModel::loadMoreEvents() {
    if (eventsLoadingMore.peek() || eventsNextOffset.peek() >= eventsTotal.peek()) {
        co_return;
    }
    QPointer<QObject> alive(&lifetime_);
    eventsLoadingMore.set(true);
    const std::shared_ptr<connection::APIClient> client = api.peek();
    const std::int64_t offset = eventsNextOffset.peek();
    std::optional<records::EventsPage> page;
    std::optional<std::string> failure;
    try {
        page = co_await client->events(std::nullopt, nextPageSize, offset);
    } catch (const connection::APIError& error) {
        failure = GuardedOperation::failureText(error);
    } catch (...) {
        failure = std::string("Não foi possível carregar mais eventos.");
    }
    if (!alive) {
        co_return;
    }
    if (!isCurrent(*client)) {
        eventsLoadingMore.set(false);
        co_return;
    }
    if (failure) {
        notify(*failure, notices::NoticeLevel::warning);
        eventsLoadingMore.set(false);
        co_return;
    }
    const std::vector<records::Event> items = page->items.value_or(std::vector<records::Event>{});
    const EventList& loaded = events.peek();
    std::vector<records::Event> fresh;
    for (const records::Event& event : items) {
        if (!loaded.contains(event.id)) {
            fresh.push_back(event);
        }
    }
    if (!fresh.empty()) {
        std::vector<std::string> ids;
        ids.reserve(fresh.size());
        for (const records::Event& event : fresh) {
            ids.push_back(event.id);
        }
        events.mutate([&](EventList& list) {
            for (records::Event& event : fresh) {
                list.pushBack(std::move(event));
            }
        });
        eventChanges.tell({EventListChange::Kind::appended, std::move(ids)});
    }
    if (page->total) {
        eventsTotal.set(*page->total);
    }
    eventsNextOffset.set(items.empty() ? eventsTotal.peek()
                                       : offset + static_cast<std::int64_t>(items.size()));
    eventsLoadingMore.set(false);
}

} // namespace orvane::app
