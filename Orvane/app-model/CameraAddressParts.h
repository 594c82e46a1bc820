#pragma once
// The parts of a typed camera address that the wizard's rules read and rewrite: where its user
// part is, whether an authority is a plain host, and the blank trimming that every rule uses.
//
// Typed addresses are not always valid URLs (a password may hold "/", "?", "#" or "@"), so these
// work on the text itself and never fail.

#include <QString>
#include <optional>

namespace orvane::app::camera_address {

// Leading and trailing blanks (the Unicode space separators and the tab) removed; line breaks stay.
QString trimmed(const QString& text);

// A plain host with an optional port, or a bracketed address with an optional port.
bool looksLikeHost(const QString& text);

// The user part of an address: from the start of its authority up to, not including, the "@"
// that ends it.
struct UserInfoSpan {
    qsizetype begin = 0;
    qsizetype end = 0;
};
std::optional<UserInfoSpan> userInfoSpan(const QString& text);

} // namespace orvane::app::camera_address
