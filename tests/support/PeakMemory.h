#pragma once
// The test process's peak resident memory, as the kernel counts it (VmHWM in /proc/self/status),
// and a way to start counting afresh, so that a test can bound what one step made resident.

#include "support/Instrumented.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace orvane::testing {

// One "Vm…:   123456 kB" line of /proc/self/status in bytes; 0 when it cannot be read.
inline std::int64_t statusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::stoll(line.substr(key.size())) * 1024;
        }
    }
    return 0;
}

// The highest resident set size of this process so far, in bytes; 0 when it cannot be read.
inline std::int64_t peakResidentBytes() {
    return statusBytes("VmHWM:");
}

// The present resident set size, in bytes; 0 when it cannot be read.
inline std::int64_t residentBytes() {
    return statusBytes("VmRSS:");
}

// Sets the peak back to the present resident size; false when the kernel refuses.
inline bool resetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// Under AddressSanitizer the resident size says little about the code under test: the sanitizer's
// allocator pads every block and holds freed blocks back for a while to catch late uses, so even a
// loop that frees all it reads keeps growing. A test of a memory bound still feeds its input through
// the code there, and checks the bound only in an ordinary build.
inline constexpr bool residentSizeIsMeaningful = !instrumentedBuild;

inline constexpr std::int64_t mebibytes(std::int64_t n) {
    return n << 20;
}

} // namespace orvane::testing
