#pragma once
// The answer of POST "/providers/confirmation": the value that the following PUT "/providers"
// carries in its "X-ORVX-Confirmation" header. Read, never written.

#include <boost/describe/class.hpp>
#include <string>

namespace orvane::connection {

struct Confirmation {
    std::string confirmation;
    using Wrapper = void;
};
BOOST_DESCRIBE_STRUCT(Confirmation, (), (confirmation))

} // namespace orvane::connection
