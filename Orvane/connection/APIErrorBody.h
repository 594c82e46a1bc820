#pragma once
// The engine's error body: {"error": {"code", "message", "details"}}, every part optional. A "code" or
// "message" that is not a string makes the whole body unreadable, which then counts as no error body.

#include "records/JSONValue.h"

#include <boost/describe/class.hpp>
#include <optional>
#include <string>

namespace orvane::connection {

struct APIErrorBody {
    struct Inner {
        std::optional<std::string> code;
        std::optional<std::string> message;
        std::optional<records::JSONValue> details;
        using Wrapper = void;
    };
    std::optional<Inner> error;
    using Wrapper = void;
};
BOOST_DESCRIBE_STRUCT(APIErrorBody::Inner, (), (code, message, details))
BOOST_DESCRIBE_STRUCT(APIErrorBody, (), (error))

} // namespace orvane::connection
