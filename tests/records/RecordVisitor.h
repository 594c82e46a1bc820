#pragma once
// What the checks over all described records learn about each one. The generated AllRecords.cpp
// calls `RecordVisitor::operator()` once per record described in Orvane/records/.

#include "records/Coding.h"
#include "records/Equality.h"

#include <boost/pfr/core.hpp>
#include <string>
#include <vector>

struct RecordReport {
    std::string record;
    std::vector<std::string> memberNames;
    std::size_t describedMembers = 0;
    std::size_t aggregateMembers = 0;
    bool comparable = false;
    // A default record written and read back is equal to itself (comparable records only).
    bool defaultRoundTrips = true;
    std::string defaultFailure;
};

class RecordVisitor {
public:
    std::vector<RecordReport> reports;

    template <class T>
    void operator()(const char* name) {
        using namespace orvane::records;
        RecordReport report;
        report.record = name;
        forEachMember<T>([&](auto d) { report.memberNames.emplace_back(d.name); });
        report.describedMembers = memberCount<T>;
        report.aggregateMembers = boost::pfr::tuple_size_v<T>;
        report.comparable = ComparableRecord<T>;
        const T original{};
        auto written = encode(original);
        if (!written) {
            report.defaultRoundTrips = false;
            report.defaultFailure = written.error().what();
        } else {
            auto read = decode<T>(*written);
            if (!read) {
                report.defaultRoundTrips = false;
                report.defaultFailure = read.error().what();
            } else if constexpr (ComparableRecord<T>) {
                report.defaultRoundTrips = *read == original;
            }
        }
        reports.push_back(std::move(report));
    }
};

void forEachDescribedRecord(RecordVisitor& visitor);
