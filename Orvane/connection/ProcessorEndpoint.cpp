/*
 * Turns the address a user types for the engine into a scheme, host and port, or into a Problem
 * whose Portuguese message says what to change. Parsing decodes the text, trims it, adds a scheme
 * to a shorthand, splits it with a strict URL reader and then checks the components one after
 * another, so the first rule broken decides the message. Hosts are classified from their text
 * alone: no name is looked up, and "localhost" is the only name that counts as private. That
 * classification picks the default scheme and later decides whether plain http is accepted. The
 * functions share no mutable state.
 */
#include "connection/ProcessorEndpoint.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <vector>

namespace orvane::connection {

namespace {

// The host name used in the examples of the messages.
constexpr std::string_view exampleHost = "processador.local";

// Changes ASCII letters only, whatever the locale; other bytes pass through unchanged.
std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    return out;
}

// --- Unicode scalars of the typed text -----------------------------------------------------------

struct Scalar {
    char32_t value;
    // Offset and length lead from a scalar back to the typed bytes, which lets parsing trim by
    // scalar and still cut the original text.
    std::size_t offset; // byte offset of its first byte
    std::size_t length; // its byte length
};

// Decodes UTF-8 strictly (no overlong forms, no surrogates); nothing for invalid bytes.
std::optional<std::vector<Scalar>> decodeUtf8(std::string_view text) {
    std::vector<Scalar> scalars;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t value = 0;
        // The smallest value that needs this many bytes. C0 AF would decode to 0x2F, below the
        // 0x80 of a two-byte form, and is refused as overlong.
        char32_t minimum = 0;
        if (byte < 0x80) {
            length = 1;
            value = byte;
        } else if ((byte & 0xE0) == 0xC0) {
            length = 2;
            value = byte & 0x1F;
            minimum = 0x80;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3;
            value = byte & 0x0F;
            minimum = 0x800;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4;
            value = byte & 0x07;
            minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        // Checked before the continuation bytes are read, so a sequence cut off by the end of the
        // text never reads past it.
        if (i + length > text.size()) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            // Each continuation byte adds six bits: C3 A9 starts with 3 and gives (3 << 6) | 0x29
            // = 0xE9.
            value = (value << 6) | (next & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return std::nullopt;
        }
        scalars.push_back({value, i, length});
        i += length;
    }
    return scalars;
}

// White space and line breaks: the separators of every kind, tab to carriage return, and NEL.
bool isWhitespaceOrNewline(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The ASCII controls, DEL and the range 0x80 to 0x9F. Tab and the line breaks are in both this set
// and the white space set.
bool isControl(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// --- A strict reader of the generic URL syntax --------------------------------------------------
//
// Only what an engine address can hold is accepted; anything outside the grammar makes the text
// unreadable. Components are returned as written (the host keeps its brackets).

struct UrlParts {
    std::optional<std::string> scheme;
    std::optional<std::string> userInfo;
    std::optional<std::string> host;
    std::optional<std::string> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isUnreserved(char c) {
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelim(char c) {
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// True when every character is unreserved, a sub-delimiter, one of `extra`, or a valid %XX escape.
bool matches(std::string_view text, std::string_view extra) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // An escape needs two characters after the "%", so "%4" at the end of the text is
            // refused before anything past it is read.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) {
                return false;
            }
            i += 2;
            continue;
        }
        if (!isUnreserved(c) && !isSubDelim(c) && extra.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

bool isScheme(std::string_view text) {
    if (text.empty() || !isAlpha(text.front())) {
        return false;
    }
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.'; });
}

// Takes a std::string because inet_pton reads up to a terminating zero, which a string_view does
// not promise.
bool isIPv6Literal(const std::string& text) {
    in6_addr address{};
    return inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

std::optional<UrlParts> splitUrl(std::string_view text) {
    UrlParts parts;
    // The fragment is cut off first because a "?" after "#" belongs to it: "h#a?b" has the
    // fragment "a?b" and no query.
    if (const auto hash = text.find('#'); hash != std::string_view::npos) {
        const auto fragment = text.substr(hash + 1);
        if (!matches(fragment, ":@/?")) {
            return std::nullopt;
        }
        parts.fragment = std::string(fragment);
        text = text.substr(0, hash);
    }
    if (const auto question = text.find('?'); question != std::string_view::npos) {
        const auto query = text.substr(question + 1);
        if (!matches(query, ":@/?")) {
            return std::nullopt;
        }
        parts.query = std::string(query);
        text = text.substr(0, question);
    }

    std::string_view rest = text;
    const auto colon = text.find(':');
    const auto slash = text.find('/');
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash) &&
        isScheme(text.substr(0, colon))) {
        parts.scheme = std::string(text.substr(0, colon));
        rest = text.substr(colon + 1);
    } else if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
        // A reference without a scheme may not hold ":" in its first segment.
        return std::nullopt;
    }

    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        // Query and fragment are already gone, so only a slash can end the authority. Without one,
        // `end` is npos and the authority is all that remains.
        const auto end = rest.find('/');
        std::string_view authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);

        // Splits at the first "@". A second one stays in the authority, where neither the host's
        // characters nor the port's digits allow it, so the text is unreadable.
        if (const auto at = authority.find('@'); at != std::string_view::npos) {
            const auto userInfo = authority.substr(0, at);
            if (!matches(userInfo, ":")) {
                return std::nullopt;
            }
            parts.userInfo = std::string(userInfo);
            authority = authority.substr(at + 1);
        }

        std::string_view portText;
        bool hasPort = false;
        // A bracketed host is handled apart because its own colons must not be taken for the
        // port's. "[::1]:8765" gives the host "[::1]" and the port text "8765".
        if (authority.starts_with('[')) {
            const auto close = authority.find(']');
            if (close == std::string_view::npos ||
                !isIPv6Literal(std::string(authority.substr(1, close - 1)))) {
                return std::nullopt;
            }
            parts.host = std::string(authority.substr(0, close + 1));
            const auto after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after.front() != ':') {
                    return std::nullopt;
                }
                hasPort = true;
                portText = after.substr(1);
            }
        } else {
            // The first colon starts the port, so an IPv6 address needs its brackets: "fe80::1"
            // would give the host "fe80" and the port text ":1", which is not all digits.
            const auto portColon = authority.find(':');
            const auto host = authority.substr(0, portColon);
            if (!matches(host, "")) {
                return std::nullopt;
            }
            parts.host = std::string(host);
            if (portColon != std::string_view::npos) {
                hasPort = true;
                portText = authority.substr(portColon + 1);
            }
        }
        if (hasPort) {
            // Empty port text passes this test too and then names no port. The numeric range is
            // left to `portValue`.
            if (!std::all_of(portText.begin(), portText.end(), isDigit)) {
                return std::nullopt;
            }
            if (!portText.empty()) {
                parts.port = std::string(portText);
            }
        }
    }

    // With scheme and authority removed, the remainder is the path, empty when the address stops
    // at the host or port.
    if (!matches(rest, ":@/")) {
        return std::nullopt;
    }
    parts.path = std::string(rest);
    return parts;
}

