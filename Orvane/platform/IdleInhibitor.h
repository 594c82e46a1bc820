#pragma once
// A named hold that keeps the system from going idle into sleep while it is held; the display may
// still turn off and closing the lid still sleeps. Taken and released by its owner on the main
// thread.
//
// The application's one is `LogindIdleInhibitor`; tests use a fake.

#include <cstdint>
#include <string>

namespace orvane::platform {

class IdleInhibitor {
public:
    // The outcome of a request: 0 and the hold's identifier on success, else a non-zero code.
    struct Acquired {
        int result = 0;
        std::uint32_t id = 0;
    };

    virtual ~IdleInhibitor() = default;

    // Takes a new hold named `reason`.
    virtual Acquired acquire(const std::string& reason) = 0;
    // Lets go of the hold `id`; 0 on success, else a non-zero code. The hold counts as gone either way.
    virtual int release(std::uint32_t id) = 0;
};

} // namespace orvane::platform
