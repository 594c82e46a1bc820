// The plane resizer: the vector code gives the plain code's samples for every size it takes; the
// samples themselves (a size kept, halves averaged, a flat plane flat, a thin line kept at its
// place); and it writes nothing beyond the runs it owns, and refuses what it does not resize.

#include "platform/PlaneResizer.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using orvane::platform::PlaneResizer;

namespace {

// A plane with the room after its lines that the resizer reads.
struct Plane {
    Plane(QSize size, int stride)
        : size(size)
        , stride(stride)
        , samples(std::size_t(stride) * std::size_t(size.height()) + PlaneResizer::sourceSlack, 0) {}

    std::uint8_t& at(int x, int y) { return samples[std::size_t(y) * std::size_t(stride) + std::size_t(x)]; }

    QSize size;
    int stride;
    std::vector<std::uint8_t> samples;
};

// The resized plane, each line `stride` apart, `guard` filling what the resizer must not write.
struct Resized {
    Resized(QSize size, int stride, std::uint8_t guard)
        : size(size)
        , stride(stride)
        , samples(std::size_t(stride) * std::size_t(size.height() + 1), guard) {}

    std::uint8_t at(int x, int y) const {
        return samples[std::size_t(y) * std::size_t(stride) + std::size_t(x)];
    }

    QSize size;
    int stride;
    std::vector<std::uint8_t> samples;
};

Resized resize(const Plane& plane, QSize to, PlaneResizer::Code code, int extra = 0) {
    Resized out(to, PlaneResizer::writtenWidth(to.width()) + extra, 0xA5);
    PlaneResizer resizer;
    EXPECT_TRUE(resizer.setCode(code));
    EXPECT_TRUE(
        resizer.resize(plane.samples.data(), plane.stride, plane.size, out.samples.data(), out.stride, to));
    return out;
}

// Each vector path the processor runs, forced in turn: an AVX2 processor would otherwise never run
// the SSSE3 path (nor the AVX2 path's SSSE3 tail on a width of a single run).
TEST(PlaneResizer, EachVectorPathGivesThePlainCodesSamples) {
    struct Case {
        QSize from, to;
    };
    const Case cases[] = {
        {{1280, 720}, {1102, 620}}, // the live picture on the observe screen
        {{640, 360}, {551, 310}},   // its chroma
        {{1920, 1080}, {1060, 596}},
        {{1920, 1080}, {960, 540}}, // exactly half
        {{3840, 2160}, {2049, 1081}},
        {{17, 9}, {9, 5}},
        {{101, 77}, {200, 150}}, // larger
        {{8, 8}, {8, 8}},
        {{1, 1}, {1, 1}},
        {{2, 1}, {1, 1}},
        {{1, 37}, {1, 20}}, // one sample wide
        {{1, 1}, {13, 3}},
        {{33, 3}, {31, 2}},
        {{320, 240}, {275, 206}},
        {{15, 16}, {24, 9}},
    };
    struct Path {
        const char* name;
        PlaneResizer::Code code;
    };
    const Path paths[] = {{"AVX2", PlaneResizer::Code::avx2}, {"SSSE3", PlaneResizer::Code::ssse3}};
    int compared = 0;
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        if (!PlaneResizer().setCode(path.code)) {
            continue; // not on this processor
        }
        ++compared;
        std::mt19937 random(7);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.from.width() << "x" << c.from.height() << " to "
                                            << c.to.width() << "x" << c.to.height());
            Plane plane(c.from, c.from.width() + 3);
            std::generate(plane.samples.begin(), plane.samples.end(), [&] { return std::uint8_t(random()); });
            const Resized vector = resize(plane, c.to, path.code, 5);
            const Resized plain = resize(plane, c.to, PlaneResizer::Code::plain, 5);
            for (int y = 0; y < c.to.height(); ++y) {
                for (int x = 0; x < c.to.width(); ++x) {
                    ASSERT_EQ(vector.at(x, y), plain.at(x, y)) << "at " << x << "," << y;
                }
            }
        }
    }
    if (compared == 0) {
        GTEST_SKIP() << "the processor runs neither vector path";
    }
}

