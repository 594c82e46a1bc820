/*
 * Checks that the symbol names the sources use, the symbol table and the loaded fonts agree. One
 * test scans the source tree with regular expressions and looks up each name it finds; another
 * goes the opposite way, from the table's names to the glyphs in the icon font. The rest cover
 * unknown names, the drawing of a pixmap and the text fonts. Font checks go through QFontInfo,
 * which reports the font actually matched, so a silent substitute shows up.
 */
#include "support/TestPaths.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QFontInfo>
#include <QRawFont>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using orvane::widgets::SymbolName;
using orvane::widgets::Symbols;
using orvane::widgets::Typography;

namespace {

// Every symbol name written in the application's sources, with the first file that uses it.
// QRegularExpression rather than std::regex: the standard library's matcher recurses once per
// character and overflows the stack on a long source file in a sanitizer build.
std::map<std::string, std::string> symbolNamesInSources() {
    const QRegularExpression literal(QStringLiteral(R"re("([^"\\]+)"_sym\b)re"));
    // Accepts parentheses or braces and an optional std::string wrapper, so both SymbolName("a.b")
    // and SymbolName{std::string("a.b")} yield a.b.
    const QRegularExpression constructed(
        QStringLiteral(R"re(SymbolName\s*[({]\s*(?:std::string\s*[({]\s*)?"([^"\\]+)")re"));
    const QRegularExpression lookedUp(
        QStringLiteral(R"re(Symbols::(?:codepoint|isMapped)\s*\(\s*"([^"\\]+)")re"));
    std::map<std::string, std::string> found;
    const fs::path root = fs::path(orvane::testing::sourceDir()) / "Orvane";
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) {
            continue;
        }
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const QString source = QString::fromStdString(text.str());
        for (const QRegularExpression* pattern : {&literal, &constructed, &lookedUp}) {
            for (auto it = pattern->globalMatch(source); it.hasNext();) {
                // Group 1 is the bare name in all three patterns. emplace leaves an existing entry
                // alone, so a repeated name keeps the file visited first.
                found.emplace(it.next().captured(1).toStdString(), fs::relative(entry.path(), root).string());
            }
        }
    }
    return found;
}

} // namespace

TEST(Symbols, EveryNameUsedInTheSourcesIsMapped) {
    const auto used = symbolNamesInSources();
    // An empty map would let the loop below pass without checking anything, so a name known to be
    // in use must be found first.
    ASSERT_TRUE(used.contains("info.circle")) << "the walk must see the sources";
    for (const auto& [name, file] : used) {
        EXPECT_TRUE(Symbols::isMapped(name))
            << "symbol \"" << name << "\" used in " << file << " has no mapping";
    }
}

TEST(Symbols, EveryMappedGlyphExistsInTheIconFont) {
    const QFont font = Symbols::font(20);
    EXPECT_EQ(QFontInfo(font).family(), Symbols::fontFamily()) << "the icon font is loaded";
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    for (std::string_view name : Symbols::mappedNames()) {
        // The dereference relies on every name from mappedNames() having a code point.
        const char16_t point = *Symbols::codepoint(name);
        EXPECT_TRUE(raw.supportsCharacter(QChar(point))) << name;
    }
}

TEST(Symbols, UnknownNamesAreNotMappedButStillDraw) {
    EXPECT_FALSE(Symbols::isMapped("no.such.symbol"));
    EXPECT_FALSE(Symbols::isMapped("Info.circle")) << "names are compared exactly";
    EXPECT_EQ(Symbols::glyph(SymbolName("no.such.symbol")).size(), 1);
    const QImage image = Symbols::pixmap(SymbolName("info.circle"), Qt::white, 24).toImage();
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y) {
        for (int x = 0; x < image.width() && !drawn; ++x) {
            // Alpha runs from 0 to 255, so one pixel more than about half opaque counts as drawn
            // and ends both loops; fainter edge pixels do not.
            drawn = qAlpha(image.pixel(x, y)) > 128;
        }
    }
    EXPECT_TRUE(drawn);
}

TEST(Typography, InterIsTheSystemFont) {
    EXPECT_EQ(QFontInfo(Typography::systemFont(13)).family(), "Inter");
    EXPECT_EQ(QFontInfo(Typography::headline()).weight(), QFont::Bold);
    EXPECT_TRUE(QFontInfo(Typography::monospacedFont(10)).fixedPitch());
}
