/*
 * Decides from method and path alone whether a request is allowed, and refuses whatever it does
 * not recognise. The path of a GET is percent-decoded until it stops changing, checked for
 * characters it may not hold, cut at its slashes and matched against fixed shapes by its pieces
 * and their count. The order matters: the matching sees only decoded text, so an encoded slash
 * separates pieces just as a plain one does.
 */
#include "connection/GatewayRequestPolicy.h"

#include "connection/TextBytes.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace orvane::connection {

namespace {

constexpr int maxDecodings = 4;

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// One round of percent-decoding; nothing when a "%" lacks two hex digits or the result is not UTF-8.
std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 refuses it, while
        // "%41" gives 4 * 16 + 1 = 65, an "A".
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Checked on the whole result, since the bytes of one character may come from several escapes.
    if (!isValidUtf8(out)) {
        return std::nullopt;
    }
    return out;
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

bool GatewayRequestPolicy::allows(std::string_view method, std::string_view path) {
    std::string upper(method);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper != "GET") {
        return false;
    }

    std::string current(path);
    // "%252e" becomes "%2e", then ".", which comes back unchanged and ends the loop. A path still
    // encoded after the last round keeps a "%" and is refused below.
    for (int round = 0; round < maxDecodings; ++round) {
        std::optional<std::string> decoded = percentDecode(current);
        if (!decoded) {
            return false;
        }
        if (*decoded == current) {
            break;
        }
        current = std::move(*decoded);
    }
    if (current.find_first_of("\\%?#:") != std::string::npos) {
        return false;
    }

    // These are views into `current`, which must not change from here on. Empty pieces are
    // dropped, so "/events//7/" gives "events" and "7".
    std::vector<std::string_view> pieces;
    std::string_view rest(current);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
        if (slash == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(slash + 1);
    }
    if (std::any_of(pieces.begin(), pieces.end(), [](std::string_view p) { return p == "." || p == ".."; })) {
        return false;
    }
    if (pieces.empty()) {
        return false;
    }
    if (pieces.size() == 1) {
        return contains(singleSegmentPaths, pieces[0]);
    }

    const std::string_view first = pieces[0];
    const std::size_t count = pieces.size();
    if (first == "sources") {
        return count == 2 || (count == 3 && pieces[2] == "scenes");
    }
    if (first == "events") {
        // The second piece may be any text; "events/7/keyframes/3.jpg" passes as four pieces.
        return count == 2 || (count == 3 && contains(eventSubpaths, pieces[2])) ||
               (count == 4 && pieces[2] == "keyframes" && endsWith(pieces[3], ".jpg"));
    }
    if (first == "scenes") {
        return count == 2 || (count == 3 && contains(sceneSubpaths, pieces[2]));
    }
    return false;
}

} // namespace orvane::connection
