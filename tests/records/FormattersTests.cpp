#include "records/Formatters.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>

namespace Formatters = orvane::records::Formatters;
using namespace std::chrono;

namespace {

// Runs a test in a fixed time zone: three hours west of UTC, no daylight saving.
class InBrasilia : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) {
            saved_ = tz;
        }
        setenv("TZ", "<-03>3", 1);
        tzset();
    }
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

sys_time<milliseconds> at(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms = 0) {
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms};
}

} // namespace

TEST(Formatters, DatesReadTheInternetDateTimeForms) {
    struct Case {
        const char* text;
        sys_time<milliseconds> expected;
    };
    const Case readable[] = {
        {"2024-05-01T12:00:00.250Z", at(2024, 5, 1, 12, 0, 0, 250)},
        {"2024-05-01T12:00:00Z", at(2024, 5, 1, 12, 0, 0)},
        {"2024-05-01T09:00:00-03:00", at(2024, 5, 1, 12, 0, 0)},
        {"2024-05-01T14:30:00+02:30", at(2024, 5, 1, 12, 0, 0)},
        {"2024-05-01T12:00:00.123456+00:00", at(2024, 5, 1, 12, 0, 0, 123)},
        {"1969-12-31T23:59:59Z", at(1969, 12, 31, 23, 59, 59)},
        {"2024-02-29T00:00:00Z", at(2024, 2, 29, 0, 0, 0)},
    };
    for (const auto& [text, expected] : readable) {
        const auto parsed = Formatters::date(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(floor<milliseconds>(*parsed), expected) << text;
    }
    EXPECT_EQ(Formatters::date("2024-05-01T12:00:00.123456789Z")->time_since_epoch() % seconds{1},
              nanoseconds{123456789});

    const std::optional<std::string_view> unreadable[] = {
        std::nullopt,
        "",
        "unknown",
        "Unknown",
        "2024-05-01",
        "2024-05-01T12:00:00",
        "2024-05-01 12:00:00Z",
        "2024-05-01T12:00Z",
        "2024-05-01T12:00:00.Z",
        "2024-05-01T12:00:00+0300",
        "2024-13-01T12:00:00Z",
        "2023-02-29T12:00:00Z",
        "2024-05-01T24:00:00Z",
        "2024-05-01T12:00:00Zjunk",
        "3024-05-01T12:00:00Z",
    };
    for (const auto& text : unreadable) {
        EXPECT_FALSE(Formatters::date(text)) << text.value_or("<absent>");
    }
}

TEST_F(InBrasilia, DatesAndClockTimesShowInTheLocalTimeZone) {
    EXPECT_EQ(Formatters::utc("2024-05-01T12:00:05.900Z"), "01/05/2024, 09:00:05");
    EXPECT_EQ(Formatters::utc("2024-01-01T01:02:03Z"), "31/12/2023, 22:02:03");
    EXPECT_EQ(Formatters::utcShort("2024-05-01T12:00:05Z"), "01/05 09:00:05");
    EXPECT_EQ(Formatters::utcShort("2024-05-01T09:00:05-03:00"), "01/05 09:00:05");
    for (const char* text : {"unknown", "", "not a date", "2024-05-01"}) {
        EXPECT_EQ(Formatters::utc(text), "Desconhecido") << text;
        EXPECT_EQ(Formatters::utcShort(text), "Desconhecido") << text;
    }
    EXPECT_EQ(Formatters::utc(std::nullopt), "Desconhecido");
    EXPECT_EQ(Formatters::clock(at(2024, 5, 1, 2, 3, 4, 999)), "23:03:04");
}

TEST(Formatters, MediaTimes) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::optional<double> seconds;
        const char* full;
        const char* brief;
    };
    const Case cases[] = {
        {0.0, "00:00:00,0", "00:00:00"},
        {3725.46, "01:02:05,4", "01:02:05"},
        {1.99, "00:00:01,9", "00:00:01"}, // tenths are truncated, not rounded
        {59.95, "00:00:59,9", "00:00:59"},
        {59.9, "00:00:59,8", "00:00:59"}, // the fraction as the double holds it: 0.8999...
        {360000.0, "100:00:00,0", "100:00:00"},
        {-0.5, "—", "—"},
        {std::nullopt, "—", "—"},
        {inf, "—", "—"},
        {nan, "—", "—"},
        {1e19, "—", "—"}, // beyond any clip position
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Formatters::mediaTime(c.seconds), c.full) << c.seconds.value_or(-1);
        EXPECT_EQ(Formatters::mediaTimeShort(c.seconds), c.brief) << c.seconds.value_or(-1);
    }
}

TEST(Formatters, Numbers) {
    struct Case {
        double value;
        int digits;
        const char* text;
    };
    const Case cases[] = {
        {3.0, 2, "3"},
        {-2.0, 2, "-2"},
        {-0.0, 1, "0"},
        {2.5, 1, "2,5"},
        {2.25, 1, "2,2"}, // half to even
        {2.35, 1, "2,4"},
        {2.45, 1, "2,4"}, // rounded as written (2.45), not as stored (2.4500000000000002)
        {0.1, 0, "0"},
        {0.6, 0, "1"},
        {1234.5, 1, "1234,5"},
        {1234.5678, 2, "1234,57"},
        {9.96, 1, "10"},
        {0.05, 1, "0"},
        {1e-7, 2, "0"},
        {-1.25, 1, "-1,2"},
        {123456789012.35, 1, "123456789012,4"},
        {1e12, 1, "1000000000000"}, // integral but not below the limit: through the formatter
        {-1e12, 0, "-1000000000000"},
        {1e21, 2, "1000000000000000000000"},
        {1.5, -1, "2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Formatters::number(c.value, c.digits), c.text) << c.value << " with " << c.digits;
    }
}

// No reading is known for a value that is not finite: a dash, never "NaN" or "inf", and no unit
// after it.
TEST(Formatters, ValuesThatAreNotFiniteReadAsADash) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::optional<double> value;
        const char* number;
        const char* measure;
    };
    const Case cases[] = {
        {nan, "—", "—"},
        {-nan, "—", "—"},
        {inf, "—", "—"},
        {-inf, "—", "—"},
        {std::nullopt, nullptr, "—"},
        {2.25, "2,2", "2,2 s"},
        {-0.0, "0", "0 s"},
        {1e21, "1000000000000000000000", "1000000000000000000000 s"},
    };
    for (const Case& c : cases) {
        if (c.number != nullptr) {
            EXPECT_EQ(Formatters::number(*c.value, 1), c.number) << c.value.value_or(0);
        }
        EXPECT_EQ(Formatters::measure(c.value, 1, " s"), c.measure) << c.value.value_or(0);
    }
    EXPECT_EQ(Formatters::age(nan), "—");
    EXPECT_EQ(Formatters::age(-inf), "—");
}

TEST(Formatters, Ages) {
    struct Case {
        std::optional<double> seconds;
        const char* text;
    };
    const Case cases[] = {
        {0.4, "há menos de 1 s"},
        {-5.0, "há menos de 1 s"},
        {1.0, "há 1 s"},
        {59.9, "há 59 s"},
        {60.0, "há 1 min"},
        {3599.0, "há 59 min"},
        {3600.0, "há 1 h"},
        {5400.0, "há 1,5 h"},
        {7200.0, "há 2 h"},
        {std::nullopt, "—"},
        {std::numeric_limits<double>::infinity(), "—"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Formatters::age(c.seconds), c.text) << c.seconds.value_or(-1);
    }
}
