#pragma once
// Helpers for the tests of engine records: a document written back from a record must be the
// document the record was read from, which shows that every key of the fixture names a field.

#include "records/Coding.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <utility>

namespace orvane::records::testing {

// A record with its `id` set and every other field absent.
template <class T>
T withID(std::string id) {
    T record{};
    record.id = std::move(id);
    return record;
}

// Reads `text` as T, writes the record back and expects the same JSON document (key order aside).
// Returns the record for further checks.
template <class T>
T expectRoundTrip(std::string_view text) {
    auto read = decode<T>(text);
    EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error().what());
    if (!read.ok())
        return T{};
    auto written = encodeValue(*read);
    EXPECT_TRUE(written.ok());
    if (written.ok()) {
        EXPECT_EQ(*written, boost::json::parse(text))
            << "written back: " << boost::json::serialize(*written) << "\nread from:    " << text;
    }
    return std::move(read).value();
}

// Expects `text` not to read as T, with the failure at `path`.
template <class T>
void expectFailure(std::string_view text, DecodeError::Kind kind, std::string_view path) {
    auto read = decode<T>(text);
    ASSERT_FALSE(read.ok()) << text;
    EXPECT_EQ(read.error().kind, kind) << text << ": " << read.error().what();
    EXPECT_EQ(read.error().path, path) << text << ": " << read.error().what();
}

} // namespace orvane::records::testing
