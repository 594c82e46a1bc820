/*
 * Turns timestamps, media positions, numbers and ages into text for the operator. Timestamp texts
 * pass through `date` and its strict parser, then `localParts` splits them in the local time zone
 * and `printed` lays them out. Media positions go through `wholeSeconds`, which drops unusable
 * values before the integer conversion. `measure` and the hours of `age` build on `number`, where
 * rounding and the decimal comma are settled. Input that cannot be shown becomes a fixed
 * placeholder, not an error.
 */
#include "records/Formatters.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace orvane::records::Formatters {

namespace {

constexpr const char* unknownDate = "Desconhecido";
constexpr const char* noValue = "—";

// Reads exactly `count` digits at `pos`.
bool readDigits(std::string_view text, std::size_t& pos, std::size_t count, int& out) {
    // Checked before the loop so that no digit is read past the end. `pos` and `out` change only
    // on success.
    if (pos + count > text.size()) {
        return false;
    }
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    pos += count;
    out = value;
    return true;
}

// Steps forward only on a match, so callers can also use it to probe for optional marks such as
// '.' and 'Z'.
bool expect(std::string_view text, std::size_t& pos, char c) {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// The internet date-time form: full date with dashes, "T", time with colons, optional fractional
// seconds, and "Z" or a numeric offset with a colon.
std::optional<Date> parseInternetDateTime(std::string_view text) {
    using namespace std::chrono;
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Each step starts where the one before stopped, and the chain ends at the first failure.
    // Fields need their full width: "2024-5-1" is refused.
    if (!readDigits(text, pos, 4, year) || !expect(text, pos, '-') || !readDigits(text, pos, 2, month) ||
        !expect(text, pos, '-') || !readDigits(text, pos, 2, day) || !expect(text, pos, 'T') ||
        !readDigits(text, pos, 2, hour) || !expect(text, pos, ':') || !readDigits(text, pos, 2, minute) ||
        !expect(text, pos, ':') || !readDigits(text, pos, 2, second)) {
        return std::nullopt;
    }
    const year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                             std::chrono::day{static_cast<unsigned>(day)}};
    // `ok` refuses days the month lacks, such as 30 February. Digits carry no sign, so the time
    // needs upper bounds only; a leap second written as 60 is refused.
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    nanoseconds fraction{0};
    if (expect(text, pos, '.')) {
        const std::size_t start = pos;
        // Nanoseconds that one unit of the current digit is worth: ".25" adds 200,000,000 and
        // 50,000,000. After nine digits the scale is 0, so further digits are read but add
        // nothing.
        std::int64_t scale = 100'000'000;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            fraction += nanoseconds{(text[pos] - '0') * scale};
            scale /= 10;
            ++pos;
        }
        if (pos == start) {
            return std::nullopt;
        }
    }
    seconds offset{0};
    if (expect(text, pos, 'Z')) {
        // UTC
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const bool west = text[pos] == '-';
        ++pos;
        int offsetHours = 0, offsetMinutes = 0;
        if (!readDigits(text, pos, 2, offsetHours) || !expect(text, pos, ':') ||
            !readDigits(text, pos, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59) {
            return std::nullopt;
        }
        offset = hours{offsetHours} + minutes{offsetMinutes};
        if (west) {
            offset = -offset;
        }
    } else {
        return std::nullopt;
    }
    // Text left over after the zone makes the whole timestamp invalid.
    if (pos != text.size()) {
        return std::nullopt;
    }
    // The offset is subtracted to reach UTC: 09:00 at -03:00 has an offset of minus three hours
    // and becomes 12:00.
    const sys_seconds whole = sys_days{ymd} + hours{hour} + minutes{minute} + seconds{second} - offset;
    // A date is held in nanoseconds since 1970, which reach about 292 years either way.
    constexpr std::int64_t reach = 9'000'000'000;
    // Tested while still in whole seconds, because the conversion below to the finer unit could
    // overflow.
    if (whole.time_since_epoch().count() > reach || whole.time_since_epoch().count() < -reach) {
        return std::nullopt;
    }
    return time_point_cast<Date::duration>(whole) + duration_cast<Date::duration>(fraction);
}

std::tm localParts(Date date) {
    // Rounds down, not towards zero, so half a second before 1970 falls in second -1 and not in
    // second 0.
    const std::time_t seconds = std::chrono::floor<std::chrono::seconds>(date.time_since_epoch()).count();
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return parts;
}

template <class... A>
std::string printed(const char* format, A... args) {
    // Formats must yield at most 63 characters: `snprintf` returns the full length wanted even
    // when it cuts the text, and that length is used to build the string.
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Adds one unit in the last place of a decimal digit string; returns false when it overflows
// (all nines).
bool incrementDigits(std::string& digits) {
    // Carries from the right: "199" becomes "200". "999" becomes "000" and returns false, leaving
    // the leading 1 to the caller. An empty string also returns false, which passes the carry on
    // when no fraction digits are kept.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return true;
        }
        *it = '0';
    }
    return false;
}

} // namespace

std::optional<Date> date(std::optional<std::string_view> text) {
    if (!text || text->empty() || *text == "unknown") {
        return std::nullopt;
    }
    // Both the form with fractional seconds and the one without are accepted.
    return parseInternetDateTime(*text);
}

