#pragma once
// A model linked to the stand-in engine for the memory screens: connected, with the engine's demo
// sources, the engine's memory on scene "scn_norte_2", and the tools the tests share (the engine's
// request log, scripted answers to the model's questions, screenshots).

#include "app-model/ModelDialogs.h"
#include "records/Equality.h"
#include "records/Source.h"
#include "support/EngineModelFixture.h"

#include <deque>
#include <functional>
#include <utility>

namespace orvane::testing {

// Answers the model's alerts from a list, and records what was asked.
class ScriptedDialogs final : public app::ModelDialogs {
public:
    std::deque<int> answers;
    std::vector<app::AlertRequest> asked;
    // Runs while the next question is open, once.
    std::function<void()> meanwhile;

    int runAlert(const app::AlertRequest& alert) override {
        asked.push_back(alert);
        if (meanwhile) {
            std::exchange(meanwhile, {})();
        }
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected alert: " << alert.message;
            return -1;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<std::string> chooseFolder(const app::FolderRequest&) override { return std::nullopt; }
};

class MemoryFixture : public EngineModelFixture {
protected:
    MemoryFixture() { dialogs = questions; }

    void SetUp() override {
        EngineModelFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        model->station.sources.set({source("src_norte", "Norte"), source("src_quintal", "Quintal")});
        setMemoryScene("scn_norte_2");
        clearRequests();
    }

    static records::Source source(std::string id, std::string label) {
        records::Source s;
        s.id = std::move(id);
        s.label = std::move(label);
        return s;
    }

    void setMemoryScene(std::optional<std::string> sceneID) {
        records::EngineState state = model->link.state.peek().value_or(records::EngineState{});
        state.activeSourceId = "src_norte";
        state.memory = records::MemoryStatus{};
        state.memory->sceneId = std::move(sceneID);
        model->link.state.set(state);
    }

    void makeReadOnly() {
        records::ProcessorIdentity identity;
        identity.access = records::ProcessorAccess{};
        identity.access->readOnly = true;
        model->link.processor.set(identity);
    }

    // The requests of `method` on `path` (under /api/v1) the engine received, as JSON bodies.
    static std::vector<QJsonObject> received(const QString& method, const QString& path) {
        return EngineModelFixture::received(method, QStringLiteral("/api/v1") + path);
    }
    // Every request the engine received that changes something.
    static int writes() {
        int count = 0;
        for (const QJsonObject& request : requests()) {
            count += request["method"].toString() != "GET";
        }
        return count;
    }
    static QJsonObject object(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

    std::shared_ptr<ScriptedDialogs> questions = std::make_shared<ScriptedDialogs>();
};

} // namespace orvane::testing
