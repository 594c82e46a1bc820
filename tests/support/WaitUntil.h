#pragma once
// Spins the event loop until a condition holds or a time-out passes.

#include <chrono>
#include <functional>

namespace orvane::testing {

// Processes events until `predicate` is true; returns false when `timeout` passed first. The
// default is long: it returns as soon as the condition holds, and a loaded machine (a parallel test
// run, a CI host) can take seconds to answer what an idle one answers at once.
bool waitUntil(const std::function<bool()>& predicate,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(30000));

// Processes events for `duration`, whatever happens.
void spinFor(std::chrono::milliseconds duration);

// A TCP port on 127.0.0.1 that was free a moment ago.
int freeLocalPort();

} // namespace orvane::testing
