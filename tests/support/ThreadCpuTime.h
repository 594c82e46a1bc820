#pragma once
// CPU time spent by the calling thread. A bound on how long a parser may take is checked against
// this rather than the wall clock, which also counts the time a loaded machine gives to others.

#include <chrono>
#include <ctime>

namespace orvane::testing {

inline std::chrono::nanoseconds threadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace orvane::testing