std::string utc(std::optional<std::string_view> text) {
    const std::optional<Date> parsed = date(text);
    if (!parsed) {
        return unknownDate;
    }
    const std::tm t = localParts(*parsed);
    // `tm_mon` counts from 0 and `tm_year` from 1900, hence the additions.
    return printed("%02d/%02d/%d, %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour,
                   t.tm_min, t.tm_sec);
}

std::string utcShort(std::optional<std::string_view> text) {
    const std::optional<Date> parsed = date(text);
    if (!parsed) {
        return unknownDate;
    }
    const std::tm t = localParts(*parsed);
    return printed("%02d/%02d %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_hour, t.tm_min, t.tm_sec);
}

namespace {
// Whole seconds of a media position, or nothing when it has no text. Positions of 2^63 seconds or
// more are no real clip position and get none either.
std::optional<std::int64_t> wholeSeconds(std::optional<double> seconds) {
    // Must come before the cast: converting a double outside the range of the integer is
    // undefined, and 2^63 is the first one too large.
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0 || *seconds >= 0x1p63) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*seconds);
}
} // namespace

std::string mediaTime(std::optional<double> seconds) {
    const std::optional<std::int64_t> s = wholeSeconds(seconds);
    if (!s) {
        return noValue;
    }
    // The remainder is below 1, so this gives 0 to 9, cut and not rounded. For 3725.48 the whole
    // part is 3725 and the remainder 0.48, giving "01:02:05,4".
    const int tenths = static_cast<int>((*seconds - static_cast<double>(*s)) * 10);
    return printed("%02lld:%02lld:%02lld,%d", static_cast<long long>(*s / 3600),
                   static_cast<long long>(*s % 3600 / 60), static_cast<long long>(*s % 60), tenths);
}

std::string mediaTimeShort(std::optional<double> seconds) {
    const std::optional<std::int64_t> s = wholeSeconds(seconds);
    if (!s) {
        return noValue;
    }
    return printed("%02lld:%02lld:%02lld", static_cast<long long>(*s / 3600),
                   static_cast<long long>(*s % 3600 / 60), static_cast<long long>(*s % 60));
}

std::string number(double value, int digits) {
    if (!std::isfinite(value)) {
        return noValue;
    }
    // The bound keeps the cast in range. Larger integral values take the decimal route below and
    // come out without a fraction.
    if (value == std::round(value) && std::fabs(value) < 1e12) {
        return std::to_string(static_cast<long long>(value));
    }
    const std::size_t maxDigits = digits > 0 ? static_cast<std::size_t>(digits) : 0;

    // The shortest decimal that reads back as the value, rounded half to even at `digits` places:
    // 2.25 gives 2,2 and 2.35 gives 2,4.
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    std::string whole(text.substr(0, point));
    std::string fraction(point == std::string_view::npos ? std::string_view{} : text.substr(point + 1));

    if (fraction.size() > maxDigits) {
        const char first = fraction[maxDigits];
        const bool beyondHalf = fraction.find_first_not_of('0', maxDigits + 1) != std::string::npos;
        const char lastKept = maxDigits > 0 ? fraction[maxDigits - 1] : whole.back();
        // Only a 5 followed by nothing but zeros is a tie, and then an odd last digit rounds up.
        // With one place, 2.251 is past the half and gives 2,3.
        const bool roundUp = first > '5' || (first == '5' && (beyondHalf || (lastKept - '0') % 2 == 1));
        fraction.resize(maxDigits);
        // The carry moves from fraction to whole part, and a new leading 1 is added only if both
        // overflow. 9.96 at one place: "9" turns to "0", whole "9" turns to "0", the 1 makes "10",
        // and the zero fraction is dropped below.
        if (roundUp && !incrementDigits(fraction) && !incrementDigits(whole)) {
            whole.insert(whole.begin(), '1');
        }
    }
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    std::string out = negative ? "-" : "";
    out += whole;
    if (!fraction.empty()) {
        out += ',';
        out += fraction;
    }
    return out;
}

std::string measure(std::optional<double> value, int digits, std::string_view unit) {
    // `number` would return the dash too, but the unit would then be appended to it.
    if (!value || !std::isfinite(*value)) {
        return noValue;
    }
    std::string text = number(*value, digits);
    text += unit;
    return text;
}

std::string clock(Date date) {
    const std::tm t = localParts(date);
    return printed("%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
}

std::string age(std::optional<double> seconds) {
    if (!seconds || !std::isfinite(*seconds)) {
        return noValue;
    }
    const double value = *seconds;
    // Negative ages end here too.
    if (value < 1) {
        return "há menos de 1 s";
    }
    if (value < 60) {
        // Units are cut, not rounded: 59.9 reads 59 s and 119 reads 1 min.
        return "há " + std::to_string(static_cast<long long>(value)) + " s";
    }
    if (value < 3600) {
        return "há " + std::to_string(static_cast<long long>(value / 60)) + " min";
    }
    return "há " + number(value / 3600, 1) + " h";
}

} // namespace orvane::records::Formatters
