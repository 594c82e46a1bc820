/*
 * Answers who this application is and where its local engine and updates are found, from the
 * bundle's property list and environment variables. Every query goes through one replaceable
 * IdentitySource, held with a cached bundle ID in a mutex-guarded state. The default source is
 * created on first need and parses the property list once. Most queries try a configured value
 * first and fall back to a built-in one, and several build on bundleID() or edition().
 */
#include "local-engine/AppIdentity.h"

#include "connection/ProcessorEndpoint.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QXmlStreamReader>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#ifndef ORVANE_PUBLIC_DOWNLOAD_HOST
// Applies only when the build does not define the host itself; publicUpdateURLString() uses it as
// its fallback.
#define ORVANE_PUBLIC_DOWNLOAD_HOST "orvane.app"
#endif

namespace orvane::local_engine {

namespace {

constexpr int kTestBuildPort = 8876;
constexpr int kBundlePort = 8765;
const char* const kGitHubOrigin = "https://github.com";

// --- Property list ---------------------------------------------------------------------------------

std::optional<InfoValue> readValue(QXmlStreamReader& xml) {
    // Each branch has to consume the whole element, end tag included, because parseInfoPlist()
    // expects the next key right after it.
    const QStringView name = xml.name();
    if (name == u"string") {
        return InfoValue{xml.readElementText().toStdString()};
    }
    if (name == u"true" || name == u"false") {
        // Evaluated before the reader moves on, since the name is only a view into the reader's
        // data.
        const bool value = name == u"true";
        xml.skipCurrentElement();
        return InfoValue{value};
    }
    if (name == u"integer") {
        bool ok = false;
        const qlonglong value = xml.readElementText().trimmed().toLongLong(&ok);
        // A number that cannot be parsed, such as "12x", keeps its key with an unusable value and
        // does not make the whole list fail.
        return ok ? InfoValue{std::int64_t(value)} : InfoValue{InfoValue::Other{}};
    }
    if (name == u"real") {
        bool ok = false;
        const double value = xml.readElementText().trimmed().toDouble(&ok);
        return ok ? InfoValue{value} : InfoValue{InfoValue::Other{}};
    }
    // Arrays, nested dictionaries and other types are skipped with their children, so inner keys
    // do not mix with the top-level ones.
    xml.skipCurrentElement();
    return InfoValue{InfoValue::Other{}};
}

// --- The process's own bundle ------------------------------------------------------------------

std::string defaultInfoPlistPath() {
    std::filesystem::path folder;
    // applicationDirPath() needs an application object; before one exists the folder comes from
    // the process's own link. An executable in Contents/MacOS leads to Contents/Info.plist.
    if (QCoreApplication::instance() != nullptr) {
        folder = QCoreApplication::applicationDirPath().toStdString();
    } else {
        std::error_code error;
        folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    }
    return (folder / ".." / "Info.plist").lexically_normal().string();
}

// --- The current source ----------------------------------------------------------------------------

struct Current {
    // Guards both fields below.
    std::mutex mutex;
    std::shared_ptr<const IdentitySource> source;
    std::optional<std::string> bundleID;
};

Current& current() {
    // Created on first use, so it is ready even for callers that run during static initialisation.
    static Current state;
    return state;
}

// Returns shared ownership, so a caller can finish with its source even if setSource() replaces it
// meanwhile. The default source is built under the lock, and a source set beforehand keeps the
// bundle from being read here.
std::shared_ptr<const IdentitySource> source() {
    Current& state = current();
    std::lock_guard lock(state.mutex);
    if (!state.source) {
        state.source = std::make_shared<BundleIdentitySource>();
    }
    return state.source;
}

std::optional<InfoValue> infoValue(const char* key) {
    const auto info = source()->infoDictionary();
    if (!info) {
        return std::nullopt;
    }
    const auto found = info->find(key);
    return found == info->end() ? std::nullopt : std::optional<InfoValue>(found->second);
}

std::optional<std::string> infoText(const char* key) {
    const auto value = infoValue(key);
    // A value of another type counts as missing, so callers take their fallback.
    return value && value->text() ? std::optional<std::string>(*value->text()) : std::nullopt;
}

// A decimal integer with an optional sign and digits only, or nothing.
std::optional<long long> plainInteger(const std::string& text) {
    // "+8080" gives 8080 and "-5" gives -5, while an empty text, a lone sign or "80 " with its
    // space gives nothing. Callers check the range themselves.
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        // Checked before multiplying: a value of at most 10^12 grows to at most 10^13 + 9, which
        // fits.
        if (value > 1'000'000'000'000LL) {
            return std::nullopt; // far beyond any port; no overflow
        }
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

} // namespace

// Accepts a plist element holding a dict of alternating keys and values. The result is all or
// nothing: a structural error discards the entries already read.
std::optional<InfoDictionary> parseInfoPlist(const QByteArray& text) {
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement() || xml.name() != u"plist") {
        return std::nullopt;
    }
    if (!xml.readNextStartElement() || xml.name() != u"dict") {
        return std::nullopt;
    }
    InfoDictionary info;
    // The loop stops at the end of the dict and also on malformed XML, which is why the error is
    // checked again after it.
    while (xml.readNextStartElement()) {
        if (xml.name() != u"key") {
            return std::nullopt;
        }
        const std::string key = xml.readElementText().toStdString();
        // Fails when the dict ends after a key that has no value.
        if (!xml.readNextStartElement()) {
            return std::nullopt;
        }
        auto value = readValue(xml);
        if (xml.hasError()) {
            return std::nullopt;
        }
        // readValue() returns a value on every path, so the dereference holds. When a key is
        // repeated the last value wins.
        info.insert_or_assign(key, std::move(*value));
    }
    if (xml.hasError()) {
        return std::nullopt;
    }
    return info;
}

BundleIdentitySource::BundleIdentitySource()
    : BundleIdentitySource(defaultInfoPlistPath()) {}

BundleIdentitySource::BundleIdentitySource(std::string infoPlistPath) {
    QFile file(QString::fromStdString(infoPlistPath));
    // A file that cannot be opened or parsed leaves info_ empty, and lookups then report their
    // values as missing.
    if (file.open(QIODevice::ReadOnly)) {
        info_ = parseInfoPlist(file.readAll());
    }
}

std::optional<std::string> BundleIdentitySource::bundleIdentifier() const {
    if (!info_) {
        return std::nullopt;
    }
    const auto found = info_->find("CFBundleIdentifier");
    // An empty identifier, or one that is not text, counts as none.
    if (found == info_->end() || found->second.text() == nullptr || found->second.text()->empty()) {
        return std::nullopt;
    }
    return *found->second.text();
}

std::optional<InfoDictionary> BundleIdentitySource::infoDictionary() const {
    return info_;
}

std::optional<std::string> BundleIdentitySource::environment(const std::string& name) const {
    // qgetenv holds Qt's environment lock, so this is safe beside other threads.
    if (!qEnvironmentVariableIsSet(name.c_str())) {
        return std::nullopt;
    }
    // A variable set to an empty text gives an empty string, unlike an unset one, which gives
    // nothing.
    return qgetenv(name.c_str()).toStdString();
}

// The checks run in a fixed order and the first gap decides. An engine source of "unknown" gives
// engineVersionUnknown even when both commits are equal; the commits are compared only once all
// three values are present.
BuildStampComparison BuildStampComparison::compare(const std::optional<std::string>& engineCommit,
                                                   const std::optional<std::string>& engineSource,
                                                   const std::optional<std::string>& appCommit) {
    if (!engineSource) {
        return engineSourceMissing;
    }
    if (*engineSource == "unknown") {
        return engineVersionUnknown;
    }
    if (!appCommit) {
        return appCommitMissing;
    }
    if (!engineCommit) {
        return engineCommitMissing;
    }
    return *engineCommit == *appCommit ? sameCommit : differentCommit;
}

void AppIdentity::setSource(std::shared_ptr<const IdentitySource> source) {
    Current& state = current();
    std::lock_guard lock(state.mutex);
    state.source = std::move(source);
    // The cached ID came from the previous source, so the next bundleID() has to ask again.
    // Setting a null source makes source() build the default one anew.
    state.bundleID.reset();
}

std::string AppIdentity::bundleID() {
    // Fetched before locking, because source() takes the same non-recursive mutex. The source's
    // bundleIdentifier() then runs with the lock held, so it must not call back into functions
    // that use this state.
    const auto from = source();
    Current& state = current();
    std::lock_guard lock(state.mutex);
    if (!state.bundleID) {
        // The fallback is cached too, so the result cannot show whether an identifier exists;
        // hasBundleIdentifier() asks the source for that.
        state.bundleID = from->bundleIdentifier().value_or(fallbackBundleID);
    }
    return *state.bundleID;
}

bool AppIdentity::isTestBuild() {
    const std::string id = bundleID();
    // The dot limits the match to whole components: with a test ID of "a.b", "a.b.c" matches and
    // "a.bc" does not.
    const std::string prefix = std::string(testBuildBundleID) + ".";
    return id == testBuildBundleID || id.starts_with(prefix);
}

std::string AppIdentity::displayName() {
    return isTestBuild() ? "Orvane Preview" : "Orvane";
}

std::string AppIdentity::edition() {
    const auto value = infoText("QorEdition");
    // Lower-casing lets "Public" match in isPublicEdition(); without an entry the edition is
    // private.
    return value ? QString::fromStdString(*value).toLower().toStdString() : std::string("private");
}

bool AppIdentity::isPublicEdition() {
    const std::string value = edition();
    return value == "public" || value == "free";
}

bool AppIdentity::hasBundleIdentifier() {
    return source()->bundleIdentifier().has_value();
}

int AppIdentity::defaultLocalPort() {
    if (const auto text = source()->environment("ORVANE_LOCAL_PORT")) {
        // Values such as "abc", "0" or "70000" are ignored, and the choice falls through to the
        // build's own port.
        if (const auto port = plainInteger(*text); port && *port >= 1 && *port <= 65535) {
            return static_cast<int>(*port);
        }
    }
    if (isTestBuild()) {
        return kTestBuildPort;
    }
    // Asks the source directly because bundleID() would supply its fallback. A process without an
    // identifier gets the test build's port.
    return source()->bundleIdentifier() ? kBundlePort : kTestBuildPort;
}

std::string AppIdentity::defaultLocalOrigin() {
    // A valid origin here takes precedence over the port setting, and its parsed form is returned,
    // not the raw text. Text that does not parse is ignored in favour of the loopback address with
    // defaultLocalPort().
    if (const auto text = source()->environment("ORVANE_LOCAL_ORIGIN")) {
        const auto parsed = connection::ProcessorEndpoint::parse(*text, true);
        if (parsed.ok()) {
            return parsed.endpoint().origin();
        }
    }
    return "http://127.0.0.1:" + std::to_string(defaultLocalPort());
}

std::string AppIdentity::publicUpdateURLString() {
    if (const auto value = infoText("QorPublicURL")) {
        return *value;
    }
    return std::string("https://") + ORVANE_PUBLIC_DOWNLOAD_HOST + "/orvane/";
}

std::optional<std::string> AppIdentity::privateUpdateRepository() {
    const auto value = infoText("QorPrivateUpdateRepository");
    if (!value) {
        return std::nullopt;
    }
    const QString trimmed = QString::fromStdString(*value).trimmed();
    // A value of spaces alone counts as no repository, so privateReleaseURL() builds no address
    // from it.
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed.toStdString();
}

std::optional<QUrl> AppIdentity::privateReleaseURL() {
    const auto repository = privateUpdateRepository();
    if (!repository) {
        return std::nullopt;
    }
    // A repository of "owner/name" gives the path /owner/name/releases. Strict mode rejects
    // malformed text, where Qt's default mode would try to correct it.
    const QUrl url(QString::fromStdString(std::string(kGitHubOrigin) + "/" + *repository + "/releases"),
                   QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

AppIdentity::ClientBuildStamp AppIdentity::buildStamp() {
    ClientBuildStamp stamp;
    // One copy of the dictionary serves every field, so they all describe the same build. Without
    // it the stamp keeps its defaults.
    const auto info = source()->infoDictionary();
    if (!info) {
        return stamp;
    }
    auto text = [&info](const char* key) -> std::optional<std::string> {
        const auto found = info->find(key);
        if (found == info->end() || found->second.text() == nullptr) {
            return std::nullopt;
        }
        return *found->second.text();
    };
    stamp.version = text("CFBundleShortVersionString");
    stamp.commit = text("QorBuildCommit");
    stamp.buildDate = text("QorBuildDate");
    // The condition tests that a boolean is present, not that it is true, so a stored false is
    // copied as well. A text such as "true" leaves the default.
    if (const auto found = info->find("QorBuildDirty"); found != info->end() && found->second.boolean()) {
        stamp.dirty = *found->second.boolean();
    }
    return stamp;
}

} // namespace orvane::local_engine
