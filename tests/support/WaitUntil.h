#pragma once
// How a test waits: for a condition (`waitUntil`), or for the screens to catch up with the model
// (`settle`); never for a span of time, which a loaded machine stretches. `spinFor` is for the few
// places that must let time pass (each says why).

#include <chrono>
#include <functional>

namespace orvane::testing {

// Processes events until `predicate` is true; returns false when `timeout` passed first. The
// default is long: it returns as soon as the condition holds, and a loaded machine (a parallel test
// run, a CI host) can take seconds to answer what an idle one answers at once.
bool waitUntil(const std::function<bool()>& predicate,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(30000));

// Processes the events at hand (queued calls, layout requests, timers of no time, deferred
// deletions) again and again until no observation tracker has a refresh scheduled, so that every
// view shows what the model holds now. Nothing from outside the process (a network answer, a timer
// that runs for a time) is awaited. Returns false when the refreshes keep scheduling one another.
bool settle();

// Keeps the calling thread busy, processing no events, until `predicate` (which reads what another
// thread got done) is true; false when `timeout` passed first. It stands for a main thread that is
// busy for as long as another thread needs to get somewhere, however slow the machine.
bool busyUntil(const std::function<bool()>& predicate,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(30000));

// Processes events for `duration`, whatever happens.
void spinFor(std::chrono::milliseconds duration);

// A TCP port on 127.0.0.1 that was free a moment ago.
int freeLocalPort();

} // namespace orvane::testing
