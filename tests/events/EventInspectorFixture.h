/*
 * SetUp gives the memory stores and the clock to a fresh AppModel before each test. Tests then
 * write straight into the model's catalog, navigation and other fields, and read back what the
 * code under test derives from them. The record builders fill in just the values they are given
 * and leave the other fields at their defaults, so a test can tell a missing value from a set one.
 */
#pragma once
// A model on memory stores, no engine behind it, and small builders of the records the inspector
// reads.

#include "app-model/AppModel.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "platform/Clock.h"
#include "records/Equality.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace orvane::testing {

class InspectorModel : public ::testing::Test {
protected:
    void SetUp() override {
        auto store = std::make_unique<connection::ProcessorStore>(defaults, tokens, "http://127.0.0.1:9");
        model = std::make_unique<app::AppModel>(std::move(store), app::AppModel::Services{&clock, defaults});
    }

    static records::Event event(std::string id) {
        records::Event e;
        e.id = std::move(id);
        return e;
    }
    static records::Track track(std::string id, std::optional<std::string> state = std::nullopt) {
        records::Track t;
        t.id = std::move(id);
        t.state = std::move(state);
        return t;
    }
    static records::TimeRef at(double seconds) {
        records::TimeRef time;
        time.mediaPtsS = seconds;
        return time;
    }
    static records::Keyframe keyframe(std::optional<std::string> name, std::optional<double> time) {
        return records::Keyframe{std::move(name), time};
    }
    // Replaces the whole catalog with this one event, and does so before selecting it, so that the
    // selection already has an event to resolve to.
    void show(const records::Event& e, app::Section section = app::Section::events) {
        model->catalog.events.set({e});
        model->navigation.section.set(section);
        model->navigation.selection.set(app::Selection::event(e.id));
    }

    // Declared before the model, which gets its address: members are destroyed in reverse order,
    // so the clock outlives the model.
    platform::ManualClock clock;
    std::shared_ptr<connection::MemoryKeyValueStore> defaults =
        std::make_shared<connection::MemoryKeyValueStore>();
    std::shared_ptr<connection::MemoryTokenStore> tokens = std::make_shared<connection::MemoryTokenStore>();
    std::unique_ptr<app::AppModel> model;
};

} // namespace orvane::testing
