#pragma once
// The one place where times, media positions, numbers and ages become text, in Brazilian
// Portuguese.
//
// The pt_BR forms are built in, so nothing here depends on the machine's locale. Clock times and
// dates are shown in the machine's current time zone (the TZ setting), as the operator expects;
// everything else is independent of the machine.
//
// Engine timestamps travel as ISO-8601 texts and stay texts in the records; they become dates only
// through `date`.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::records::Formatters {

using Date = std::chrono::system_clock::time_point;

// The locale whose forms are built in here.
inline constexpr std::string_view ptBR = "pt_BR";

// An ISO-8601 internet date-time ("2024-05-01T12:00:00Z", "2024-05-01T12:00:00.250Z",
// "2024-05-01T09:00:00-03:00") as a date. Nothing for an absent or empty text, for "unknown" and
// for anything else that is not a full date, time and time zone.
std::optional<Date> date(std::optional<std::string_view> text);

// The date and time of an ISO-8601 text in the short pt_BR form ("01/05/2024, 09:00:00"), or
// "Desconhecido".
std::string utc(std::optional<std::string_view> text);

// The same as "dd/MM HH:mm:ss" ("01/05 09:00:00"), or "Desconhecido".
std::string utcShort(std::optional<std::string_view> text);

// A media position as hours, minutes, seconds and truncated tenths ("01:02:05,4"); "—" for an
// absent, negative or non-finite value.
std::string mediaTime(std::optional<double> seconds);

// A media position as hours, minutes and seconds ("00:00:59"); "—" as for `mediaTime`.
std::string mediaTimeShort(std::optional<double> seconds);

// A number with a decimal comma, no grouping and at most `digits` fraction digits: integral values
// below 10^12 as plain integers, others rounded half to even, trailing zeros dropped. "—" for a
// value that is not finite (not a number or infinite): no reading is known.
std::string number(double value, int digits);

// `number` followed by its unit as written (" s", " px", "%"); "—" alone, without the unit, for an
// absent or non-finite value.
std::string measure(std::optional<double> value, int digits, std::string_view unit);

// A 24-hour clock time ("09:00:00").
std::string clock(Date date);

// How long ago, from elapsed seconds ("há 59 s", "há 1 min", "há 1,5 h"); "—" for an absent or
// non-finite value.
std::string age(std::optional<double> seconds);

} // namespace orvane::records::Formatters
