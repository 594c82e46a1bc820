/*
 * Pins the exact results of the small text helpers: path segments escaped for a URL, UTF-8 checks,
 * file sizes in words, and the errors the client makes itself. Tables pair each input with its
 * expected text, and no server is involved.
 */
#include "connection/APIError.h"
#include "connection/PathSegment.h"
#include "connection/TextBytes.h"

#include <gtest/gtest.h>

using namespace orvane::connection;

namespace {

// Escaping works on UTF-8 bytes, so "ç", the bytes C3 A7, becomes "%C3%A7". A percent sign is
// escaped like the rest, and dots are refused only when they are the whole segment, so "..a"
// passes.
TEST(PathSegment, EscapesEverythingButUnreservedCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"evt_20240101_0001", "evt_20240101_0001"},
        {"a/b", "a%2Fb"},
        {"a b", "a%20b"},
        {"x?y#z", "x%3Fy%23z"},
        {"100%", "100%25"},
        {"..a", "..a"},
        {"a.b-c~d", "a.b-c~d"},
        {"ç", "%C3%A7"},
        {"a:b@c", "a%3Ab%40c"},
    };
    for (const auto& [raw, encoded] : cases) {
        EXPECT_EQ(pathSegment(raw), encoded) << raw;
    }
}

TEST(PathSegment, EmptyAndDotSegmentsFailBeforeAnythingIsSent) {
    for (const char* bad : {"", ".", ".."}) {
        try {
            pathSegment(bad);
            // Reached only when nothing was thrown; without it an accepted segment would pass
            // unnoticed.
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const APIError& error) {
            EXPECT_EQ(error.status, 0);
            EXPECT_EQ(error.code, "invalid_path_segment");
            EXPECT_FALSE(error.message.empty());
        }
    }
}

TEST(TextBytes, Utf8Validity) {
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("plain"));
    EXPECT_TRUE(isValidUtf8("ação"));
    EXPECT_FALSE(isValidUtf8("a\xC3"));        // cut inside a character
    EXPECT_FALSE(isValidUtf8("\xFF\xFE"));     // never UTF-8
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));     // overlong
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80")); // surrogate
}

// Rounding comes before the choice of unit is final: 999,999 bytes are 999.999 kB, which would
// round to 1000 kB, so the text is "1 MB". The decimals allowed grow with the unit, none for kB
// (1500 gives "2 kB"), one for MB and two for GB, and trailing zeros are dropped.
TEST(APIError, FileSizeUsesDecimalUnitsAndTheBrazilianComma) {
    const std::pair<std::int64_t, std::string> cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 kB"},
        {1500, "2 kB"},
        {999'999, "1 MB"},
        {1'500'000, "1,5 MB"},
        {50'000'000, "50 MB"},
        {268'435'456, "268,4 MB"},
        {8'589'934'592, "8,59 GB"},
        {2'000'000'000'000, "2 TB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(fileSizeText(bytes), text) << bytes;
    }
}

TEST(APIError, ClientMadeErrorsCarryTheirStatusCodeAndText) {
    const APIError tooLarge = APIError::tooLarge(50'000'000);
    // Status 0 marks an error that no HTTP answer brought.
    EXPECT_EQ(tooLarge.status, 0);
    EXPECT_EQ(tooLarge.code, "too_large");
    EXPECT_EQ(tooLarge.message,
              "O arquivo excede o limite de 50 MB desta transferência, que foi interrompida.");
    EXPECT_STREQ(tooLarge.what(), tooLarge.message.c_str());

    const APIError readOnly = APIError::readOnly();
    EXPECT_EQ(readOnly.status, 403);
    EXPECT_EQ(readOnly.code, "read_only");
    EXPECT_EQ(
        readOnly.errorDescription(),
        "Este servidor foi compartilhado somente para leitura. Alterações devem ser feitas no servidor de "
        "origem com acesso de administrador.");

    const APIError redirect = APIError::redirectRefused(307);
    // The status of the refused answer is passed through.
    EXPECT_EQ(redirect.status, 307);
    EXPECT_EQ(redirect.code, "redirect_refused");

    EXPECT_EQ(APIError::decodeFailure("x").message, "Resposta inesperada do motor: x");
    EXPECT_EQ(APIError::identityMismatch().status, 409);
    EXPECT_EQ(APIError::administratorRequired().status, 403);
    EXPECT_EQ(APIError::invalidImage().message, "Imagem inválida");
}

} // namespace
