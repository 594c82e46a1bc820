/*
 * Moves the preferences record between memory and a key-value store, one text value per field.
 * Loading fetches each key through `stored`, decodes it with `booleanValue` or `integerValue`, and
 * keeps the member's initial value when the key is absent. Saving encodes the fields and writes
 * them one after another. The overloads without a store build one over the standard user defaults
 * and hand it to the overload that does the work.
 */
#include "app-model/ClientPrefs.h"

#include "connection/KeyValueStore.h"
#include "connection/UserDefaultsStore.h"

#include <limits>
#include <memory>
#include <optional>

namespace orvane::app {

namespace {

using connection::KeyValueStore;

// Booleans and integers are stored as their text ("true", "false", "15"); the project folder as
// its UTF-8 bytes.
QByteArray encodeBoolean(bool value) {
    return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
}
QByteArray encodeInteger(std::int64_t value) {
    return QByteArray::number(static_cast<qlonglong>(value));
}

// Absence is kept apart from emptiness: a key holding zero bytes gives an empty string, which then
// reads as false or 0 and not as the fallback.
std::optional<std::string> stored(KeyValueStore& defaults, const char* key) {
    const auto data = defaults.readData(key);
    if (!data) {
        return std::nullopt;
    }
    return data->toStdString();
}

// The fallback covers a missing key alone. Unknown text still counts as stored, so "maybe" reads
// as false even where the default is true.
bool readBoolean(KeyValueStore& defaults, const char* key, bool fallback) {
    const auto value = stored(defaults, key);
    return value ? ClientPrefs::booleanValue(*value) : fallback;
}

std::int64_t readInteger(KeyValueStore& defaults, const char* key, std::int64_t fallback) {
    const auto value = stored(defaults, key);
    return value ? ClientPrefs::integerValue(*value) : fallback;
}

// A fixed list does not depend on the C locale and, unlike std::isspace, takes negative char
// values without undefined behaviour.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::unique_ptr<KeyValueStore> standardClientDefaults() {
    return std::make_unique<connection::UserDefaultsStore>(connection::UserDefaultsStore::standardDefaults());
}

} // namespace

// After blanks, one sign and leading zeros, a single character decides and the rest is ignored: "
// -007" stops at '7' and is true, "0x1" stops at 'x' and is false.
bool ClientPrefs::booleanValue(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    while (i < text.size() && text[i] == '0') {
        ++i;
    }
    // Empty or blank text, a lone sign and "000" all end here.
    if (i == text.size()) {
        return false;
    }
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::int64_t ClientPrefs::integerValue(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tested before multiplying, because signed overflow is undefined. With 922337203685477580
        // read so far, a 7 still fits and gives the maximum, while an 8 saturates; for negative
        // text that same step returns the minimum, which is the exact value.
        if (value > (most - digit) / 10) {
            return negative ? std::numeric_limits<std::int64_t>::min() : most;
        }
        value = value * 10 + digit;
    }
    // `value` is at most the maximum here, so negating it cannot overflow.
    return negative ? -value : value;
}

ClientPrefs ClientPrefs::load(KeyValueStore& defaults) {
    ClientPrefs prefs;
    prefs.repoRoot = stored(defaults, Keys::repoRoot).value_or(std::string());
    // Each field is passed as its own fallback, so the defaults stand in one place, the member
    // initialisers.
    prefs.showSidebar = readBoolean(defaults, Keys::showSidebar, prefs.showSidebar);
    prefs.menuBarEnabled = readBoolean(defaults, Keys::menuBarEnabled, prefs.menuBarEnabled);
    prefs.notificationsOn = readBoolean(defaults, Keys::notificationsOn, prefs.notificationsOn);
    prefs.soundOn = readBoolean(defaults, Keys::soundOn, prefs.soundOn);
    prefs.showTrails = readBoolean(defaults, Keys::showTrails, prefs.showTrails);
    prefs.showContours = readBoolean(defaults, Keys::showContours, prefs.showContours);
    prefs.showRegions = readBoolean(defaults, Keys::showRegions, prefs.showRegions);
    prefs.showStars = readBoolean(defaults, Keys::showStars, prefs.showStars);
    prefs.showRawCandidates = readBoolean(defaults, Keys::showRawCandidates, prefs.showRawCandidates);
    prefs.previewFPS = readInteger(defaults, Keys::previewFPS, prefs.previewFPS);
    prefs.previewMaxWidth = readInteger(defaults, Keys::previewMaxWidth, prefs.previewMaxWidth);
    prefs.showEventMarker = readBoolean(defaults, Keys::showEventMarker, prefs.showEventMarker);
    prefs.showEventTrail = readBoolean(defaults, Keys::showEventTrail, prefs.showEventTrail);
    prefs.showEventFullPath = readBoolean(defaults, Keys::showEventFullPath, prefs.showEventFullPath);
    return prefs;
}

ClientPrefs ClientPrefs::load() {
    // The temporary store lives until the end of this full expression, so it outlasts the call
    // that uses it.
    return load(*standardClientDefaults());
}

// Fields still at their default are written too; once stored, they no longer follow a changed
// initialiser.
std::error_code ClientPrefs::save(KeyValueStore& defaults) const {
    std::error_code first;
    const auto write = [&](const char* key, const QByteArray& value) {
        const std::error_code failed = defaults.writeData(key, value);
        if (failed && !first) {
            first = failed;
        }
    };
    write(Keys::repoRoot, QByteArray::fromStdString(repoRoot));
    write(Keys::showSidebar, encodeBoolean(showSidebar));
    write(Keys::menuBarEnabled, encodeBoolean(menuBarEnabled));
    write(Keys::soundOn, encodeBoolean(soundOn));
    write(Keys::notificationsOn, encodeBoolean(notificationsOn));
    write(Keys::showTrails, encodeBoolean(showTrails));
    write(Keys::showContours, encodeBoolean(showContours));
    write(Keys::showRegions, encodeBoolean(showRegions));
    write(Keys::showStars, encodeBoolean(showStars));
    write(Keys::showRawCandidates, encodeBoolean(showRawCandidates));
    write(Keys::previewFPS, encodeInteger(previewFPS));
    write(Keys::previewMaxWidth, encodeInteger(previewMaxWidth));
    write(Keys::showEventMarker, encodeBoolean(showEventMarker));
    write(Keys::showEventTrail, encodeBoolean(showEventTrail));
    write(Keys::showEventFullPath, encodeBoolean(showEventFullPath));
    return first;
}

std::error_code ClientPrefs::save() const {
    return save(*standardClientDefaults());
}

} // namespace orvane::app
