#pragma once
// A model whose engine on this computer is a test server on a free port: the identity (edition,
// test build, local port) comes from a source made for the test, the local profile points at that
// port, the idle inhibitor counts and the dialogs answer from a script. The launchers' programs and
// bundle are put back afterwards.

#include "app-model/AppModel.h"
#include "app-model/ModelDialogs.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "local-engine/AppIdentity.h"
#include "local-engine/EngineLauncher.h"
#include "local-engine/FakeIdleInhibitor.h"
#include "platform/Async.h"
#include "platform/Clock.h"
#include "support/ClosedPort.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

namespace orvane::app::testing {

class TestIdentity final : public local_engine::IdentitySource {
public:
    std::string bundle = "app.orvane.desktop";
    std::string edition = "private";
    int port = 8765;

    std::optional<std::string> bundleIdentifier() const override { return bundle; }
    std::optional<local_engine::InfoDictionary> infoDictionary() const override {
        return local_engine::InfoDictionary{{"QorEdition", local_engine::InfoValue{edition}}};
    }
    std::optional<std::string> environment(const std::string& name) const override {
        return name == "ORVANE_LOCAL_PORT" ? std::optional<std::string>(std::to_string(port)) : std::nullopt;
    }
};

// Answers each alert with the next scripted button (running the scripted action first, as if the
// operator did something elsewhere while the question was open) and each folder panel with the
// next scripted folder.
class ScriptedDialogs final : public ModelDialogs {
public:
    struct Answer {
        int button = 1;
        std::function<void()> meanwhile;
    };
    std::vector<Answer> alertAnswers;
    std::vector<std::optional<std::string>> folderAnswers;
    std::vector<AlertRequest> alerts;
    std::vector<FolderRequest> folderRequests;

    int runAlert(const AlertRequest& alert) override {
        alerts.push_back(alert);
        if (alertAnswers.empty()) {
            return -1;
        }
        Answer answer = alertAnswers.front();
        alertAnswers.erase(alertAnswers.begin());
        if (answer.meanwhile) {
            answer.meanwhile();
        }
        return answer.button;
    }
    std::optional<std::string> chooseFolder(const FolderRequest& request) override {
        folderRequests.push_back(request);
        if (folderAnswers.empty()) {
            return std::nullopt;
        }
        std::optional<std::string> folder = folderAnswers.front();
        folderAnswers.erase(folderAnswers.begin());
        return folder;
    }
};

inline void writeExecutable(const std::filesystem::path& path, const std::string& body) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

class LocalEngineFixture : public ::testing::Test {
protected:
    using Kind = LaunchPhase::Kind;

    QTemporaryDir dir;
    // Outlives the model: a request still in flight when the model goes ends with it.
    platform::ManualClock clock;
    std::shared_ptr<connection::MemoryKeyValueStore> defaults =
        std::make_shared<connection::MemoryKeyValueStore>();
    std::shared_ptr<connection::MemoryTokenStore> tokens = std::make_shared<connection::MemoryTokenStore>();
    std::shared_ptr<orvane::testing::FakeIdleInhibitor> inhibitor =
        std::make_shared<orvane::testing::FakeIdleInhibitor>();
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<TestIdentity> identity = std::make_shared<TestIdentity>();
    orvane::testing::ScriptedHttpServer server;
    std::unique_ptr<AppModel> model;
    local_engine::EngineLauncher::Tools savedTools = local_engine::EngineLauncher::tools();
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");

    // The local engine's port: the scripted server's unless a test starts something else there.
    int port = 0;

    void SetUp() override {
        port = server.start();
        identity->port = port;
        local_engine::AppIdentity::setSource(identity);
        qputenv("XDG_DATA_HOME", (dir.path() + "/share").toUtf8());
        local_engine::EngineLauncher::Tools tools = savedTools;
        tools.systemctl = (root() / "no-systemctl").string();
        local_engine::EngineLauncher::setTools(tools);
    }

    void TearDown() override {
        // The model's tasks that were waiting (a pause, a health request) end on later turns of the
        // event loop, when they see the model gone; the last of them lets go of its client. Waiting
        // for that keeps their frames from outliving the test.
        std::weak_ptr<connection::APIClient> client;
        if (model) {
            client = model->link.api.peek();
        }
        model.reset();
        EXPECT_TRUE(orvane::testing::waitUntil([&] { return client.expired(); }))
            << "a task of the destroyed model still holds its client";
        QCoreApplication::processEvents();
        local_engine::EngineLauncher::setTools(savedTools);
        local_engine::EngineLauncher::setBundlePath(std::nullopt);
        local_engine::AppIdentity::setSource(std::make_shared<TestIdentity>());
        qputenv("XDG_DATA_HOME", savedDataHome);
    }

    std::filesystem::path root() const { return std::filesystem::path(dir.path().toStdString()); }
    std::string localOrigin() const { return "http://127.0.0.1:" + std::to_string(port); }

    AppModel& build(const std::function<void(connection::ProcessorStore&)>& prepare = {}) {
        auto store = std::make_unique<connection::ProcessorStore>(defaults, tokens, localOrigin());
        if (prepare) {
            prepare(*store);
        }
        AppModel::Services services;
        services.clock = &clock;
        services.defaults = defaults;
        services.idleInhibitor = inhibitor;
        services.dialogs = dialogs;
        model = std::make_unique<AppModel>(std::move(store), services);
        return *model;
    }

    static connection::ProcessorProfile remote(const std::string& id, const std::string& origin) {
        connection::ProcessorProfile profile;
        profile.id = id;
        profile.name = "Servidor " + id;
        profile.kind = connection::ProcessorKind::remote;
        profile.origin = origin;
        profile.allowsInsecureHTTP = true;
        return profile;
    }

    // A project folder whose script runs `body`.
    std::string project(const std::string& body) {
        const std::filesystem::path folder = root() / "proj";
        writeExecutable(folder / "scripts/run_engine.sh", body);
        return folder.string();
    }

    void choosePreferredProject(const std::string& folder) {
        model->settings.prefs.mutate([&](ClientPrefs& prefs) { prefs.repoRoot = folder; });
    }

    // Moves the manual clock in steps of one second, letting network answers arrive in between,
    // until `done` holds or `seconds` have passed.
    bool advanceUntil(const std::function<bool()>& done, int seconds) {
        for (int i = 0; i < seconds && !done(); ++i) {
            // The launcher's process runs in real time beside the test clock: a moment of it per second.
            orvane::testing::spinFor(std::chrono::milliseconds(10));
            clock.advance(std::chrono::seconds(1));
            orvane::testing::waitUntil(done, std::chrono::milliseconds(10));
        }
        return done();
    }

    int requestsTo(const QByteArray& path) const {
        int count = 0;
        for (const orvane::testing::RecordedRequest& request : server.requests()) {
            count += request.path == path ? 1 : 0;
        }
        return count;
    }

    void runToEnd(QCoro::Task<void> task) {
        bool done = false;
        platform::detach([](QCoro::Task<void> inner, bool& flag) -> QCoro::Task<void> {
            co_await std::move(inner);
            flag = true;
        }(std::move(task), done));
        ASSERT_TRUE(orvane::testing::waitUntil([&] { return done; }, std::chrono::seconds(10)));
    }
};

} // namespace orvane::app::testing
