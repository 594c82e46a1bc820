// The review of one event: its revision history and leaving it.

#include "app-model/AppModel.h"

#include <QPointer>

namespace orvane::app {

QCoro::Task<void> AppModel::loadReviews(std::string eventID) {
    QPointer<QObject> alive(&lifetime_);
    const std::shared_ptr<connection::APIClient> client = api.peek();
    std::optional<std::vector<records::ReviewRevision>> list;
    try {
        list = co_await client->reviews(eventID);
    } catch (...) {
        co_return;
    }
    if (!alive || !isCurrent(*client)) {
        co_return;
    }
    reviewsByEvent.mutate([&](auto& reviews) { reviews.insert_or_assign(eventID, std::move(*list)); });
}

void AppModel::closeReview() {
    reviewEventID.set(std::nullopt);
    if (section.peek() != Section::events) {
        section.set(Section::events);
    }
}

} // namespace orvane::app
