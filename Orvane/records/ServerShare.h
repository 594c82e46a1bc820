#pragma once
// The read keys this engine issued to other installations. Only read from the engine: these
// records are never compared, hashed or sent.

#include <boost/describe/class.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

struct ServerShare {
    using Wrapper = void;

    std::string id;
    std::string name;
    std::vector<std::string> scopes;
    std::optional<std::string> createdAt;
    std::optional<bool> readOnly;
    // The key itself; only the answer that created it carries it.
    std::optional<std::string> token;
};
BOOST_DESCRIBE_STRUCT(ServerShare, (), (id, name, scopes, createdAt, readOnly, token))

// The list of issued keys.
struct ServerShares {
    using Wrapper = void;

    std::vector<ServerShare> items;
};
BOOST_DESCRIBE_STRUCT(ServerShares, (), (items))

} // namespace orvane::records
