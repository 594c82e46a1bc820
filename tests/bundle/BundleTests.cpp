// The build lays out the application folder that the application and its engine launcher expect.

#include "support/TestPaths.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {
fs::path bundle() {
    return fs::path(orvane::testing::buildDir()) / "Orvane.app";
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST(Bundle, HoldsTheExecutableAndTheEngineWithItsInterpreter) {
    const fs::path contents = bundle() / "Contents";
    EXPECT_TRUE(fs::is_regular_file(contents / "MacOS" / "orvane"));

    const fs::path interpreter = contents / "Resources/QorBackend/python/bin/python3.12";
    ASSERT_TRUE(fs::is_symlink(interpreter));
    EXPECT_TRUE(fs::exists(interpreter)) << "the link points at an interpreter that exists";

    const fs::path engine = contents / "Resources/QorBackend/site-packages/orvane";
    EXPECT_TRUE(fs::is_regular_file(engine / "__init__.py"));
    EXPECT_FALSE(fs::exists(engine / "__pycache__"));
}

TEST(Bundle, InfoPlistCarriesIdentityVersionBuildStampAndEdition) {
    const std::string plist = readFile(bundle() / "Contents" / "Info.plist");
    ASSERT_FALSE(plist.empty());
    for (const char* key : {"CFBundleIdentifier", "CFBundleShortVersionString", "QorBuildDate",
                            "QorBuildDirty", "QorEdition"}) {
        EXPECT_NE(plist.find(std::string("<key>") + key + "</key>"), std::string::npos) << key;
    }
    // Built from a git checkout, so the commit is known.
    EXPECT_NE(plist.find("<key>QorBuildCommit</key>"), std::string::npos);
    EXPECT_TRUE(plist.find("<true/>") != std::string::npos || plist.find("<false/>") != std::string::npos)
        << "the dirty flag is a Boolean";
}
