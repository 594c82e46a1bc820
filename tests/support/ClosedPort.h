#pragma once
// An address where no one answers: a "remote" processor for a test, on a loopback address other than
// the local engine's, so that a connection to it is refused at once and never leaves the machine.

#include <string>

namespace orvane::testing {

// A TCP port on `address` that was free a moment ago (0 when none could be had).
int freePort(const char* address);

// "http://127.0.0.2:<port>" with a port that nothing listens on.
std::string closedRemoteOrigin();

} // namespace orvane::testing
