#pragma once
// A model over in-memory defaults and tokens and a manual clock, with helpers to count what its
// observed members announce.

#include "app-model/AppModel.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "platform/Clock.h"
#include "platform/Observed.h"
#include "platform/RecordingNotificationCenter.h"
#include "platform/RecordingSpeechSynthesizer.h"

#include <QImage>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace orvane::app::testing {

inline const std::string localOrigin = "http://127.0.0.1:8765";

// Counts the announcements of one observed member while it lives.
class Announcements {
public:
    explicit Announcements(platform::ObservableBase& member)
        : subscription_(member.onChange([this] { ++count_; })) {}
    int count() const { return count_; }

private:
    int count_ = 0;
    platform::Subscription subscription_;
};

class ModelFixture : public ::testing::Test {
protected:
    using Profile = connection::ProcessorProfile;

    // Builds the model; `prepare` may add profiles, tokens and a selection to the store first.
    AppModel& build(const std::function<void(connection::ProcessorStore&)>& prepare = {}) {
        auto store = std::make_unique<connection::ProcessorStore>(defaults, tokens, localOrigin);
        if (prepare) {
            prepare(*store);
        }
        AppModel::Services services{.clock = &clock, .defaults = defaults};
        services.speech = speech;
        services.notifications = notificationCenter;
        model = std::make_unique<AppModel>(std::move(store), std::move(services));
        return *model;
    }

    static Profile remote(const std::string& id, const std::string& origin) {
        Profile profile;
        profile.id = id;
        profile.name = "Servidor " + id;
        profile.kind = connection::ProcessorKind::remote;
        profile.origin = origin;
        return profile;
    }

    platform::ManualClock clock;
    std::shared_ptr<connection::MemoryKeyValueStore> defaults =
        std::make_shared<connection::MemoryKeyValueStore>();
    std::shared_ptr<connection::MemoryTokenStore> tokens = std::make_shared<connection::MemoryTokenStore>();
    // The model speaks and notifies through these; nothing reaches a sound device or the desktop.
    std::shared_ptr<platform::RecordingSpeechSynthesizer> speech =
        std::make_shared<platform::RecordingSpeechSynthesizer>();
    std::shared_ptr<platform::RecordingNotificationCenter> notificationCenter =
        std::make_shared<platform::RecordingNotificationCenter>();
    std::unique_ptr<AppModel> model;
};

// A state whose active source and capture run are the given ones.
inline records::EngineState engineState(std::optional<std::string> activeSource,
                                        std::optional<std::int64_t> captureGeneration = std::nullopt,
                                        std::optional<std::string> captureState = std::nullopt) {
    records::EngineState state;
    state.activeSourceId = std::move(activeSource);
    if (captureGeneration || captureState) {
        state.capture = records::CaptureStatus{};
        state.capture->generation = captureGeneration;
        state.capture->state = std::move(captureState);
    }
    return state;
}

} // namespace orvane::app::testing