// The first non-empty piece of `text` split at `separator`, or `text` itself when there is none.
std::string_view firstPiece(std::string_view text, char separator) {
    // Empty pieces are stepped over: "/a/b" split at "/" gives "a". The result is a view into
    // `text` and lives no longer than it does.
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find(separator, start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end > start) {
            return text.substr(start, end - start);
        }
        start = end + 1;
    }
    return text;
}

// The port's value, or nothing when it lies outside 1 to 65535.
std::optional<std::int64_t> portValue(const std::string& digits) {
    // Leading zeros do not count towards the length, so "0008765" is 8765, while zeros alone give
    // nothing. At most five digits reach std::stoi, so it cannot overflow; 99999 gets that far and
    // fails the range check.
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos || digits.size() - first > 5) {
        return std::nullopt;
    }
    const int value = std::stoi(digits.substr(first));
    if (value < 1 || value > 65535) {
        return std::nullopt;
    }
    return value;
}

} // namespace

// --- Problem -----------------------------------------------------------------------------------

ProcessorEndpoint::Problem::Problem(Kind kind)
    : kind_(kind) {}

// The one kind whose message repeats part of what was typed, so it has to carry the scheme along.
ProcessorEndpoint::Problem ProcessorEndpoint::Problem::unsupportedScheme(std::string scheme) {
    return Problem(Kind::unsupportedScheme, std::move(scheme));
}

