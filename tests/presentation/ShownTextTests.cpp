// What a view lays out of a text of any length.

#include "presentation/ShownText.h"

#include <gtest/gtest.h>

using namespace orvane::presentation;

// Lengths count UTF-16 units, and the ellipsis comes on top of the limit. In "ab", star, "cd" the
// star takes units 3 and 4, so a cut at 3 falls back to "ab" while a cut at 4 keeps the star.
TEST(ShownText, CutsOnlyWhatIsLongerAndNeverInsideACharacter) {
    const QString star = QString::fromUtf8("\xF0\x9F\x8C\x9F"); // one character, two UTF-16 units
    struct Case {
        const char* what;
        QString text;
        qsizetype characters;
        QString shown;
    };
    const Case cases[] = {
        {"shorter", "Poste", 8, "Poste"},
        {"exactly as long", "Poste", 5, "Poste"},
        {"longer", "Luz em movimento", 3, QString("Luz") + QChar(0x2026)},
        {"the cut falls inside a pair", "ab" + star + "cd", 3, "ab" + QString(QChar(0x2026))},
        {"the cut falls after a pair", "ab" + star + "cd", 4, "ab" + star + QChar(0x2026)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShownText::bounded(c.text, c.characters), c.shown) << c.what;
    }
    const QString huge(1 << 20, QLatin1Char('M'));
    EXPECT_EQ(ShownText::bounded(huge, ShownText::lineCharacters).size(), ShownText::lineCharacters + 1);
}

// The limit counts UTF-16 units here as well, not bytes. Of three stars with a limit of 5, two
// take 4 units and a third would need 6, so two remain. A stray continuation byte becomes one
// U+FFFD and counts as one.
TEST(ShownText, CutsUtf8AsItsCharactersWithoutReadingPastTheCut) {
    const std::string star = "\xF0\x9F\x8C\x9F";
    struct Case {
        const char* what;
        std::string text;
        qsizetype characters;
        std::string shown;
    };
    const Case cases[] = {
        {"shorter", "Poste", 8, "Poste"},
        {"longer", "Luz em movimento", 3, "Luz\u2026"},
        {"two-byte characters", "a\u00e7\u00e3o e mais", 4, "a\u00e7\u00e3o\u2026"},
        {"the cut falls inside a pair", "ab" + star + "cd", 3, "ab\u2026"},
        {"four-byte characters only", star + star + star, 5, star + star + "\u2026"},
        {"a run of stray continuation bytes", std::string(40, '\x80'), 2, "\uFFFD\uFFFD\u2026"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShownText::boundedUtf8(c.text, c.characters), c.shown) << c.what;
    }
    std::string huge(1 << 20, 'M');
    const std::string shown = ShownText::boundedUtf8(huge, ShownText::noticeCharacters);
    // Each M is one byte and one unit, so the kept part has as many bytes as the limit; the
    // ellipsis adds three more.
    EXPECT_EQ(shown, std::string(std::size_t(ShownText::noticeCharacters), 'M') + "\u2026");
}
