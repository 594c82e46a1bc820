/*
 * Checks the lenient reading of answers into RawObject, which keeps the members as sent in raw and
 * has an identity for telling entries apart. The identity is the first text found under id,
 * run_id, job_id and path, in that order, or else one drawn from a UuidSource. readRawObject and
 * readRawObjectList accept any JSON value, and what is not an object becomes an empty one or is
 * dropped, depending on the list's shape. Only a body that is not JSON is an error. Equality and
 * hashing look at the members and leave out a fallback identity.
 */
#include "records/RawObject.h"

#include <gtest/gtest.h>

namespace orvane::records {
namespace {

// Hands out "uuid-1", "uuid-2", ... so that fallback identities can be told apart.
struct CountingUuids {
    int made = 0;
    // The returned function captures this, so the counter must outlive it. Functions taken from
    // one counter share its count, and the first call gives "uuid-1".
    UuidSource source() {
        return [this] { return "uuid-" + std::to_string(++made); };
    }
};

// A failed read is recorded and an empty object returned, so the calling test continues without
// dereferencing an error.
RawObject readObject(std::string_view body, const UuidSource& uuid) {
    auto object = readRawObject(body, uuid);
    EXPECT_TRUE(object) << body;
    return object ? *object : RawObject();
}

// The type decides, not the presence of the key: numbers, null, booleans, arrays and objects are
// passed over and the next key is tried. An empty text does count, so {"id":"","run_id":"r-1"} has
// the identity "" and not "r-1". Key names are matched exactly, so "ID" and "runId" are ignored.
TEST(RawObjectIdentity, FirstStringAmongTheFourKeysElseTheFallback) {
    struct Case {
        const char* body;
        std::string id;
    };
    const Case cases[] = {
        {R"({"id":"run-7","run_id":"r","job_id":"j","path":"/p"})", "run-7"},
        {R"({"id":5,"run_id":"r-1"})", "r-1"},
        {R"({"id":"","run_id":"r-1"})", ""}, // an empty string counts
        {R"({"id":null,"run_id":true,"job_id":"job-3"})", "job-3"},
        {R"({"id":[1],"run_id":{"a":1},"path":"/videos/ref.mp4"})", "/videos/ref.mp4"},
        {R"({"runId":"r-1","ID":"x","name":"n"})", "uuid-1"}, // no other key is consulted
        {R"({})", "uuid-1"},
        {R"("a string answer")", "uuid-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // A new counter for each case, so that a fallback is "uuid-1" whichever row it is in.
        CountingUuids uuids;
        EXPECT_EQ(readObject(c.body, uuids.source()).id(), c.id);
    }
}

// The fallback is stored in the object. Asking twice, or asking a copy, must not draw another one,
// or an entry would change its identity between uses; the count of 1 proves it.
TEST(RawObjectIdentity, FallbackIsMadeOnceAndTravelsWithCopies) {
    CountingUuids uuids;
    const RawObject object = readObject(R"({"runId":"r-1"})", uuids.source());
    const RawObject copy = object;
    EXPECT_EQ(object.id(), "uuid-1");
    EXPECT_EQ(object.id(), "uuid-1");
    EXPECT_EQ(copy.id(), "uuid-1");
    EXPECT_EQ(uuids.made, 1);

    // The same body read again draws a new fallback, so the two differ in id yet compare equal and
    // hash alike.
    const RawObject other = readObject(R"({"runId":"r-1"})", uuids.source());
    EXPECT_EQ(other.id(), "uuid-2");
    EXPECT_EQ(other, object) << "the identity takes no part in equality";
    EXPECT_EQ(std::hash<RawObject>{}(other), std::hash<RawObject>{}(object));
}

// Without a source the object makes its own identity. The checks cover only the usual text form,
// 36 characters with a dash at index 8, and that two empty objects do not share one.
TEST(RawObjectIdentity, RandomFallbackIsAUuidText) {
    const RawObject a(JSONValue::Object{});
    const RawObject b(JSONValue::Object{});
    EXPECT_EQ(a.id().size(), 36u);
    EXPECT_EQ(a.id()[8], '-');
    EXPECT_NE(a.id(), b.id());
}

TEST(RawObjectReading, KeepsKeysAsSentAndNeverFailsOnContent) {
    CountingUuids uuids;
    const RawObject object =
        readObject(R"({"run_id":"r-1","metrics":{"true_positives":3},"created_at":"2024-05-01T10:00:00Z"})",
                   uuids.source());
    // Three members, with the nested object counted as one. Keys stay in their sent spelling,
    // inside "metrics" too.
    ASSERT_EQ(object.raw.size(), 3u);
    EXPECT_TRUE(object.raw.contains("run_id"));
    EXPECT_TRUE(object.raw.contains("created_at"));
    EXPECT_EQ(object.raw.at("metrics").find("true_positives")->numberValue(), 3.0);

    for (const char* body : {"[1,2]", "\"text\"", "12", "true", "null"}) {
        SCOPED_TRACE(body);
        EXPECT_TRUE(readObject(body, uuids.source()).raw.empty());
    }
}

// Text after a complete value also fails, so "{} trailing" is not read as an empty object.
TEST(RawObjectReading, ABodyThatIsNotJSONFails) {
    for (const char* body : {"", "<html>", "{\"id\":", "{} trailing"}) {
        SCOPED_TRACE(body);
        auto object = readRawObject(body);
        ASSERT_FALSE(object);
        EXPECT_EQ(object.error().kind, DecodeError::Kind::invalidJSON);
    }
}

// The second body has its members in another order and writes 1.0 for 1, and must still be equal
// with the same hash. A hash that depended on order or number form would break lookups in
// unordered containers.
TEST(RawObjectReading, EqualMembersInAnyOrderAreEqualAndHashAlike) {
    auto a = readRawObject(R"({"id":"r","fast":true,"metrics":{"a":1,"b":[1,2]}})");
    auto b = readRawObject(R"({"metrics":{"b":[1.0,2],"a":1},"fast":true,"id":"r"})");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(std::hash<RawObject>{}(*a), std::hash<RawObject>{}(*b));
    auto c = readRawObject(R"({"id":"r","fast":false,"metrics":{"a":1,"b":[1,2]}})");
    EXPECT_FALSE(*a == *c);
}

TEST(RawObjectLists, EachAnswerShape) {
    struct Case {
        const char* what;
        const char* body;
        std::vector<std::string> ids; // "" for an element without identity keys
        // The number of members in each element's raw; 0 marks an element that was kept as an
        // empty object.
        std::vector<std::size_t> sizes;
    };
    // A bare array keeps its length, so [3,{"id":"a"}] gives two entries, the first empty. A list
    // under a key drops what is not an object, so four items with one object give one entry.
    // "runs" is consulted only when "items" is not an array: an empty "items" still wins and gives
    // an empty list.
    const Case cases[] = {
        {"bare array keeps non-objects as empty ones", R"([3,{"id":"a"}])", {"uuid", "a"}, {0, 1}},
        {"items keeps only objects", R"({"items":[3,{"id":"a"},"x",null]})", {"a"}, {1}},
        {"items not an array: runs", R"({"items":3,"runs":[{"run_id":"b","state":"done"}]})", {"b"}, {2}},
        {"items wins over runs", R"({"items":[],"runs":[{"id":"b"}]})", {}, {}},
        {"runs holding an object gives nothing", R"({"runs":{"id":"x"}})", {}, {}},
        {"object without either", R"({"id":"lonely"})", {}, {}},
        {"a string", R"("none")", {}, {}},
        {"empty array", "[]", {}, {}},
        // A number too large for a double makes its element unreadable: in a bare array it stays
        // in its place as an empty run, under "items" it alone goes.
        {"bare array keeps an unreadable run empty",
         R"([{"id":"a"},{"fps":1e400},{"id":"b"}])",
         {"a", "uuid", "b"},
         {1, 0, 1}},
        {"items drops an unreadable run",
         R"({"items":[{"id":"a"},{"id":"x","fps":-1e400},{"id":"b"}]})",
         {"a", "b"},
         {1, 1}},
        {"an unreadable member beside the list", R"({"runs":[{"id":"a"}],"meta":{"fps":1e400}})", {"a"}, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A constant source, so each fallback reads "uuid" and can be listed in the table.
        auto list = readRawObjectList(c.body, [] { return std::string("uuid"); });
        ASSERT_TRUE(list);
        // The loop indexes the list by the expected ids, so a shorter list must stop the test
        // first.
        ASSERT_EQ(list->size(), c.ids.size());
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            EXPECT_EQ((*list)[i].id(), c.ids[i]);
            EXPECT_EQ((*list)[i].raw.size(), c.sizes[i]);
        }
    }
}

// A server's plain error text must surface as an error, because an empty list would look like an
// answer with no runs.
TEST(RawObjectLists, ABodyThatIsNotJSONIsAFailedReadNotAnEmptyList) {
    auto list = readRawObjectList("Internal Server Error");
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error().kind, DecodeError::Kind::invalidJSON);
}

// The generic decoder must be as lenient with elements as the list reader is with a bare array:
// the 7 stays in its place as an empty object instead of failing the vector. Text that is not JSON
// still fails.
TEST(RawObjectCoder, ReadsInsideTheCoderWithoutFailingOnContent) {
    auto list = decode<std::vector<RawObject>>(R"([{"id":"a"},7])");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].id(), "a");
    EXPECT_TRUE((*list)[1].raw.empty());
    EXPECT_FALSE(decode<RawObject>("not json"));
}

} // namespace
} // namespace orvane::records
