/*
 * Checks how the application's identity, default port and origin, edition, update addresses and
 * build stamp are derived from a bundle identifier, an information dictionary and environment
 * variables. AppIdentity reads all three through one source shared by the whole process, so a test
 * first installs a source and then asks. Most cases install a fake one held in memory; the last
 * fixture test reads the property list of the built bundle instead. The comparison of build stamps
 * and the property list parser take their input as arguments and need no source.
 */
#include "local-engine/AppIdentity.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <gtest/gtest.h>

using orvane::local_engine::AppIdentity;
using orvane::local_engine::BuildStampComparison;
using orvane::local_engine::BundleIdentitySource;
using orvane::local_engine::IdentitySource;
using orvane::local_engine::InfoDictionary;
using orvane::local_engine::InfoValue;
using orvane::local_engine::parseInfoPlist;

namespace {

// Answers from plain fields that a test fills in. A field left unset answers as absent, which lets
// a test tell a missing dictionary from one that merely lacks a key.
class FakeSource final : public IdentitySource {
public:
    std::optional<std::string> id;
    std::optional<InfoDictionary> info;
    std::map<std::string, std::string> env;

    std::optional<std::string> bundleIdentifier() const override { return id; }
    std::optional<InfoDictionary> infoDictionary() const override { return info; }
    std::optional<std::string> environment(const std::string& name) const override {
        const auto found = env.find(name);
        // A variable that is set but empty is still found and returned as an empty text; only a
        // name not in the map counts as unset.
        return found == env.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
};

class AppIdentityTest : public testing::Test {
protected:
    // The source is taken by value and moved into a new shared object. Changing the caller's copy
    // afterwards has no effect until use() is called again.
    void use(FakeSource source) { AppIdentity::setSource(std::make_shared<FakeSource>(std::move(source))); }
    static FakeSource withInfo(InfoDictionary info, std::optional<std::string> id = "app.orvane.desktop") {
        FakeSource source;
        source.id = std::move(id);
        source.info = std::move(info);
        return source;
    }
    // The source outlives the test that set it, so an empty one is put in its place; otherwise the
    // next test would start with this test's identity.
    void TearDown() override { AppIdentity::setSource(std::make_shared<FakeSource>()); }
};

} // namespace

TEST_F(AppIdentityTest, BundleIdentifierAndTestBuild) {
    struct Case {
        std::optional<std::string> id;
        std::string bundleID;
        bool testBuild;
        int port;
    };
    // A test build has exactly the identifier "local.orvane.preview.remote" or that followed by a
    // dot and more, so "remoteX" is not one. Port 8876 goes to test builds and also to a program
    // without an identifier, although the latter is not a test build; other identifiers get 8765.
    const Case cases[] = {
        {std::nullopt, "local.orvane.dev", false, 8876},
        {"app.orvane.desktop", "app.orvane.desktop", false, 8765},
        {"local.orvane.preview.remote", "local.orvane.preview.remote", true, 8876},
        {"local.orvane.preview.remote.ci-42", "local.orvane.preview.remote.ci-42", true, 8876},
        {"local.orvane.preview.remoteX", "local.orvane.preview.remoteX", false, 8765},
        {"local.orvane.preview", "local.orvane.preview", false, 8765},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundleID);
        FakeSource source;
        source.id = c.id;
        use(source);
        EXPECT_EQ(AppIdentity::bundleID(), c.bundleID);
        EXPECT_EQ(AppIdentity::isTestBuild(), c.testBuild);
        EXPECT_EQ(AppIdentity::defaultLocalPort(), c.port);
        EXPECT_EQ(AppIdentity::defaultLocalOrigin(), "http://127.0.0.1:" + std::to_string(c.port));
    }
}

