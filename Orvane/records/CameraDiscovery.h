#pragma once
// The answer of an engine's search for cameras on its own network. Nothing found is opened by the
// application; a candidate only helps fill in an address that must still pass a connection test.

#include <boost/describe/class.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

struct DiscoveryCandidate {
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> host;
    std::optional<std::vector<std::string>> serviceUrls;
    std::optional<std::string> hardware;
    std::optional<bool> requiresCredentials;
    std::optional<std::string> streamUrl;
    std::optional<bool> addressMismatch;
    std::optional<std::string> message;
};
BOOST_DESCRIBE_STRUCT(DiscoveryCandidate, (),
                      (id, name, host, serviceUrls, hardware, requiresCredentials, streamUrl, addressMismatch,
                       message))

struct DiscoveryResult {
    std::optional<std::string> processorId;
    std::optional<std::string> status; // "ok" when the search ran
    std::optional<std::string> code;
    std::optional<std::string> message;
    std::optional<std::string> host;
    std::optional<std::vector<DiscoveryCandidate>> candidates; // absent reads as an empty list
    std::optional<bool> truncated;
    std::optional<std::string> checkedAt;
};
BOOST_DESCRIBE_STRUCT(DiscoveryResult, (),
                      (processorId, status, code, message, host, candidates, truncated, checkedAt))

// The candidate's name: `name` when present and not empty, else `host` when present (even empty),
// else `id`.
std::string candidateDisplayName(const DiscoveryCandidate& candidate);

} // namespace orvane::records
