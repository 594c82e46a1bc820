#pragma once
// The settings fixture with what the processors tab and the sharing screens need besides: scripted
// answers to the confirmation questions, a clipboard that records, the engine's own identity, and
// read keys and linked servers stored in the engine with any id.

#include "SettingsFixture.h"
#include "app-model/ModelDialogs.h"
#include "settings/TextClipboard.h"

#include <QJsonArray>
#include <deque>

namespace orvane::settings::testing {

// Answers the model's questions from a script (the default: the alert's last button, "Cancelar").
class ScriptedDialogs final : public app::ModelDialogs {
public:
    std::deque<int> answers;
    std::vector<app::AlertRequest> asked;

    int runAlert(const app::AlertRequest& alert) override {
        asked.push_back(alert);
        if (answers.empty()) {
            return static_cast<int>(alert.buttons.size()) - 1;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<std::string> chooseFolder(const app::FolderRequest&) override { return std::nullopt; }
};

class RecordingClipboard final : public TextClipboard {
public:
    std::vector<QString> copied;
    void copyPlainText(const QString& text) override { copied.push_back(text); }
};

class ProcessorsFixture : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // Read while the engine still answers without a token.
        engineID_ = engineObject("/processor").value("id").toString().toStdString();
        ASSERT_FALSE(engineID_.empty());
    }

    void linkWith(const std::function<void(connection::ProcessorStore&)>& prepare = {}) {
        link(prepare);
        model->started = true;
        model->dialogs = dialogs;
    }

    const std::string& engineID() const { return engineID_; }

    void requireToken(const QString& token) const { control("token", QJsonObject{{"token", token}}); }

    // Read keys and linked servers stored in the engine as given.
    void seedSharing(const QJsonArray& shares, const QJsonArray& peers = {}) const {
        control("sharing", QJsonObject{{"shares", shares}, {"peers", peers}});
    }

    // The raw request paths the engine received (percent-escapes kept), with their methods.
    std::vector<std::string> rawPaths() const {
        std::vector<std::string> out;
        for (const app::testing::LoggedRequest& request : requests()) {
            out.push_back(request.method + " " + request.path);
        }
        return out;
    }

    std::optional<std::string> storedToken(const std::string& profileID) const {
        const std::optional<connection::ProcessorProfile> profile = model->store->profile(profileID);
        return profile ? model->store->token(*profile) : std::nullopt;
    }

    // Waits until `condition` holds, letting the event loop run.
    static void waitFor(const std::function<bool()>& condition, const char* what) {
        ASSERT_TRUE(orvane::testing::waitUntil(condition)) << what;
    }

    std::string engineID_;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
};

} // namespace orvane::settings::testing
