#pragma once
// A request of no meaning, sent through the client under test to stand for "later": once its answer
// is in, what the code under test sent through the same client before it has reached the server.
// A test that checks that a request is not made waits for the marker instead of for a span of
// time, which a loaded machine stretches.

#include "connection/APIClient.h"
#include "platform/Async.h"
#include "support/WaitUntil.h"

#include <exception>
#include <memory>
#include <qcoro/qcorotask.h>
#include <string>

namespace orvane::testing {

// The path the marker asks for, below the client's base address; nobody serves it.
inline constexpr const char* markerPath = "/_marker";

namespace detail {
inline QCoro::Task<void> askMarker(std::shared_ptr<connection::APIClient> client,
                                   std::shared_ptr<bool> answered) {
    try {
        co_await client->data("GET", markerPath);
    } catch (const std::exception&) {
        // Refused, as nobody serves the path: a refusal is an answer all the same.
    }
    *answered = true;
}
} // namespace detail

// Sends the marker through `client` and waits for its answer; false when none came in time.
inline bool passMarker(const std::shared_ptr<connection::APIClient>& client) {
    if (!client) {
        return false;
    }
    const auto answered = std::make_shared<bool>(false);
    platform::detach(detail::askMarker(client, answered));
    return waitUntil([&] { return *answered; });
}

// Whether a recorded target (path below the server's root, query and all) is the marker's.
inline bool isMarker(const std::string& target) {
    return target.size() >= std::char_traits<char>::length(markerPath) &&
           target.compare(target.size() - std::char_traits<char>::length(markerPath), std::string::npos,
                          markerPath) == 0;
}

} // namespace orvane::testing
