#pragma once
// The guarded runner as screens use it: claim a busy key for a write of their own, or run a body
// under a key with the model's client, generation and failure reporting.

#include "app-model/GuardedOperation.h"

#include <optional>
#include <string>

namespace orvane::app {

class BusyOperations {
public:
    // The model's guarded write: on a read-only processor (with `requiresWrite`) only the read-only
    // warning; otherwise the busy key is held while `body` runs with the current client, and a
    // failure is reported with `context` while the client's generation is still current. Answers
    // whether `body` was scheduled; a refused write posts its warning and answers false. While `key`
    // is held (the same operation on the same target is under way) nothing is sent and the answer
    // is false, quietly: one press, one request.
    virtual bool run(const std::string& key, const std::optional<std::string>& context, bool requiresWrite,
                     GuardedOperation::Body body, GuardedOperation::Unrun whenNotRun = {}) = 0;
    // The same for an operation that claimed its key before a wait of its own.
    virtual bool run(BusyClaim claim, const std::optional<std::string>& context, bool requiresWrite,
                     GuardedOperation::Body body, GuardedOperation::Unrun whenNotRun = {}) = 0;
    // Claims `key` for a write a screen sends itself: nothing while the key is held. The key shows
    // in `busy` while any copy of the claim lives.
    virtual std::optional<BusyClaim> claim(std::string key) = 0;

protected:
    ~BusyOperations() = default;
};

} // namespace orvane::app