TEST_F(AppIdentityTest, PortFromTheEnvironmentOnlyWhenItIsAPlainValidPort) {
    struct Case {
        std::string value;
        int bundled;   // with a bundle identifier
        int testBuild; // in the test build
    };
    // The text must be digits with at most a leading plus, and its value 1 to 65535. Spaces, a
    // minus even before 0, hexadecimal and numbers too long for an integer are ignored as a whole:
    // "90a0" does not become 90, and 65536 does not wrap round to 0. The default of the build then
    // applies.
    const Case cases[] = {
        {"9000", 9000, 9000},  {"+9000", 9000, 9000},
        {"1", 1, 1},           {"65535", 65535, 65535},
        {" 9000", 8765, 8876}, {"9000 ", 8765, 8876},
        {"0", 8765, 8876},     {"65536", 8765, 8876},
        {"-5", 8765, 8876},    {"", 8765, 8876},
        {"+", 8765, 8876},     {"90a0", 8765, 8876},
        {"0x50", 8765, 8876},  {"99999999999999999999999", 8765, 8876},
        {"-0", 8765, 8876},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("ORVANE_LOCAL_PORT=\"" + c.value + "\"");
        FakeSource source;
        source.env["ORVANE_LOCAL_PORT"] = c.value;
        source.id = "app.orvane.desktop";
        use(source);
        EXPECT_EQ(AppIdentity::defaultLocalPort(), c.bundled);
        // The environment stays as set above; only the identifier changes, so a refused value now
        // falls back to 8876 instead of 8765.
        source.id = "local.orvane.preview.remote.x";
        use(source);
        EXPECT_EQ(AppIdentity::defaultLocalPort(), c.testBuild);
    }
}

TEST_F(AppIdentityTest, OriginFromTheEnvironmentWhenTheAddressRulesAcceptIt) {
    struct Case {
        std::string value;
        std::string origin;
    };
    // An accepted origin is returned in normal form: the host in lower case, no closing slash and
    // no port where it is the scheme's own, as 443 is for https. A path, another scheme, a public
    // host name or an empty text is refused, and the origin is then built from the port.
    const Case cases[] = {
        {"http://127.0.0.1:9100", "http://127.0.0.1:9100"},
        {"http://LOCALHOST:9100/", "http://localhost:9100"},
        {"http://192.168.1.50:8765", "http://192.168.1.50:8765"},
        {"https://[::1]:443", "https://[::1]"},
        {"http://192.168.1.50:8765/api/v1", "http://127.0.0.1:9000"},
        {"ftp://127.0.0.1", "http://127.0.0.1:9000"},
        {"http://example.org:80", "http://127.0.0.1:9000"},
        {"", "http://127.0.0.1:9000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("ORVANE_LOCAL_ORIGIN=\"" + c.value + "\"");
        FakeSource source;
        source.id = "app.orvane.desktop";
        // A port other than the built-in 8765 shows that a refused origin still falls back to the
        // port of the environment.
        source.env["ORVANE_LOCAL_PORT"] = "9000";
        source.env["ORVANE_LOCAL_ORIGIN"] = c.value;
        use(source);
        EXPECT_EQ(AppIdentity::defaultLocalOrigin(), c.origin);
    }
}

TEST_F(AppIdentityTest, EditionIsTheLowerCasedWordWithPublicAndFreeAsThePublicEdition) {
    struct Case {
        std::optional<InfoValue> value;
        std::string edition;
        bool isPublic;
    };
    // Case is folded beyond ASCII, as the accented row shows, but spaces are kept, so " public" is
    // a different word and not the public edition. A number or a Boolean is treated like a missing
    // entry and gives "private".
    const Case cases[] = {
        {InfoValue{std::string("public")}, "public", true},
        {InfoValue{std::string("FREE")}, "free", true},
        {InfoValue{std::string("Private")}, "private", false},
        {InfoValue{std::string(" public")}, " public", false},
        {InfoValue{std::string("ÉDITION")}, "édition", false},
        {InfoValue{std::string("beta")}, "beta", false},
        {InfoValue{std::int64_t(1)}, "private", false},
        {InfoValue{true}, "private", false},
        {std::nullopt, "private", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edition);
        InfoDictionary info;
        // An absent value leaves the key out altogether, which is a different path from a key with
        // a value of the wrong type.
        if (c.value) {
            info["QorEdition"] = *c.value;
        }
        use(withInfo(info));
        EXPECT_EQ(AppIdentity::edition(), c.edition);
        EXPECT_EQ(AppIdentity::isPublicEdition(), c.isPublic);
    }
    FakeSource noInfo;
    use(noInfo);
    EXPECT_EQ(AppIdentity::edition(), "private");
}

