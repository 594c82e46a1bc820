#pragma once
// A window holding work not yet saved that quitting would drop (a drawing in a sheet of its own).
// Before the application quits, each such window asks its own question and answers, once, whether
// it closed (the work saved or dropped) or stays open with the work.

#include <functional>

namespace orvane::shell {

class UnsavedDraft {
public:
    virtual bool holdsUnsavedDraft() const = 0;
    // Comes forward and asks; `done(true)` once it closed, `done(false)` when the operator keeps
    // the work. `done` is called exactly once, also when the window goes away meanwhile.
    virtual void settleBeforeQuit(std::function<void(bool closed)> done) = 0;

protected:
    ~UnsavedDraft() = default;
};

} // namespace orvane::shell
