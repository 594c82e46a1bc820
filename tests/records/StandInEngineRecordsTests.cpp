// The stand-in engine's answers, read with the application's own records: each answer must read,
// write back to the same data (so no key it sends is lost on the way) and read again to an equal
// record.

#include "SameJSON.h"
#include "records/CameraList.h"
#include "records/Coding.h"
#include "records/ContinuousPage.h"
#include "records/EngineSettings.h"
#include "records/EngineState.h"
#include "records/Equality.h"
#include "records/Health.h"
#include "records/Provider.h"
#include "records/RawObject.h"
#include "records/Source.h"
#include "support/SharedEngineTest.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::records {
namespace {

using orvane::testing::StandInEngine;

// Where `written` lacks a key that `original` has, as "a.b[2].c" paths.
void lostKeys(const boost::json::value& original, const boost::json::value& written, const std::string& at,
              std::vector<std::string>& lost) {
    if (original.is_object() && written.is_object()) {
        for (const auto& member : original.get_object()) {
            const std::string path =
                at.empty() ? std::string(member.key()) : at + "." + std::string(member.key());
            if (const auto* other = written.get_object().if_contains(member.key()))
                lostKeys(member.value(), *other, path, lost);
            else if (!member.value().is_null())
                lost.push_back(path);
        }
    } else if (original.is_array() && written.is_array()) {
        const auto& a = original.get_array();
        const auto& b = written.get_array();
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            lostKeys(a[i], b[i], at + "[" + std::to_string(i) + "]", lost);
    }
}

class StandInEngineRecords : public orvane::testing::SharedEngineTest {
protected:
    // The body of a GET of `path` under /api/v1, or a skip when the stand-in does not serve it.
    static std::string get(const QString& path) {
        const auto reply = engine_->request("GET", "/api/v1" + path);
        if (reply.status == 404 || reply.status == 405)
            return {};
        EXPECT_EQ(reply.status, 200) << path.toStdString() << ": " << reply.body.toStdString();
        return reply.body.toStdString();
    }

    template <class T>
    static void expectRoundTrip(const std::string& body) {
        auto record = decode<T>(body);
        ASSERT_TRUE(record) << record.error().what() << "\n" << body;
        auto written = encode(*record);
        ASSERT_TRUE(written) << written.error().what();

        std::vector<std::string> lost;
        lostKeys(boost::json::parse(body), boost::json::parse(*written), "", lost);
        EXPECT_TRUE(lost.empty()) << "keys the records do not read: " << ::testing::PrintToString(lost);
        EXPECT_TRUE(testing::sameJSON(*written, body)) << "sent:    " << body << "\nwritten: " << *written;

        auto again = decode<T>(*written);
        ASSERT_TRUE(again) << again.error().what();
        EXPECT_EQ(encode(*again).value(), *written);
        if constexpr (ComparableRecord<T> ||
                      requires { requires ComparableRecord<typename T::value_type>; }) {
            EXPECT_EQ(*again, *record);
        }
    }
};

#define SKIP_UNLESS_SERVED(body, path)                                                                       \
    if ((body).empty())                                                                                      \
    GTEST_SKIP() << "the stand-in engine does not serve " path " yet"

TEST_F(StandInEngineRecords, Health) {
    const std::string body = get("/health");
    SKIP_UNLESS_SERVED(body, "GET /health");
    expectRoundTrip<Health>(body);
}

TEST_F(StandInEngineRecords, State) {
    const std::string body = get("/state");
    SKIP_UNLESS_SERVED(body, "GET /state");
    expectRoundTrip<EngineState>(body);
}

TEST_F(StandInEngineRecords, Settings) {
    const std::string body = get("/settings");
    SKIP_UNLESS_SERVED(body, "GET /settings");
    expectRoundTrip<EngineSettings>(body);
}

TEST_F(StandInEngineRecords, Providers) {
    const std::string body = get("/providers");
    SKIP_UNLESS_SERVED(body, "GET /providers");
    expectRoundTrip<ProvidersResponse>(body);
}

TEST_F(StandInEngineRecords, Sources) {
    const std::string body = get("/sources");
    SKIP_UNLESS_SERVED(body, "GET /sources");
    expectRoundTrip<std::vector<Source>>(body);
}

TEST_F(StandInEngineRecords, Cameras) {
    const std::string body = get("/sources/cameras");
    SKIP_UNLESS_SERVED(body, "GET /sources/cameras");
    expectRoundTrip<CameraList>(body);
}

TEST_F(StandInEngineRecords, Recordings) {
    const std::string body = get("/recordings");
    SKIP_UNLESS_SERVED(body, "GET /recordings");
    expectRoundTrip<ContinuousPage>(body);
    auto page = decode<ContinuousPage>(body);
    ASSERT_TRUE(page);
    auto sources = decode<std::vector<Source>>(get("/sources"));
    ASSERT_TRUE(sources && !sources->empty());
    const std::string oneCamera = get("/recordings?source_id=" + QString::fromStdString(sources->front().id));
    expectRoundTrip<ContinuousPage>(oneCamera);
}

TEST_F(StandInEngineRecords, Storage) {
    const std::string body = get("/storage");
    SKIP_UNLESS_SERVED(body, "GET /storage");
    auto report = readRawObject(body);
    ASSERT_TRUE(report) << report.error().what();
    auto whole = decode<JSONValue>(body);
    ASSERT_TRUE(whole && whole->objectValue());
    EXPECT_EQ(report->raw, *whole->objectValue()) << "every member is kept, keys as sent";
}

} // namespace
} // namespace orvane::records

// Test programs compile several files as one unit: the macro ends with its file.
#undef SKIP_UNLESS_SERVED