std::string ProcessorEndpoint::Problem::message() const {
    switch (kind_) {
    case Kind::unsupportedScheme:
        return "Esquema “" + scheme_ + "” não é aceito. Use http:// ou https://.";
    case Kind::empty:
        return "Informe o endereço do processador (ex.: https://" + std::string(exampleHost) + ":8765).";
    case Kind::malformed:
        return "Endereço inválido. Use apenas esquema, host e porta: https://servidor:8765.";
    case Kind::missingHost:
        return "Endereço sem host. Informe o nome ou o IP do processador.";
    case Kind::userInfoNotAllowed:
        return "Não coloque usuário ou senha no endereço. A autenticação usa o token do perfil.";
    case Kind::pathNotAllowed:
        return "Informe apenas o endereço raiz, sem caminho. O cliente acrescenta /api/v1.";
    case Kind::queryNotAllowed:
        return "Não use parâmetros de consulta no endereço do perfil.";
    case Kind::fragmentNotAllowed:
        return "Não use fragmento (#) no endereço do perfil.";
    case Kind::badPort:
        return "Porta inválida. Use um número entre 1 e 65535.";
    case Kind::ambiguousNumericHost:
        return "Endereço numérico ambíguo. Escreva o IP completo em quatro partes (ex.: 192.168.1.50); "
               "formas "
               "como 134744072, 0x8080808 ou 8.8.8 não são aceitas.";
    case Kind::insecurePublicHost:
        return "http:// só é aceito em IP privado literal (rede local, loopback ou túnel, ex.: 192.168.1.50 "
               "ou "
               "100.x.y.z). Um nome como “" +
               std::string(exampleHost) +
               "” pode apontar para qualquer endereço, então exige https:// ou um túnel privado.";
    case Kind::insecureNotConfirmed:
        return "Endereço em http:// sem criptografia. Marque “Aceitar HTTP nesta rede privada” para "
               "continuar, ou "
               "use https://.";
    }
    // Reached only by a kind that no case above lists. A new kind needs its own case, or the user
    // sees an empty message.
    return {};
}

// --- Parsing -----------------------------------------------------------------------------------

