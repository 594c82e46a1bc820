#pragma once
// How the client shows a camera address: every part that may hold a secret (the password of the
// user part, the query, the fragment) as the mask "•••••". The engine masks a password itself, but a
// camera's token often travels in the query, so whatever the engine sent is masked again before it
// reaches the screen.

#include "records/Declarations.h"

#include <QString>
#include <string>
#include <string_view>

namespace orvane::app::camera_address {

// Five bullets: every hidden part of an address.
inline constexpr std::string_view mask = "\u2022\u2022\u2022\u2022\u2022";

// The address trimmed, with the password of its user part (the whole user part when it has no
// password) and everything after its first "?" or "#" shown as the mask; unchanged otherwise.
QString masked(const QString& address);
std::string masked(std::string_view address);

// Where the source reads from, as the client shows it: `Source::locationText`, with a camera's
// address masked. A file path and a device name are shown as they are.
std::string shownLocation(const records::Source& source);

} // namespace orvane::app::camera_address
