#pragma once
// An idle inhibitor that only counts: which holds are taken, what they are called, and the codes it
// is told to answer with.

#include "platform/IdleInhibitor.h"

#include <set>
#include <string>
#include <vector>

namespace orvane::testing {

class FakeIdleInhibitor final : public platform::IdleInhibitor {
public:
    // The next acquire answers this code (0: success).
    int acquireResult = 0;
    // Every release answers this code.
    int releaseResult = 0;

    std::set<std::uint32_t> held;
    std::vector<std::string> reasons;
    int acquireCalls = 0;
    int releaseCalls = 0;

    Acquired acquire(const std::string& reason) override {
        ++acquireCalls;
        reasons.push_back(reason);
        if (acquireResult != 0) {
            return {acquireResult, 0};
        }
        const std::uint32_t id = nextID_++;
        held.insert(id);
        return {0, id};
    }

    int release(std::uint32_t id) override {
        ++releaseCalls;
        held.erase(id);
        return releaseResult;
    }

private:
    std::uint32_t nextID_ = 41;
};

} // namespace orvane::testing
