// Checks that hold for every record described in Orvane/records/, found by scanning the headers,
// so that a record added later is covered without a test of its own.

#include "RecordVisitor.h"

#include <gtest/gtest.h>

using orvane::records::convertFromSnakeCase;
using orvane::records::convertToSnakeCase;
using orvane::records::fieldNameOf;

namespace {
const std::vector<RecordReport>& allRecords() {
    static const std::vector<RecordReport> reports = [] {
        RecordVisitor visitor;
        forEachDescribedRecord(visitor);
        return visitor.reports;
    }();
    return reports;
}
} // namespace

TEST(AllRecords, EveryFieldNameSurvivesTheKeyRoundTrip) {
    for (const RecordReport& record : allRecords()) {
        for (const std::string& member : record.memberNames) {
            const std::string_view field = fieldNameOf(member);
            EXPECT_EQ(convertFromSnakeCase(convertToSnakeCase(field)), field)
                << record.record << "::" << member << " is written as " << convertToSnakeCase(field);
        }
    }
}

TEST(AllRecords, EveryMemberIsDescribed) {
    // A member left out of BOOST_DESCRIBE_STRUCT would be silently skipped by reading, writing,
    // equality and hashing.
    for (const RecordReport& record : allRecords()) {
        EXPECT_EQ(record.describedMembers, record.aggregateMembers)
            << record.record << " has members missing from its BOOST_DESCRIBE_STRUCT";
    }
}

TEST(AllRecords, DefaultRecordsReadBackWhatTheyWrite) {
    for (const RecordReport& record : allRecords()) {
        EXPECT_TRUE(record.defaultRoundTrips) << record.record << ": " << record.defaultFailure;
    }
}
