#pragma once
// How serious a notice is: information, a warning or an error. Levels are ordered (info < warning <
// error), equal and hashed by their number (0, 1, 2), and each one decides how long its toast stays.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orvane::notices {

class NoticeLevel {
public:
    enum class Case : int { info = 0, warning = 1, error = 2 };

    static const NoticeLevel info;
    static const NoticeLevel warning;
    static const NoticeLevel error;

    constexpr NoticeLevel(Case value)
        : value_(value) {}

    // 0, 1 or 2; any other number makes no level.
    static std::optional<NoticeLevel> fromRawValue(std::int64_t raw);
    // The level of an engine alert: exactly "error" or "warning"; anything else (another letter case,
    // another word, an empty text, no text) is information.
    static NoticeLevel fromWire(const std::optional<std::string>& wire);

    constexpr Case value() const { return value_; }
    constexpr int rawValue() const { return static_cast<int>(value_); }

    // Seconds a toast of this level stays on screen: 6 for information, 12 for a warning; an error's
    // toast stays until it is closed.
    std::optional<double> toastTTL() const;

    friend constexpr bool operator==(NoticeLevel, NoticeLevel) = default;
    friend constexpr auto operator<=>(NoticeLevel a, NoticeLevel b) { return a.rawValue() <=> b.rawValue(); }

private:
    Case value_;
};

inline constexpr NoticeLevel NoticeLevel::info{NoticeLevel::Case::info};
inline constexpr NoticeLevel NoticeLevel::warning{NoticeLevel::Case::warning};
inline constexpr NoticeLevel NoticeLevel::error{NoticeLevel::Case::error};

} // namespace orvane::notices

template <>
struct std::hash<orvane::notices::NoticeLevel> {
    std::size_t operator()(orvane::notices::NoticeLevel level) const noexcept {
        return std::hash<int>{}(level.rawValue());
    }
};
