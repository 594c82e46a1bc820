#pragma once
// The three JSON coders of an API client. They add nothing to the record coder but say which key
// rule a reading relies on: typed answers and stream messages convert snake_case keys to field
// names; untyped answers (`RawObject`, lists of it) and the error body keep every key as sent;
// request bodies are written with snake_case keys.

#include "records/Coding.h"

#include <QByteArray>
#include <string>
#include <string_view>

namespace orvane::connection {

class SnakeCaseDecoder {
public:
    template <class T>
    records::DecodeResult<T> decode(std::string_view body) const {
        return records::decode<T>(body);
    }
    template <class T>
    records::DecodeResult<T> decode(const QByteArray& body) const {
        return decode<T>(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    }
};

// For types whose reader keeps keys exactly as sent (`RawObject`, `JSONValue`) and for records
// whose keys are single words, which no key rule changes (the error body).
class RawDecoder {
public:
    template <class T>
    records::DecodeResult<T> decode(std::string_view body) const {
        return records::decode<T>(body);
    }
    template <class T>
    records::DecodeResult<T> decode(const QByteArray& body) const {
        return decode<T>(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    }
};

class SnakeCaseEncoder {
public:
    // The compact JSON of `value`, or the writing failure (a number that is not finite).
    template <class T>
    records::EncodeResult<std::string> encode(const T& value) const {
        return records::encode(value);
    }
};

} // namespace orvane::connection
