#pragma once
// A validated engine address: scheme, host and optional port, with its canonical origin text. Made
// from what the operator typed by `parse`, which either gives an endpoint or exactly one `Problem`
// whose Portuguese message says what to correct. Compares and hashes over its three fields (the hash
// in connection/ProfileHashes.cpp).
//
// The host classification here (loopback, private network) is what every transport decision of the
// application relies on. It is decided from the literal text alone; no name is ever resolved.

#include <array>
#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orvane::connection {

struct ProcessorEndpoint {
    // "http" or "https", lower case.
    std::string scheme;
    // Lower case: a name, an IPv4 dotted quad, or an IPv6 literal without its brackets.
    std::string host;
    // 1 to 65535 when the address wrote one (a default port is kept as typed); absent otherwise.
    std::optional<std::int64_t> port;

    class Problem;
    class ParseResult;

    // Reads a typed address. Plain HTTP is accepted without consent on a loopback host, with
    // `allowInsecureHTTP` on a private literal address, and never on a name or a public address.
    static ParseResult parse(std::string_view text, bool allowInsecureHTTP);

    // Scheme, "://", host (bracketed when it holds ":"), and ":" with the port when it differs
    // from the scheme's default (443 for https, 80 otherwise).
    std::string origin() const;

    // "localhost", 127.0.0.0/8 and ::1. Lower-cases its argument; takes a bare host.
    static bool isLoopbackHost(std::string_view host);
    // "localhost" and the private, loopback, link-local and tunnel ranges of IPv4 and IPv6 literals.
    // Lower-cases its argument; takes a bare host. No other name counts.
    static bool isPrivateHost(std::string_view host);

    friend bool operator==(const ProcessorEndpoint&, const ProcessorEndpoint&) = default;

private:
    static bool isAmbiguousNumericHost(const std::string& host);
    static bool isPlausibleHost(const std::string& host);
    static std::optional<std::array<std::uint8_t, 4>> ipv4Bytes(const std::string& host);
    static std::optional<std::array<std::uint8_t, 16>> ipv6Bytes(const std::string& host);
};

// JSON form: {"scheme", "host", "port"}, the port left out when absent.
BOOST_DESCRIBE_STRUCT(ProcessorEndpoint, (), (scheme, host, port))

// Why an address was refused.
class ProcessorEndpoint::Problem {
public:
    enum class Kind {
        unsupportedScheme,
        empty,
        malformed,
        missingHost,
        userInfoNotAllowed,
        pathNotAllowed,
        queryNotAllowed,
        fragmentNotAllowed,
        badPort,
        ambiguousNumericHost,
        insecurePublicHost,
        insecureNotConfirmed,
    };

    // Every kind but `unsupportedScheme`, which carries its scheme and is made by the function below.
    explicit Problem(Kind kind);
    static Problem unsupportedScheme(std::string scheme);

    Kind kind() const { return kind_; }
    // The refused scheme, lower case; empty for every other kind.
    const std::string& scheme() const { return scheme_; }

    // The text shown to the operator.
    std::string message() const;

    friend bool operator==(const Problem&, const Problem&) = default;

private:
    Problem(Kind kind, std::string scheme)
        : kind_(kind)
        , scheme_(std::move(scheme)) {}
    Kind kind_;
    std::string scheme_;
};

// Either an endpoint or the problem that refused the address.
class ProcessorEndpoint::ParseResult {
public:
    ParseResult(ProcessorEndpoint endpoint)
        : value_(std::move(endpoint)) {}
    ParseResult(Problem problem)
        : value_(std::move(problem)) {}

    bool ok() const { return std::holds_alternative<ProcessorEndpoint>(value_); }
    explicit operator bool() const { return ok(); }

    // Only when `ok()`.
    const ProcessorEndpoint& endpoint() const { return std::get<ProcessorEndpoint>(value_); }
    const ProcessorEndpoint* operator->() const { return &endpoint(); }
    // Only when not `ok()`.
    const Problem& problem() const { return std::get<Problem>(value_); }

    // The endpoint, or nothing when the address was refused.
    std::optional<ProcessorEndpoint> value() const {
        return ok() ? std::optional<ProcessorEndpoint>(endpoint()) : std::nullopt;
    }

private:
    std::variant<ProcessorEndpoint, Problem> value_;
};

} // namespace orvane::connection
