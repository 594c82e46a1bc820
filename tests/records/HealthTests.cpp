#include "SameJSON.h"
#include "records/Coding.h"
#include "records/Health.h"

#include <gtest/gtest.h>

namespace orvane::records {
namespace {

Health withBuild(std::optional<std::string> source, std::optional<std::string> commit) {
    EngineBuildInfo build;
    build.source = std::move(source);
    build.commit = std::move(commit);
    Health health;
    health.build = build;
    return health;
}

TEST(BuildStampVerdict, DecidesSourceFirstThenCommits) {
    using V = BuildStampVerdict;
    struct Case {
        const char* what;
        std::optional<Health> health;
        std::optional<std::string> appCommit;
        V verdict;
    };
    const Case cases[] = {
        {"no health", std::nullopt, "abc", V::undecided},
        {"no build", Health{}, "abc", V::undecided},
        {"no stamp source", withBuild(std::nullopt, "abc"), "abc", V::undecided},
        {"unknown source beats equal commits", withBuild("unknown", "abc"), "abc", V::versionUnidentified},
        {"unknown source without commits", withBuild("unknown", std::nullopt), std::nullopt,
         V::versionUnidentified},
        {"engine commit absent", withBuild("git", std::nullopt), "abc", V::consistent},
        {"application commit absent", withBuild("git", "abc"), std::nullopt, V::consistent},
        {"different commits", withBuild("git", "abc"), "abd", V::commitsDiffer},
        {"commits differ in case only", withBuild("stamp", "ABC"), "abc", V::commitsDiffer},
        {"equal commits", withBuild("stamp", "abc"), "abc", V::consistent},
        {"source in other case is just present", withBuild("Unknown", "abc"), "abc", V::consistent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(buildStampVerdict(c.health, c.appCommit), c.verdict);
    }
}

TEST(HealthDecoding, AnyReadableAnswerIsHealthyAndOnlyWrongTypesFail) {
    for (const char* body : {"{}", R"({"ok":false})", R"({"ok":true,"unknown_key":[1,2]})"}) {
        SCOPED_TRACE(body);
        EXPECT_TRUE(decode<Health>(body));
    }
    constexpr const char* full = R"({"ok":true,"api_version":"1.4","engine_version":"0.9.2",
        "instance_id":"inst-1","data_dir":"/home/op/.local/share/orvane","pid":4242,
        "build":{"version":"0.9.2","commit":"abc123","build_date":"2024-05-01T12:00:00Z","dirty":false,
                 "source":"stamp"},
        "supervisor":"app"})";
    auto health = decode<Health>(full);
    ASSERT_TRUE(health);
    EXPECT_EQ(health->build->buildDate, "2024-05-01T12:00:00Z");
    EXPECT_TRUE(testing::sameJSON(encode(*health).value(), full));

    for (const char* body :
         {R"({"pid":"4242"})", R"({"ok":"yes"})", R"({"build":{"dirty":0}})", "[]", "ok"}) {
        SCOPED_TRACE(body);
        EXPECT_FALSE(decode<Health>(body));
    }
}

} // namespace
} // namespace orvane::records