TEST_F(AppIdentityTest, UpdateSources) {
    use(withInfo({}));
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // prefix.
    EXPECT_EQ(AppIdentity::publicUpdateURLString().rfind("https://", 0), 0u);
    EXPECT_TRUE(AppIdentity::publicUpdateURLString().ends_with("/orvane/"));
    EXPECT_EQ(AppIdentity::privateUpdateRepository(), std::nullopt);
    EXPECT_EQ(AppIdentity::privateReleaseURL(), std::nullopt);

    use(withInfo({{"QorPublicURL", {std::string("")}}}));
    EXPECT_EQ(AppIdentity::publicUpdateURLString(), "") << "an empty text is kept";
    // Only a text replaces the built-in address; a number under the same key is ignored.
    use(withInfo({{"QorPublicURL", {std::int64_t(3)}}}));
    EXPECT_TRUE(AppIdentity::publicUpdateURLString().ends_with("/orvane/"));

    struct Case {
        std::string value;
        std::optional<std::string> repository;
        std::optional<std::string> releases;
    };
    // Blanks, tabs and line ends are cut from both ends, and a text with nothing left counts as no
    // repository. A space inside is kept in the repository name, but no release address is made
    // from such a name.
    const Case cases[] = {
        {"orvane/desktop", "orvane/desktop", "https://github.com/orvane/desktop/releases"},
        {" \t orvane/desktop\n", "orvane/desktop", "https://github.com/orvane/desktop/releases"},
        {"   ", std::nullopt, std::nullopt},
        {"\n", std::nullopt, std::nullopt},
        {"orvane/desk top", "orvane/desk top", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        use(withInfo({{"QorPrivateUpdateRepository", {c.value}}}));
        EXPECT_EQ(AppIdentity::privateUpdateRepository(), c.repository);
        const auto url = AppIdentity::privateReleaseURL();
        EXPECT_EQ(url ? std::optional<std::string>(url->toString().toStdString()) : std::nullopt, c.releases);
    }
}

TEST_F(AppIdentityTest, BuildStampTakesOnlyValuesOfTheRightType) {
    use(withInfo({{"CFBundleShortVersionString", {std::string("0.1.0")}},
                  {"QorBuildCommit", {std::string("abc123")}},
                  {"QorBuildDate", {std::string("2024-05-01T12:00:00Z")}},
                  {"QorBuildDirty", {false}}}));
    // A dirty flag of false is a known value and must not be confused with an absent one.
    EXPECT_EQ(AppIdentity::buildStamp(),
              (AppIdentity::ClientBuildStamp{"0.1.0", "abc123", "2024-05-01T12:00:00Z", false}));

    use(withInfo({{"CFBundleShortVersionString", {std::int64_t(1)}},
                  {"QorBuildCommit", {InfoValue::Other{}}},
                  {"QorBuildDirty", {std::string("true")}}}));
    // Each unusable entry leaves just its own field empty. Here none is usable, since even the
    // text "true" is not taken for a Boolean, so the stamp equals a default one.
    EXPECT_EQ(AppIdentity::buildStamp(), AppIdentity::ClientBuildStamp{});

    FakeSource noInfo;
    use(noInfo);
    EXPECT_EQ(AppIdentity::buildStamp(), AppIdentity::ClientBuildStamp{});
}

TEST(BuildStampComparison, FirstRuleThatApplies) {
    using C = BuildStampComparison;
    struct Case {
        std::optional<std::string> engineCommit, engineSource, appCommit;
        C::Value expected;
    };
    // Several rows meet more than one rule, and the order decides. The first has equal commits but
    // no source, and the missing source wins; the second has an unknown source and no application
    // commit, and the unknown source wins. Commits and the word "unknown" are compared with case,
    // so "ABC" differs from "abc" and "Unknown" is an ordinary source.
    const Case cases[] = {
        {"abc", std::nullopt, "abc", C::engineSourceMissing},
        {"abc", "unknown", std::nullopt, C::engineVersionUnknown},
        {"abc", "unknown", "abc", C::engineVersionUnknown},
        {"abc", "git", std::nullopt, C::appCommitMissing},
        {std::nullopt, "git", "abc", C::engineCommitMissing},
        {"abc", "git", "abc", C::sameCommit},
        {"abc", "git", "ABC", C::differentCommit},
        {"abc", "Unknown", "def", C::differentCommit},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(C::compare(c.engineCommit, c.engineSource, c.appCommit), c.expected);
    }
}

TEST(InfoPlist, ReadsTextsBooleansAndNumbersAndRefusesWhatIsNotAPropertyList) {
    const auto info = parseInfoPlist(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>app.orvane.desktop</string>
	<key>QorBuildDirty</key>
	<true/>
	<key>QorEdition</key>
	<string>Fr&amp;ee</string>
	<key>Count</key>
	<integer>42</integer>
	<key>Nested</key>
	<dict><key>inner</key><string>x</string></dict>
	<key>List</key>
	<array><string>a</string></array>
	<key>Empty</key>
	<string/>
</dict>
</plist>)");
    // Stops the test here on failure, because the lines below read through the optional.
    ASSERT_TRUE(info);
    EXPECT_EQ(info->at("CFBundleIdentifier"), InfoValue{std::string("app.orvane.desktop")});
    EXPECT_EQ(info->at("QorBuildDirty"), InfoValue{true});
    EXPECT_EQ(info->at("QorEdition"), InfoValue{std::string("Fr&ee")});
    EXPECT_EQ(info->at("Count"), InfoValue{std::int64_t(42)});
    // Dictionaries and lists are kept as a bare marker: their key is present, their content is
    // not.
    EXPECT_EQ(info->at("Nested"), InfoValue{InfoValue::Other{}});
    EXPECT_EQ(info->at("List"), InfoValue{InfoValue::Other{}});
    EXPECT_EQ(info->at("Empty"), InfoValue{std::string()});
    // A key inside a nested dictionary must not surface at the top level, where it could replace a
    // real entry of the same name.
    EXPECT_FALSE(info->contains("inner"));

    EXPECT_FALSE(parseInfoPlist(""));
    // Well-formed XML is not enough; this one has a dictionary but the wrong root element.
    EXPECT_FALSE(parseInfoPlist("<html><dict/></html>"));
    // The unclosed text spoils the whole input, so no partly read dictionary is returned.
    EXPECT_FALSE(parseInfoPlist("<plist><dict><key>a</key><string>b</dict></plist>"));
}

TEST_F(AppIdentityTest, ReadsTheBuiltBundle) {
    const auto plist = std::filesystem::path(orvane::testing::buildDir()) / "Orvane.app/Contents/Info.plist";
    ASSERT_TRUE(std::filesystem::exists(plist));
    AppIdentity::setSource(std::make_shared<BundleIdentitySource>(plist.string()));
    // The fallback would mean that no identifier was read from the file.
    EXPECT_NE(AppIdentity::bundleID(), AppIdentity::fallbackBundleID);
    EXPECT_FALSE(AppIdentity::edition().empty());
    const auto stamp = AppIdentity::buildStamp();
    // The values change from build to build, so only their presence is checked.
    EXPECT_TRUE(stamp.version);
    EXPECT_TRUE(stamp.buildDate);
    EXPECT_TRUE(stamp.dirty.has_value()) << "the build writes the dirty flag as a Boolean";
    EXPECT_TRUE(stamp.commit) << "built from a git checkout";

    // The test executable sits outside any bundle.
    AppIdentity::setSource(std::make_shared<BundleIdentitySource>());
    EXPECT_EQ(AppIdentity::bundleID(), AppIdentity::fallbackBundleID);
}
