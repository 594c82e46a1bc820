#pragma once
// Request bodies built by hand from a key-value map: one compact JSON object whose keys go out as
// the caller wrote them (no snake_case conversion), texts as strings, numbers as numbers, truth
// values as true or false, nested maps as objects.

#include <QByteArray>
#include <boost/json/object.hpp>

namespace orvane::connection {

// The compact JSON of `body`. Throws `records::EncodeError` (nothing is sent) when a number in it
// is not finite, which JSON cannot carry.
QByteArray jsonBody(const boost::json::object& body);

} // namespace orvane::connection
