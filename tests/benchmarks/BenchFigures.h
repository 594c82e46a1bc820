#pragma once

// How a benchmark states a figure beside the floor or peer it was measured against in the same run.
// A floor that could not be measured (zero, not a number, a peer that did not run) ends the run with
// an error: a ratio over nothing reads as infinite or as nothing, and a run that carried on would
// print it as a result. scripts/bench.sh reads the `ratio` lines and sets each beside its goal.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace orvane::bench {

// What a benchmark throws when a side of a figure was not measured; main catches it, so that what
// the run started (the stand-in engine, a peer) is stopped, and ends the run with an error.
class NotMeasured : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The exit status of a run that could not measure a figure.
inline int notMeasured(const NotMeasured& failure) {
    std::fflush(stdout);
    std::fprintf(stderr, "benchmark failed: %s\n", failure.what());
    return 3;
}

// Throws when `floor` (what the figure is set beside) was not measured.
inline double requireFloor(const char* what, double floor) {
    if (!std::isfinite(floor) || floor <= 0) {
        throw NotMeasured(std::string("no floor measured for ") + what + " (" + std::to_string(floor) + ")");
    }
    return floor;
}

// Prints `cost ÷ floor` as a line of its own for scripts/bench.sh: "ratio KEY VALUE goal GOAL".
// Throws when either side was not measured.
inline double reportRatio(const char* key, double cost, double floor, double goal) {
    requireFloor(key, floor);
    if (!std::isfinite(cost) || cost <= 0) {
        throw NotMeasured(std::string("nothing measured for ") + key + " (" + std::to_string(cost) + ")");
    }
    const double ratio = cost / floor;
    std::printf("ratio %s %.3f goal %.2f\n", key, ratio, goal);
    std::fflush(stdout);
    return ratio;
}

// A folder of this run's own under the temporary folder, removed when the run ends: two runs at
// once never meet in it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        std::string pattern =
            ((error ? std::filesystem::path("/tmp") : base) / "orvane-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw NotMeasured("no temporary folder of its own: " + pattern);
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored; // a folder left behind is only untidy
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace orvane::bench
