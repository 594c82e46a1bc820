#pragma once
// Fixtures of the update tests: an identity with the edition, version and repository a test asks
// for, and a scratch folder with a fake `gh`, a project copy for the updater and a private
// temporary folder, all put together into the service's settings.

#include "local-engine/AppIdentity.h"
#include "local-engine/LauncherFixtures.h"
#include "local-engine/UpdateService.h"
#include "platform/Clock.h"

#include <QTemporaryDir>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace orvane::testing {

class UpdateIdentity final : public local_engine::IdentitySource {
public:
    std::optional<std::string> id = "app.orvane.desktop";
    local_engine::InfoDictionary info;

    std::optional<std::string> bundleIdentifier() const override { return id; }
    std::optional<local_engine::InfoDictionary> infoDictionary() const override { return info; }
    std::optional<std::string> environment(const std::string&) const override { return std::nullopt; }
};

struct IdentityChoice {
    std::string edition = "private";
    std::optional<std::string> version = "1.9.9";
    std::optional<std::string> commit = "4f2c9e1";
    std::optional<std::string> repository = "orvane/orvane-releases";
    std::optional<std::string> bundleID = "app.orvane.desktop";
    std::optional<std::string> publicURL;
};

inline void useIdentity(const IdentityChoice& choice) {
    auto source = std::make_shared<UpdateIdentity>();
    source->id = choice.bundleID;
    source->info["QorEdition"] = local_engine::InfoValue{choice.edition};
    if (choice.version) {
        source->info["CFBundleShortVersionString"] = local_engine::InfoValue{*choice.version};
    }
    if (choice.commit) {
        source->info["QorBuildCommit"] = local_engine::InfoValue{*choice.commit};
    }
    if (choice.repository) {
        source->info["QorPrivateUpdateRepository"] = local_engine::InfoValue{*choice.repository};
    }
    if (choice.publicURL) {
        source->info["QorPublicURL"] = local_engine::InfoValue{*choice.publicURL};
    }
    local_engine::AppIdentity::setSource(std::move(source));
}

// A scratch folder with the programs and folders of one service.
class UpdateScratch {
public:
    UpdateScratch() {
        std::filesystem::create_directories(temporary());
        std::filesystem::permissions(temporary(), std::filesystem::perms::owner_all);
        std::filesystem::create_directories(project());
    }

    std::filesystem::path root() const { return std::filesystem::path(dir_.path().toStdString()); }
    std::filesystem::path gh() const { return root() / "bin" / "gh"; }
    std::filesystem::path project() const { return root() / "project"; }
    std::filesystem::path updater() const {
        return project() / local_engine::UpdateService::updaterRelativePath;
    }
    std::filesystem::path log() const { return project() / local_engine::UpdateService::logFileName; }
    std::filesystem::path temporary() const { return root() / "tmp"; }
    std::filesystem::path file(const std::string& name) const { return root() / name; }

    // A fake tool: records its arguments (one a line), its environment and the file its standard error (like
    // its output) goes to file, then runs `body`.
    void writeGh(const std::string& body) const {
        const std::string r = root().string();
        writeScript(gh(), "#!/bin/sh\n"
                          "printf '%s\\n' \"$@\" > '" +
                              r + "/gh.args'\n" + "env > '" + r + "/gh.env'\n" +
                              "readlink /proc/$$/fd/2 > '" + r + "/gh.output'\n" +
                              "stat -L -c %a /proc/$$/fd/2 > '" + r + "/gh.mode'\n" + body);
    }

    // A fake tool that prints `output` and exits with `status`.
    void writeGhAnswer(const std::string& output, int status = 0) const {
        writeFile(file("answer"), output);
        writeGh("cat '" + file("answer").string() + "'\nexit " + std::to_string(status) + "\n");
    }

    static void writeFile(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    local_engine::UpdateService::Settings settings() {
        local_engine::UpdateService::Settings settings;
        settings.toolCandidates = {root() / "missing" / "gh", gh()};
        settings.projectFolder = project();
        settings.temporaryFolder = temporary();
        settings.clock = &clock;
        return settings;
    }

    static std::string releaseJSON(const std::string& tag, const std::string& name = "Orvane") {
        return "{\"tagName\":\"" + tag + "\",\"name\":\"" + name +
               "\",\"publishedAt\":\"2026-11-02T10:00:00Z\",\"isDraft\":false}\n";
    }

    platform::ManualClock clock;

private:
    QTemporaryDir dir_;
};

} // namespace orvane::testing
