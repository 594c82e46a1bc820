// `decode<T>(text)` fills the records while the text is parsed; `decodeValue<T>` reads a document
// parsed first. Both must give the same records and the same failures for the same text.

#include "records/Coding.h"
#include "records/JSONValue.h"
#include "records/RawObject.h"
#include "records/Record.h"

#include <gtest/gtest.h>
#include <string>

namespace orvane::records {

struct TextReadingDevice {
    std::string id;
    std::optional<std::string> name;
};
BOOST_DESCRIBE_STRUCT(TextReadingDevice, (), (id, name))

struct TextReadingItem {
    std::string id;
    std::optional<std::int64_t> frames;
    std::optional<double> uptimeS;
    std::optional<TextReadingDevice> device;
    std::optional<std::vector<std::string>> tags;
    std::optional<std::map<std::string, double>> byBand;
    std::optional<JSONValue> details;
    std::optional<std::vector<RawObject>> runs;
};
BOOST_DESCRIBE_STRUCT(TextReadingItem, (), (id, frames, uptimeS, device, tags, byBand, details, runs))

struct TextReadingPage {
    std::vector<TextReadingItem> items;
    std::optional<std::int64_t> total;
};
BOOST_DESCRIBE_STRUCT(TextReadingPage, (), (items, total))

void PrintTo(const TextReadingPage& page, std::ostream* os) {
    *os << page.items.size() << " items";
}

} // namespace orvane::records

using namespace orvane::records;

namespace {

// Reads `text` both ways and expects the same outcome.
void expectSameReading(const std::string& text) {
    SCOPED_TRACE(text.size() > 300 ? text.substr(0, 300) + "..." : text);
    const DecodeResult<TextReadingPage> streamed = decode<TextReadingPage>(text);
    const DecodeResult<boost::json::value> document = parseDocument(text);
    if (!document) {
        ASSERT_FALSE(streamed.ok());
        EXPECT_EQ(streamed.error().kind, DecodeError::Kind::invalidJSON);
        EXPECT_EQ(streamed.error().path, "");
        EXPECT_EQ(streamed.error().detail, document.error().detail);
        return;
    }
    const DecodeResult<TextReadingPage> parsed =
        decodeValue<TextReadingPage>(*document, ReadContext::maxHeldBytes);
    ASSERT_EQ(streamed.ok(), parsed.ok()) << (streamed ? parsed.error().what() : streamed.error().what());
    if (parsed.ok()) {
        EXPECT_EQ(streamed->items, parsed->items);
        EXPECT_EQ(streamed->total, parsed->total);
    } else {
        EXPECT_EQ(streamed.error().kind, parsed.error().kind);
        EXPECT_EQ(streamed.error().field, parsed.error().field);
        EXPECT_EQ(streamed.error().path, parsed.error().path);
        EXPECT_EQ(streamed.error().detail, parsed.error().detail);
    }
}

std::string longList(int count) {
    std::string text = R"({"items":[)";
    for (int i = 0; i < count; ++i) {
        text += R"({"id":"item-)" + std::to_string(i) + R"(","frames":)" + std::to_string(i) +
                R"(,"tags":["a","b"],"by_band":{"g":1.5},"details":{"n":)" + std::to_string(i) + "}},";
    }
    text.back() = ']';
    return text + R"(,"total":)" + std::to_string(count) + "}";
}

} // namespace

TEST(TextReading, GivesTheRecordsAndFailuresOfAParsedDocument) {
    const char* documents[] = {
        // Plain values, unknown keys of every shape, escapes in keys and texts.
        R"({"items":[{"id":"a","frames":5.0,"uptime_s":1e2,"device":{"id":"d","name":"D"},"tags":[],
            "by_band":{"g":1,"period_s":2},"details":{"x":[1,"y",null,{"z":true}]},
            "unknown":{"deep":[[{}],[]]}}],"total":1,"more":[1,{"a":[]}]})",
        R"({"items":[{"i\u0064":"\u00e9t\u00e9 \"quoted\"","t\u0061gs":["\n","\\"]}]})",
        // A key given twice: the later value wins, also over a wrong earlier one, and a record
        // given twice is the later one alone, not a mix of both.
        R"({"items":[{"id":"a","frames":"wrong","frames":3}]})",
        R"({"items":[{"id":"a","device":{"id":"x","name":"X"},"device":{"id":"y"}}]})",
        R"({"items":[{"frames":1}],"total":2,"items":[{"id":"b"}]})",
        R"({"items":[{"id":"a","uptime_s":1,"uptimeS":"wrong"}]})",
        R"({"items":[{"id":"a","by_band":{"g":1,"g":2}}]})",
        // Fields fail in declaration order, whatever order their keys came in.
        R"({"total":"x","items":[{"id":"a","frames":"y"}]})",
        R"({"items":[{"device":{"id":1},"frames":"y"}]})",
        R"({"items":[{"id":"a","tags":["t",5,"u"],"frames":null}]})",
        R"({"items":[{"id":"a","by_band":{"g":1,"r":"x","b":"y"}}]})",
        R"({"items":[{"id":"a","details":{"a":[0,1e400]}}]})",
        R"({"items":[{"id":"a"},{"name":"no id"},{"id":3}]})",
        R"({"items":[{"id":"a","device":{}}]})",
        R"({"items":{}})",
        R"({"items":null})",
        R"([{"items":[]}])",
        "17",
        // Untyped objects inside records read whatever they hold.
        R"({"items":[{"id":"a","runs":[{"run_id":"r1","n":[1,2]},{},{"x":{"y":null}}]}]})",
        R"({"items":[{"id":"a","runs":[1,"two",[3]]}]})",
        // Text that is not JSON fails as such, also after a value that does not read.
        R"({"items":[{"frames":"x"}],"total":1,)",
        R"({"items":[{"id":"a"}]} extra)",
        R"({"items":[{"id":"a","tags":["unterminated]})",
        "",
    };
    for (const char* text : documents) {
        expectSameReading(text);
    }
}

TEST(TextReading, LongListsAndLongTextsReadWhole) {
    // Longer than a list grows directly, and texts long enough to reach the reader in parts.
    expectSameReading(longList(5000));
    std::string escaped;
    for (int i = 0; i < 3000; ++i) {
        escaped += "ab\\u00e7\\n";
    }
    expectSameReading(R"({"items":[{"id":")" + escaped + R"(","tags":[")" + escaped + R"("],"details":{")" +
                      escaped + R"(":")" + escaped + R"("}}]})");

    const DecodeResult<TextReadingPage> page = decode<TextReadingPage>(longList(5000));
    ASSERT_TRUE(page.ok()) << page.error().what();
    ASSERT_EQ(page->items.size(), 5000u);
    EXPECT_EQ(page->items[4321].id, "item-4321");
    EXPECT_EQ(page->items[4321].frames, 4321);
}

TEST(TextReading, AFailureDeepInALongListNamesItsPlace) {
    std::string text = longList(3000);
    const std::string bad = R"("id":"item-2500","frames":2500)";
    text.replace(text.find(bad), bad.size(), R"("id":"item-2500","frames":2500.5)");
    expectSameReading(text);
    const DecodeResult<TextReadingPage> page = decode<TextReadingPage>(text);
    ASSERT_FALSE(page.ok());
    EXPECT_EQ(page.error().path, "items[2500].frames");
}
