#pragma once
// Who the application is and how it was distributed: its bundle identifier, its edition, the port
// and origin of the engine on this machine, where updates come from, and its own build stamp.
//
// Everything comes from the application bundle (its Info.plist, Contents/Info.plist beside the
// executable's folder) or from the environment variables "ORVANE_LOCAL_PORT" and
// "ORVANE_LOCAL_ORIGIN"; nothing is written anywhere. Every member is read again on every access,
// except the bundle identifier, which is computed once. All members may be read from any thread.
//
// Tests hand in their own `IdentitySource` through `setSource`.

#include <QByteArray>
#include <QUrl>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace orvane::local_engine {

// One value of the Info dictionary. Only texts, Booleans and numbers are told apart; every other
// property-list value (dates, data, arrays, dictionaries) is `Other`.
struct InfoValue {
    struct Other {
        bool operator==(const Other&) const = default;
    };
    std::variant<std::string, bool, std::int64_t, double, Other> value;

    const std::string* text() const { return std::get_if<std::string>(&value); }
    const bool* boolean() const { return std::get_if<bool>(&value); }
    bool operator==(const InfoValue&) const = default;
};

using InfoDictionary = std::map<std::string, InfoValue>;

// Reads the top-level dictionary of an XML property list; nothing when the text is not one.
std::optional<InfoDictionary> parseInfoPlist(const QByteArray& xml);

// Where the identity is read from.
class IdentitySource {
public:
    virtual ~IdentitySource() = default;
    // The bundle's identifier, or nothing when it has none.
    virtual std::optional<std::string> bundleIdentifier() const = 0;
    // The bundle's Info dictionary, or nothing when it has none.
    virtual std::optional<InfoDictionary> infoDictionary() const = 0;
    // The value of an environment variable, or nothing when it is not set.
    virtual std::optional<std::string> environment(const std::string& name) const = 0;
};

// The application bundle this process runs from, and the process environment.
class BundleIdentitySource final : public IdentitySource {
public:
    // The Info.plist of the bundle around the running executable (its folder's ../Info.plist).
    BundleIdentitySource();
    explicit BundleIdentitySource(std::string infoPlistPath);

    std::optional<std::string> bundleIdentifier() const override;
    std::optional<InfoDictionary> infoDictionary() const override;
    std::optional<std::string> environment(const std::string& name) const override;

private:
    // The file is read once, as the bundle's Info dictionary is.
    std::optional<InfoDictionary> info_;
};

// How the application's build compares with the engine's.
class BuildStampComparison {
public:
    enum Value {
        sameCommit,
        differentCommit,
        engineVersionUnknown, // the engine says it does not know its own version
        appCommitMissing,
        engineCommitMissing,
        engineSourceMissing,
    };
    constexpr BuildStampComparison(Value value)
        : value_(value) {}
    constexpr operator Value() const { return value_; }

    // The engine's build commit and build source (from its health answer) against the
    // application's own commit.
    static BuildStampComparison compare(const std::optional<std::string>& engineCommit,
                                        const std::optional<std::string>& engineSource,
                                        const std::optional<std::string>& appCommit);

private:
    Value value_;
};

class AppIdentity {
public:
    AppIdentity() = delete;

    struct ClientBuildStamp {
        std::optional<std::string> version;   // "CFBundleShortVersionString"
        std::optional<std::string> commit;    // "QorBuildCommit"
        std::optional<std::string> buildDate; // "QorBuildDate"
        std::optional<bool> dirty;            // "QorBuildDirty"
        bool operator==(const ClientBuildStamp&) const = default;
    };

    static constexpr const char* fallbackBundleID = "local.orvane.dev";
    static constexpr const char* testBuildBundleID = "local.orvane.preview.remote";

    // Replaces the identity source (tests); nothing restores the bundle's own source.
    static void setSource(std::shared_ptr<const IdentitySource> source);

    // The bundle's identifier; "local.orvane.dev" when it has none. Computed once per source.
    static std::string bundleID();
    // Whether the bundle has an identifier of its own (`bundleID` is not the fallback).
    static bool hasBundleIdentifier();
    // The test build never starts an engine and never installs updates.
    static bool isTestBuild();
    // The application's name as the desktop shows it: "Orvane Preview" for the test build, else
    // "Orvane".
    static std::string displayName();
    // "QorEdition" lower-cased when it is text (not trimmed); otherwise "private".
    static std::string edition();
    // "public" or "free": the engine ships inside the application. Every edition test uses this.
    static bool isPublicEdition();
    // The TCP port of the engine on this machine.
    static int defaultLocalPort();
    // The origin of the engine on this machine.
    static std::string defaultLocalOrigin();
    // "QorPublicURL" unchanged when it is text; otherwise the public download page.
    static std::string publicUpdateURLString();
    // "QorPrivateUpdateRepository" trimmed; nothing when missing, not text or empty.
    static std::optional<std::string> privateUpdateRepository();
    // The private repository's releases page; nothing without a repository or a valid address.
    static std::optional<QUrl> privateReleaseURL();
    static ClientBuildStamp buildStamp();
};

} // namespace orvane::local_engine
