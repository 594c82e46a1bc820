#pragma once
// The engine's memory of the scene the memory screen shows: its rules (patterns), the reviews of
// its events and its public context; with the operations that read and change rules.

#include "app-model/ResultHandler.h"
#include "app-model/TaskHandle.h"
#include "platform/Observed.h"
#include "records/Pattern.h"
#include "records/SceneContext.h"
#include "records/SceneReviewItem.h"

#include <boost/json/object.hpp>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

namespace orvane::app {

struct MemoryState {
    platform::Observed<std::vector<records::Pattern>> patterns;
    platform::Observed<std::vector<records::SceneReviewItem>> sceneReviews;
    platform::Observed<std::optional<records::SceneContext>> sceneContext;
};

class MemoryOperations {
public:
    // Chooses the memory scene when none is chosen and reads its rules, reviews and context. A load
    // given a token ends quietly, without another request or change, once the token is cancelled.
    virtual QCoro::Task<void> loadMemory(std::optional<TaskHandle::Token> token = std::nullopt) = 0;
    virtual void patchPattern(const std::string& patternID, boost::json::object fields) = 0;
    virtual void forgetPattern(const std::string& patternID) = 0;
    virtual void createPattern(const std::string& sceneID, const std::string& kind, const std::string& label,
                               boost::json::object params, ResultHandler onResult = {}) = 0;

protected:
    ~MemoryOperations() = default;
};

} // namespace orvane::app
