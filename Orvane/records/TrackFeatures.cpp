#include "records/TrackFeatures.h"

#include <array>
#include <string_view>

namespace orvane::records {

namespace {

// Length of the UTF-8 white-space character at the start of `text`, 0 when there is none.
std::size_t leadingSpaceLength(std::string_view text) {
    if (text.empty())
        return 0;
    const auto c = static_cast<unsigned char>(text[0]);
    if (c == ' ' || (c >= '\t' && c <= '\r'))
        return 1;
    // The non-ASCII spaces: U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F,
    // U+205F and U+3000.
    static constexpr std::array<std::string_view, 19> spaces{
        "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
        "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
        "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
        "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    for (auto space : spaces)
        if (text.starts_with(space))
            return space.size();
    return 0;
}

std::size_t trailingSpaceLength(std::string_view text) {
    // Every white-space character is at most 3 bytes long; try the longest first so that a
    // multi-byte space is never cut in the middle.
    for (std::size_t n = 3; n >= 1; --n) {
        if (text.size() >= n && leadingSpaceLength(text.substr(text.size() - n)) == n)
            return n;
    }
    return 0;
}

std::string_view trimmed(std::string_view text) {
    while (auto n = leadingSpaceLength(text))
        text.remove_prefix(n);
    while (auto n = trailingSpaceLength(text))
        text.remove_suffix(n);
    return text;
}

bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size())
        return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerPrefix[i])
            return false;
    }
    return true;
}

} // namespace

std::optional<std::string> measuredAppearance(const TrackFeatures& features) {
    if (!features.appearanceLabel)
        return std::nullopt;
    const auto text = trimmed(*features.appearanceLabel);
    if (text.empty() || text == "forma indisponível")
        return std::nullopt;
    return std::string(text);
}

std::optional<AppearanceBadge> appearanceBadge(const TrackFeatures& features) {
    const auto text = measuredAppearance(features);
    if (!text)
        return std::nullopt;
    // The three beginnings are plain ASCII, so folding ASCII capitals is all the lower-casing
    // that can make a difference to the comparison.
    if (startsWithIgnoringAsciiCase(*text, "silhueta escura"))
        return AppearanceBadge::darkSilhouette;
    if (startsWithIgnoringAsciiCase(*text, "ponto claro"))
        return AppearanceBadge::brightPoint;
    if (startsWithIgnoringAsciiCase(*text, "contraste misto"))
        return AppearanceBadge::mixedContrast;
    return std::nullopt;
}

} // namespace orvane::records
