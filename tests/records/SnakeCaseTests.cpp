#include "records/SnakeCase.h"

#include <gtest/gtest.h>

using orvane::records::convertFromSnakeCase;
using orvane::records::convertToSnakeCase;
using orvane::records::fieldNameOf;

struct NameAndKey {
    const char* name;
    const char* key;
};

TEST(SnakeCase, FieldNamesBecomeKeysAndComeBack) {
    const NameAndKey cases[] = {
        {"activeSourceId", "active_source_id"},
        {"uptimeS", "uptime_s"},
        {"captureUtcUncertaintyS", "capture_utc_uncertainty_s"},
        {"nObservationsByBand", "n_observations_by_band"},
        {"linearityR2", "linearity_r2"}, // the digit stays with its capital
        {"fovHDeg", "fov_h_deg"},        // a lone capital between two words is a word of its own
        {"apiKeyMasked", "api_key_masked"},
        {"baseUrl", "base_url"},
        {"mediaPtsS", "media_pts_s"},
        {"x", "x"},
        {"id", "id"},
        {"hip", "hip"},
    };
    for (const auto& [name, key] : cases) {
        EXPECT_EQ(convertToSnakeCase(name), key) << name;
        EXPECT_EQ(convertFromSnakeCase(key), name) << key;
    }
}

TEST(SnakeCase, WritingFollowsTheCapitalRuns) {
    const NameAndKey cases[] = {
        {"", ""},
        {"A", "a"},
        {"Id", "id"},
        {"aB", "a_b"},
        {"aBC", "a_bc"},    // no lower-case letter after the capital: the rest is the last word
        {"aBCd", "a_b_cd"}, // capitals before the last one form a word
        {"aBCDef", "a_bc_def"},
        {"a2B", "a2_b"},
        {"already_snake", "already_snake"},
    };
    for (const auto& [name, key] : cases) {
        EXPECT_EQ(convertToSnakeCase(name), key) << name;
    }
}

TEST(SnakeCase, ReadingKeys) {
    const NameAndKey cases[] = {
        {"uptime_s", "uptimeS"},
        {"UPTIME_S", "uptimeS"}, // capitals with underscores read as the lower-case form
        {"uptimeS", "uptimeS"},  // no inner underscore: taken as sent
        {"ID", "ID"},            // ... capitals included, so it is not `id`
        {"Period", "Period"},
        {"uptime__s", "uptimeS"},        // a doubled underscore acts as one
        {"_private_key", "_privateKey"}, // leading and trailing underscores are kept
        {"trailing_key__", "trailingKey__"},
        {"_x_", "_x_"},
        {"___", "___"},
        {"", ""},
        {"linearity_r2", "linearityR2"},
        {"a_2d", "a2d"},
    };
    for (const auto& [key, name] : cases) {
        EXPECT_EQ(convertFromSnakeCase(key), name) << key;
    }
}

TEST(SnakeCase, KeywordMembersDropTheirUnderscore) {
    EXPECT_EQ(fieldNameOf("protected_"), "protected");
    EXPECT_EQ(fieldNameOf("auto_"), "auto");
    EXPECT_EQ(fieldNameOf("id"), "id");
    EXPECT_EQ(fieldNameOf("_"), "_");
}

static_assert(convertToSnakeCase("fovHDeg") == "fov_h_deg");
static_assert(convertFromSnakeCase("fov_h_deg") == "fovHDeg");
