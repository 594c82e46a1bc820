/*
 * Compares the colours Theme hands out with a table of expected components, then checks that the
 * dark palette takes chosen roles from those same colours. The table is written in fractions from
 * 0 to 1, while QColor stores 16-bit integers, so components are compared within one storage step.
 */
#include "presentation/Theme.h"

#include <gtest/gtest.h>

using orvane::presentation::Theme;

TEST(Theme, HoldsThePaletteExactly) {
    struct Row {
        const char* name;
        const QColor& color;
        double red, green, blue, opacity;
    };
    const Row rows[] = {
        {"background", Theme::background(), 0.025, 0.032, 0.041, 1},
        {"panel", Theme::panel(), 0.047, 0.059, 0.073, 1},
        {"panelRaised", Theme::panelRaised(), 0.068, 0.083, 0.1, 1},
        {"header", Theme::header(), 0.031, 0.04, 0.05, 1},
        {"inspector", Theme::inspector(), 0.036, 0.046, 0.057, 1},
        {"border", Theme::border(), 1, 1, 1, 0.075},
        {"borderStrong", Theme::borderStrong(), 1, 1, 1, 0.14},
        {"cyan", Theme::cyan(), 0.263, 0.788, 0.929, 1},
        {"cyanDim", Theme::cyanDim(), 0.263, 0.788, 0.929, 0.18},
        {"selection", Theme::selection(), 0.035, 0.235, 0.33, 1},
        {"textPrimary", Theme::textPrimary(), 1, 1, 1, 0.92},
        {"textSecondary", Theme::textSecondary(), 1, 1, 1, 0.62},
        {"textTertiary", Theme::textTertiary(), 1, 1, 1, 0.42},
        {"green", Theme::green(), 0.36, 0.8, 0.47, 1},
        {"red", Theme::red(), 0.93, 0.36, 0.36, 1},
        {"orange", Theme::orange(), 0.98, 0.62, 0.24, 1},
        {"yellow", Theme::yellow(), 0.96, 0.8, 0.3, 1},
        {"gray", Theme::gray(), 1, 1, 1, 0.35},
    };
    // 16-bit components: one step is 1/65535.
    constexpr double step = 1.0 / 65535;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // QColor's equality also compares the colour model, so a colour held as HSV would fail
        // here even if it looked the same.
        EXPECT_EQ(row.color, row.color.toRgb()) << "held as plain RGB";
        // Storing 0.263 rounds 17235.7 to 17236, well within one step. Rounded to 8 bits it would
        // be 67/255, about 17 steps off, and fail.
        EXPECT_NEAR(row.color.redF(), row.red, step);
        EXPECT_NEAR(row.color.greenF(), row.green, step);
        EXPECT_NEAR(row.color.blueF(), row.blue, step);
        EXPECT_NEAR(row.color.alphaF(), row.opacity, step);
    }
    // Equal addresses show that both calls return the same object.
    EXPECT_EQ(&Theme::cyan(), &Theme::cyan()) << "each colour is built once";
}

TEST(Theme, DarkPaletteIsBuiltFromTheColours) {
    const QPalette& palette = Theme::darkPalette();
    EXPECT_EQ(palette.color(QPalette::Window), Theme::background());
    EXPECT_EQ(palette.color(QPalette::WindowText), Theme::textPrimary());
    EXPECT_EQ(palette.color(QPalette::Highlight), Theme::selection());
    // Names the Disabled group because the lookups above read the palette's current group.
    EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text), Theme::textTertiary());
}