TEST(PlaneResizer, KeepsAveragesAndPlacesTheSamples) {
    for (const PlaneResizer::Code code : {PlaneResizer::Code::best, PlaneResizer::Code::plain}) {
        SCOPED_TRACE(code == PlaneResizer::Code::best ? "vector code" : "plain code");
        std::mt19937 random(3);
        Plane plane(QSize(40, 20), 48);
        std::generate(plane.samples.begin(), plane.samples.end(), [&] { return std::uint8_t(random()); });

        const Resized same = resize(plane, QSize(40, 20), code);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 40; ++x) {
                ASSERT_EQ(same.at(x, y), plane.at(x, y))
                    << "a size kept keeps every sample, at " << x << "," << y;
            }
        }
        const Resized half = resize(plane, QSize(20, 10), code);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 20; ++x) {
                const int sum = plane.at(2 * x, 2 * y) + plane.at(2 * x + 1, 2 * y) +
                                plane.at(2 * x, 2 * y + 1) + plane.at(2 * x + 1, 2 * y + 1);
                ASSERT_NEAR(half.at(x, y), sum / 4.0, 1.0)
                    << "half: the four samples averaged, at " << x << "," << y;
            }
        }

        Plane flat(QSize(1280, 720), 1280);
        std::fill(flat.samples.begin(), flat.samples.end(), std::uint8_t(200));
        for (const QSize to : {QSize(1102, 620), QSize(1500, 900), QSize(641, 361)}) {
            const Resized out = resize(flat, to, code);
            for (int y = 0; y < to.height(); ++y) {
                for (int x = 0; x < to.width(); ++x) {
                    ASSERT_EQ(out.at(x, y), 200) << to.width() << ": flat at " << x << "," << y;
                }
            }
        }

        // A one-sample line (a star's column) shrunk by a seventh stays visible, where it was.
        Plane line(QSize(700, 10), 700);
        for (int y = 0; y < 10; ++y) {
            line.at(350, y) = 255;
        }
        const Resized shrunk = resize(line, QSize(600, 10), code);
        int brightest = 0;
        int where = -1;
        for (int x = 0; x < 600; ++x) {
            if (shrunk.at(x, 5) > brightest) {
                brightest = shrunk.at(x, 5);
                where = x;
            }
        }
        EXPECT_GE(brightest, 128);
        EXPECT_NEAR(where, 350 * 600 / 700, 1);
    }
}

TEST(PlaneResizer, WritesOnlyItsRunsAndRefusesWhatItDoesNotResize) {
    Plane plane(QSize(99, 31), 99);
    std::fill(plane.samples.begin(), plane.samples.end(), std::uint8_t(10));
    for (const PlaneResizer::Code code : {PlaneResizer::Code::best, PlaneResizer::Code::plain}) {
        const QSize to(53, 17);
        const Resized out = resize(plane, to, code, 11);
        for (int y = 0; y <= to.height(); ++y) {
            for (int x = 0; x < out.stride; ++x) {
                const bool owned = y < to.height() && x < PlaneResizer::writtenWidth(to.width());
                if (!owned) {
                    ASSERT_EQ(out.at(x, y), 0xA5) << "written past its runs at " << x << "," << y;
                }
            }
        }
    }

    PlaneResizer resizer;
    std::vector<std::uint8_t> target(4096, 0xA5);
    for (const QSize to : {QSize(49, 31), QSize(99, 15), QSize(0, 10), QSize(10, 0)}) {
        EXPECT_FALSE(PlaneResizer::resizes(plane.size, to));
        EXPECT_FALSE(resizer.resize(plane.samples.data(), plane.stride, plane.size, target.data(), 64, to));
    }
    EXPECT_FALSE(resizer.resize(nullptr, 99, plane.size, target.data(), 64, QSize(60, 20)));
    EXPECT_TRUE(std::all_of(target.begin(), target.end(), [](std::uint8_t b) { return b == 0xA5; }));
    EXPECT_TRUE(
        resizer.resize(plane.samples.data(), plane.stride, plane.size, target.data(), 64, QSize(50, 16)))
        << "exactly half";
}

} // namespace