ProcessorEndpoint::ParseResult ProcessorEndpoint::parse(std::string_view typed, bool allowInsecureHTTP) {
    using Kind = Problem::Kind;

    // Decoding comes first because trimming and the character checks work on whole scalars: a
    // no-break space is two bytes in UTF-8 and must be removed as one.
    const auto scalars = decodeUtf8(typed);
    if (!scalars) {
        return Problem(Kind::malformed);
    }

    // 1. Trim; nothing left is an empty address.
    auto first = std::find_if(scalars->begin(), scalars->end(),
                              [](const Scalar& s) { return !isWhitespaceOrNewline(s.value); });
    // True both for an empty text and for one of white space only. Past this point a kept scalar
    // exists, so the search from the end finds one too.
    if (first == scalars->end()) {
        return Problem(Kind::empty);
    }
    auto last = std::find_if(scalars->rbegin(), scalars->rend(),
                             [](const Scalar& s) { return !isWhitespaceOrNewline(s.value); });
    const std::string_view trimmed = typed.substr(first->offset, last->offset + last->length - first->offset);

    // 2. No white space or control character inside.
    if (std::any_of(first, last.base(),
                    [](const Scalar& s) { return isWhitespaceOrNewline(s.value) || isControl(s.value); })) {
        return Problem(Kind::malformed);
    }

    // 3. A default scheme for a shorthand.
    std::string text(trimmed);
    // Looks for "://" rather than ":" because the colon of "servidor:8765" introduces a port; read
    // as a URL unchanged, it would make "servidor" the scheme.
    if (text.find("://") == std::string::npos) {
        if (text.starts_with("//")) {
            return Problem(Kind::malformed);
        }
        const std::string_view guess = firstPiece(firstPiece(text, '/'), ':');
        text = (isPrivateHost(guess) ? "http://" : "https://") + text;
    }

    // 4. Read the components.
    const auto parts = splitUrl(text);
    if (!parts) {
        return Problem(Kind::malformed);
    }

    // 5. Scheme.
    if (!parts->scheme || parts->scheme->empty()) {
        return Problem(Kind::malformed);
    }
    // Lower-cased so that "HTTPS" is accepted and `origin` can compare the stored scheme directly.
    const std::string scheme = lowered(*parts->scheme);
    if (scheme != "http" && scheme != "https") {
        return Problem::unsupportedScheme(scheme);
    }

    // 6 to 9. Nothing but scheme, host and port.
    if (parts->userInfo) {
        return Problem(Kind::userInfoNotAllowed);
    }
    // A lone "/" is accepted and dropped, since the endpoint keeps no path.
    if (!parts->path.empty() && parts->path != "/") {
        return Problem(Kind::pathNotAllowed);
    }
    if (parts->query) {
        return Problem(Kind::queryNotAllowed);
    }
    if (parts->fragment) {
        return Problem(Kind::fragmentNotAllowed);
    }

    // 10 to 12. Host.
    if (!parts->host || parts->host->empty()) {
        return Problem(Kind::missingHost);
    }
    // The checks below need lower case: the hexadecimal test looks for "0x", and the list of
    // allowed characters has no capitals.
    std::string host = lowered(*parts->host);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        // The endpoint stores an IPv6 host bare, the form inet_pton takes; `origin` puts the
        // brackets back.
        host = host.substr(1, host.size() - 2);
    }
    // Must come before the plausibility check, which tests characters only and would let
    // "134744072" through as a name.
    if (isAmbiguousNumericHost(host)) {
        return Problem(Kind::ambiguousNumericHost);
    }
    if (!isPlausibleHost(host)) {
        return Problem(Kind::malformed);
    }

    // 13. Port; a bare ":" at the end names none.
    std::optional<std::int64_t> port;
    if (parts->port) {
        port = portValue(*parts->port);
        if (!port) {
            return Problem(Kind::badPort);
        }
    }
    if (trimmed.ends_with(':')) {
        port.reset();
    }

    ProcessorEndpoint endpoint{scheme, host, port};

    // 14 and 15. Transport.
    if (scheme == "https") {
        // Over https any host that passed the checks is accepted, public or private, and
        // `allowInsecureHTTP` is not consulted.
        return endpoint;
    }
    // Comes before the confirmation is looked at, so `allowInsecureHTTP` cannot open http to a
    // public address or to a name other than "localhost".
    if (!isPrivateHost(host)) {
        return Problem(Kind::insecurePublicHost);
    }
    // Loopback traffic stays on the machine, so it needs no confirmation.
    if (isLoopbackHost(host) || allowInsecureHTTP) {
        return endpoint;
    }
    return Problem(Kind::insecureNotConfirmed);
}

std::string ProcessorEndpoint::origin() const {
    std::string text = scheme + "://";
    // Parsing accepts a colon in a host only as part of an IPv6 address, so a colon is enough to
    // tell that brackets are needed.
    text += host.find(':') != std::string::npos ? "[" + host + "]" : host;
    const std::int64_t defaultPort = scheme == "https" ? 443 : 80;
    if (port && *port != defaultPort) {
        text += ":" + std::to_string(*port);
    }
    return text;
}

// --- Host classification -----------------------------------------------------------------------

