#pragma once
// What must be over before the application object goes, whoever still holds it: the network's
// transports (a network manager and its thread) and the threads of the long-lived streams. Their
// owners may live as long as the process (the shared model) or wait forever in a coroutine that the
// stopped event loop will never resume; either way nothing of the network may still run, or post
// to the main thread, once the application object is gone.
//
// Each such part enrols while it lives, with a function that ends it for good (it stays safe to
// destroy later). `run()` is called at the end of `main`, after the event loop and while the
// application object and the windows still exist: it ends every part, newest first, and then lets
// the calls that were cut short finish (their coroutines see them fail as cancelled). It also runs,
// as a last resort and without that second step, from the application object's destructor. A part
// made after the teardown starts ended. Main thread only, but for `hasRun`, which any thread may ask.

#include <cstdint>
#include <functional>

namespace orvane::platform {

class ApplicationTeardown {
public:
    class Enrolment {
    public:
        Enrolment() = default;
        Enrolment(Enrolment&& other) noexcept;
        Enrolment& operator=(Enrolment&& other) noexcept;
        Enrolment(const Enrolment&) = delete;
        Enrolment& operator=(const Enrolment&) = delete;
        ~Enrolment();

    private:
        friend class ApplicationTeardown;
        explicit Enrolment(std::uint64_t id)
            : id_(id) {}
        std::uint64_t id_ = 0;
    };

    // `end` runs once, at the teardown, unless the enrolment has gone before.
    [[nodiscard]] static Enrolment enrol(std::function<void()> end);
    static void run();
    static bool hasRun();

private:
    static void lastResort();
    static void end(bool letCallsFinish);
};

} // namespace orvane::platform
