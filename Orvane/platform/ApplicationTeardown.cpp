#include "platform/ApplicationTeardown.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

namespace orvane::platform {

namespace {

struct Part {
    std::uint64_t id;
    std::function<void()> end;
};

struct Registry {
    std::vector<Part> parts;
    std::uint64_t nextID = 1;
    bool postRoutineAdded = false;
    // Read from any thread (a worker asks before it makes a transport); set on the main thread.
    std::atomic<bool> hasRun = false;
};

Registry& registry() {
    static Registry* const parts = new Registry(); // outlives every static that enrols
    return *parts;
}

// Rounds of posted events the cut-short calls may take to finish: each round resumes what the
// last one left waiting.
constexpr int finishingRounds = 8;

} // namespace

ApplicationTeardown::Enrolment::Enrolment(Enrolment&& other) noexcept
    : id_(std::exchange(other.id_, 0)) {}

ApplicationTeardown::Enrolment& ApplicationTeardown::Enrolment::operator=(Enrolment&& other) noexcept {
    if (this != &other) {
        Enrolment gone(std::move(*this));
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

ApplicationTeardown::Enrolment::~Enrolment() {
    if (id_ != 0) {
        std::erase_if(registry().parts, [id = id_](const Part& part) { return part.id == id; });
    }
}

ApplicationTeardown::Enrolment ApplicationTeardown::enrol(std::function<void()> end) {
    Registry& parts = registry();
    if (!parts.postRoutineAdded && QCoreApplication::instance() != nullptr) {
        parts.postRoutineAdded = true;
        qAddPostRoutine(&ApplicationTeardown::lastResort);
    }
    const std::uint64_t id = parts.nextID++;
    parts.parts.push_back({id, std::move(end)});
    return Enrolment(id);
}

bool ApplicationTeardown::hasRun() {
    return registry().hasRun.load();
}

void ApplicationTeardown::run() {
    end(QCoreApplication::instance() != nullptr);
}

// From the application object's destructor, the windows are gone already: nothing more may run.
void ApplicationTeardown::lastResort() {
    end(false);
}

void ApplicationTeardown::end(bool letCallsFinish) {
    Registry& parts = registry();
    parts.hasRun = true;
    // Newest first; a part may make others go while it ends.
    while (!parts.parts.empty()) {
        Part part = std::move(parts.parts.back());
        parts.parts.pop_back();
        if (part.end) {
            part.end();
        }
    }
    if (letCallsFinish) {
        for (int round = 0; round < finishingRounds; ++round) {
            QCoreApplication::sendPostedEvents();
        }
    }
}

} // namespace orvane::platform