std::optional<std::array<std::uint8_t, 4>> ProcessorEndpoint::ipv4Bytes(const std::string& host) {
    in_addr address{};
    // inet_pton takes only the full form of four decimal parts, so "8.8.8" and "134744072" give
    // nothing here.
    if (inet_pton(AF_INET, host.c_str(), &address) != 1) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &address, bytes.size());
    return bytes;
}

// As `ipv4Bytes`, with sixteen bytes in network order. The host must come without brackets.
std::optional<std::array<std::uint8_t, 16>> ProcessorEndpoint::ipv6Bytes(const std::string& host) {
    in6_addr address{};
    if (inet_pton(AF_INET6, host.c_str(), &address) != 1) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), &address, bytes.size());
    return bytes;
}

namespace {
constexpr std::array<std::uint8_t, 16> ipv6Loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
}

bool ProcessorEndpoint::isLoopbackHost(std::string_view text) {
    const std::string host = lowered(text);
    if (host == "localhost") {
        return true;
    }
    if (const auto v4 = ipv4Bytes(host)) {
        return (*v4)[0] == 127;
    }
    if (const auto v6 = ipv6Bytes(host)) {
        return *v6 == ipv6Loopback;
    }
    return false;
}

// Decides from the literal address whether plain http may be considered. A public address, or any
// name but "localhost", gives false.
bool ProcessorEndpoint::isPrivateHost(std::string_view text) {
    const std::string host = lowered(text);
    if (host == "localhost") {
        return true;
    }
    if (const auto v4 = ipv4Bytes(host)) {
        const auto a = (*v4)[0];
        const auto b = (*v4)[1];
        return a == 10 || (a == 100 && b >= 64 && b <= 127) || a == 127 || (a == 169 && b == 254) ||
               (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
    }
    if (const auto v6 = ipv6Bytes(host)) {
        const auto a = (*v6)[0];
        const auto b = (*v6)[1];
        // Besides loopback, these are the unique local block fc00::/7 (first byte fc or fd) and
        // link-local fe80::/10, whose ten fixed bits let the second byte run from 80 to bf.
        return *v6 == ipv6Loopback || a == 0xfc || a == 0xfd || (a == 0xfe && b >= 0x80 && b <= 0xbf);
    }
    return false;
}

bool ProcessorEndpoint::isAmbiguousNumericHost(const std::string& host) {
    // An IPv6 address or a complete IPv4 address has one reading only. The IPv4 test must come
    // first, since its four parts are all digits and would match below.
    if (host.find(':') != std::string::npos || ipv4Bytes(host)) {
        return false;
    }
    std::vector<std::string_view> pieces;
    std::string_view rest = host;
    while (true) {
        const auto dot = rest.find('.');
        // Without a further dot, `dot` is npos and the last piece is all that remains, so the list
        // holds at least one piece.
        pieces.push_back(rest.substr(0, dot));
        if (dot == std::string_view::npos) {
            break;
        }
        rest = rest.substr(dot + 1);
    }
    // One hexadecimal-looking piece is enough, wherever it stands: "0x8080808" and "10.0x1.2" both
    // match.
    if (std::any_of(pieces.begin(), pieces.end(), [](std::string_view p) { return p.starts_with("0x"); })) {
        return true;
    }
    return std::all_of(pieces.begin(), pieces.end(), [](std::string_view p) {
        return !p.empty() && std::all_of(p.begin(), p.end(), isDigit);
    });
}

// Narrower than the URL reader, which also lets escapes and characters such as "!" into a host. An
// empty host would pass, so the caller has to rule it out first.
bool ProcessorEndpoint::isPlausibleHost(const std::string& host) {
    if (host.find(':') != std::string::npos) {
        return ipv6Bytes(host).has_value();
    }
    constexpr std::string_view allowed = "abcdefghijklmnopqrstuvwxyz0123456789-._";
    if (host.find_first_not_of(allowed) != std::string::npos) {
        return false;
    }
    // No label may be empty, so a leading, trailing or doubled dot is refused, including the final
    // dot of a fully qualified name.
    return !host.starts_with('.') && !host.ends_with('.') && host.find("..") == std::string::npos;
}

} // namespace orvane::connection
