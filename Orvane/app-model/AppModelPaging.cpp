// The event catalog read page by page: the first page replaces the list, the next ones are appended
// without the events the stream already brought in.

#include "app-model/AppModel.h"
#include "app-model/GuardedOperation.h"
#include "connection/APIError.h"
#include "platform/Failure.h"
#include "records/Equality.h"
#include "records/EventsPage.h"

#include <algorithm>

namespace orvane::app {

namespace {

constexpr std::int64_t nextPageSize = 300;
// Upper bound for the size reloadEvents asks for, whatever its caller passes.
constexpr std::int64_t largestFirstPage = 500;

// What a failed page read says: the engine's own refusal, else `otherwise`.
std::string pageFailureText(const std::exception_ptr& thrown, std::string otherwise) {
    // Only an APIError carries the engine's own words; any other failure gets the caller's general
    // text.
    if (const auto refusal = platform::failureAs<connection::APIError>(thrown)) {
        return GuardedOperation::failureText(*refusal);
    }
    return otherwise;
}

} // namespace

// Replaces the whole list with a fresh first page. On failure the events already held stay and
// only the load state changes.
QCoro::Task<void> AppModel::reloadEvents(std::int64_t limit) {
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    catalog.eventsLoad.set(CatalogLoad::loading());
    // A limit of 0 asks for 1 event and a limit of 1000 for 500.
    const std::int64_t size = std::clamp<std::int64_t>(limit, 1, largestFirstPage);
    const platform::Guard current = whileCurrent(client);
    const platform::Guarded<records::EventsPage> page =
        co_await platform::awaitGuarded(client->events(std::nullopt, size, 0), current);
    if (page.failed()) {
        catalog.eventsLoad.set(
            CatalogLoad::failed(pageFailureText(page.failure(), std::string(catalogFailureText))));
        co_return;
    }
    if (!page) {
        co_return;
    }
    // An answer without items counts as an empty page and empties the list.
    std::vector<records::Event> items = page->items.value_or(std::vector<records::Event>{});
    const auto count = static_cast<std::int64_t>(items.size());
    catalog.events.set(std::move(items));
    catalog.eventChanges.tell({EventListChange::Kind::replacedAll, {}});
    // Without a total, the count read stands in for it. Offset and total are then equal, and
    // loadMoreEvents finds nothing more to read.
    catalog.eventsTotal.set(page->total.value_or(count));
    catalog.eventsNextOffset.set(count);
    catalog.eventsLoad.set(CatalogLoad::loaded());
}

QCoro::Task<void> AppModel::loadMoreEvents() {
    // One page at a time: a second call during a read would ask for the same offset again.
    if (catalog.eventsLoadingMore.peek() || catalog.eventsNextOffset.peek() >= catalog.eventsTotal.peek()) {
        co_return;
    }
    catalog.eventsLoadingMore.set(true);
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    const std::int64_t offset = catalog.eventsNextOffset.peek();
    const platform::Guard current = whileCurrent(client);
    const platform::Guarded<records::EventsPage> page =
        co_await platform::awaitGuarded(client->events(std::nullopt, nextPageSize, offset), current);
    // Returns before any field of the model is used. The two endings below clear the loading flag.
    if (page.gone()) {
        co_return;
    }
    if (page.failed()) {
        notify(pageFailureText(page.failure(), "Não foi possível carregar mais eventos."),
               notices::NoticeLevel::warning);
    }
    if (!page) {
        catalog.eventsLoadingMore.set(false);
        co_return;
    }

    const std::vector<records::Event> items = page->items.value_or(std::vector<records::Event>{});
    // The list is looked at after the wait, so events the stream added meanwhile are recognised
    // and not appended twice.
    const EventList& loaded = catalog.events.peek();
    std::vector<records::Event> fresh;
    for (const records::Event& event : items) {
        if (!loaded.contains(event.id)) {
            fresh.push_back(event);
        }
    }
    if (!fresh.empty()) {
        // The ids are copied out first, because the events are moved into the list next.
        std::vector<std::string> ids;
        ids.reserve(fresh.size());
        for (const records::Event& event : fresh) {
            ids.push_back(event.id);
        }
        catalog.events.mutate([&](EventList& list) {
            for (records::Event& event : fresh) {
                list.pushBack(std::move(event));
            }
        });
        catalog.eventChanges.tell({EventListChange::Kind::appended, std::move(ids)});
    }
    if (page->total) {
        catalog.eventsTotal.set(*page->total);
    }
    // The offset advances by what the engine sent, not by what was new: at offset 300, a page of
    // 300 with 20 already held appends 280 and leads to 600. An empty page moves the offset to the
    // total, which ends the paging; the total must therefore be updated first.
    catalog.eventsNextOffset.set(items.empty() ? catalog.eventsTotal.peek()
                                               : offset + static_cast<std::int64_t>(items.size()));
    catalog.eventsLoadingMore.set(false);
}

} // namespace orvane::app
