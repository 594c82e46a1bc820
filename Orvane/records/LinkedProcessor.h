#pragma once
// Other servers linked into this engine with the read keys they issued, reached through this
// engine as a gateway. Only read from the engine: never compared, hashed or sent.

#include <boost/describe/class.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

struct LinkedProcessor {
    using Wrapper = void;

    std::string id;
    std::string name;
    std::string url;
    std::string processorId;
    std::optional<std::string> processorName;
    std::vector<std::string> scopes;
    std::optional<std::string> createdAt;
    std::optional<std::string> verifiedAt;
    std::optional<bool> readOnly;
};
BOOST_DESCRIBE_STRUCT(LinkedProcessor, (),
                      (id, name, url, processorId, processorName, scopes, createdAt, verifiedAt, readOnly))

// The list of linked servers.
struct LinkedProcessors {
    using Wrapper = void;

    std::vector<LinkedProcessor> items;
};
BOOST_DESCRIBE_STRUCT(LinkedProcessors, (), (items))

} // namespace orvane::records
