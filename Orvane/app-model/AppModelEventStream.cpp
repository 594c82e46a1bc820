#include "app-model/AppModel.h"

namespace orvane::app {

// Messages of the event stream reach the model here, on the main thread, in the order the engine
// sent them.
void AppModel::handleSSE(const QString& event, const QByteArray& data) {
    (void)event;
    (void)data;
}

void AppModel::upsert(const records::Event& incoming) {
    const std::vector<records::Event>& held = events.peek();
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (held[i].id == incoming.id) {
            if (!(held[i] == incoming)) {
                events.mutate([&](std::vector<records::Event>& list) { list[i] = incoming; });
            }
            return;
        }
    }
    events.mutate([&](std::vector<records::Event>& list) { list.insert(list.begin(), incoming); });
    eventsTotal.set(eventsTotal.peek() + 1);
}

QCoro::Task<void> AppModel::reloadEvent(std::string id) {
    const std::shared_ptr<connection::APIClient> client = api.peek();
    std::optional<records::Event> fresh;
    try {
        fresh = co_await client->event(id);
    } catch (...) {
        co_return;
    }
    if (client->generation() != epochs.current) {
        co_return;
    }
    upsert(*fresh);
}

} // namespace orvane::app
