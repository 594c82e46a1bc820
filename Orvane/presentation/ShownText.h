#pragma once
// How much of a text a view lays out. Laying a text out costs time in its length, and a text from an
// engine may be of any length: a view first cuts it to what it can show at most, then fits that.

#include <QString>
#include <string>
#include <string_view>

namespace orvane::presentation::ShownText {

// The most characters one line of any view shows: no visible character is narrower than a device
// pixel, and no view is this wide.
inline constexpr qsizetype lineCharacters = 1024;
// The most characters a tooltip shows of a text.
inline constexpr qsizetype tooltipCharacters = 4 * lineCharacters;
// The most characters of a notice (its toast and its line in the history) and of a desktop
// notification's title or body: each shows a few lines at most.
inline constexpr qsizetype noticeCharacters = lineCharacters;

// `text` cut after `characters` characters, never inside a surrogate pair, and ending in "…" when it
// was cut; the text itself when it is no longer.
QString bounded(const QString& text, qsizetype characters);
// The same of UTF-8 `text`, reading no more of it than the cut needs.
std::string boundedUtf8(std::string_view text, qsizetype characters);

} // namespace orvane::presentation::ShownText
