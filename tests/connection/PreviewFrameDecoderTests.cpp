/*
 * Checks how one part of a preview stream, already split into headers and body, becomes a frame:
 * the number, times and overlay come from the headers, the picture from the body. A test calls
 * decode for both steps, or readHeaders and then decodePicture on the same frame when it must say
 * which pictures are wanted. The decoder keeps its settings (width limit, shown area, unseen)
 * between calls, so the order of the setters decides the size expected next. Some tests also bound
 * peak memory, so that a size claimed in a header cannot cause a large allocation.
 */
#include "connection/PreviewFrameDecoder.h"
#include "platform/JpegSamples.h"
#include "support/PeakMemory.h"

#include <QBuffer>
#include <cmath>
#include <gtest/gtest.h>

using orvane::connection::PreviewFrame;
using orvane::connection::PreviewFrameDecoder;
using orvane::connection::PreviewPartHeaders;
using orvane::platform::ManualClock;

namespace {

// The result is a plain integer, so -1 stands for a missing or unreadable number, while another
// negative number such as -3 is passed through.
TEST(PreviewFrameDecoder, ReadsTheFrameNumber) {
    struct Case {
        std::optional<QByteArray> value;
        std::int64_t seq;
    };
    // One sign may stand before the digits. Anything else refuses the whole value instead of
    // cutting it short: "4.0" gives -1, not 4, and "12a" gives -1, not 12.
    const std::vector<Case> cases = {
        {std::nullopt, -1},
        {"", -1},
        {"42", 42},
        {"+7", 7},
        {"-3", -3},
        {"0", 0},
        {"4.0", -1},
        {"12a", -1},
        {"++1", -1},
        {"+", -1},
        {"9223372036854775807", 9223372036854775807},
        {"9223372036854775808", -1}, // one past the largest: out of range, not wrapped
        {"-9223372036854775809", -1},
        {"99999999999999999999999999", -1},
    };
    // An absent header and an empty one both expect -1, so the message prints "none" for the
    // absent one to tell the two rows apart.
    for (const Case& c : cases) {
        EXPECT_EQ(PreviewFrameDecoder::readSequence(c.value), c.seq)
            << (c.value ? c.value->toStdString() : "none");
    }
}

// A missing time has a state of its own, nullopt, since a negative time such as -0.5 is a real
// value. The whole text must be a number: "1.5s" is refused, not read as 1.5.
TEST(PreviewFrameDecoder, ReadsTheMediaTime) {
    EXPECT_EQ(PreviewFrameDecoder::readMediaTime("12.345"), 12.345);
    EXPECT_EQ(PreviewFrameDecoder::readMediaTime("+1e2"), 100.0);
    EXPECT_EQ(PreviewFrameDecoder::readMediaTime("-0.5"), -0.5);
    EXPECT_EQ(PreviewFrameDecoder::readMediaTime(std::nullopt), std::nullopt);
    EXPECT_EQ(PreviewFrameDecoder::readMediaTime(""), std::nullopt);
    EXPECT_EQ(PreviewFrameDecoder::readMediaTime("1.5s"), std::nullopt);
    EXPECT_EQ(PreviewFrameDecoder::readMediaTime("abc"), std::nullopt);
}

// Builds the header map by hand, so these tests do not depend on the part parser. Names go in
// exactly as written and must therefore be in lower case, the form in which the parser delivers
// them.
PreviewPartHeaders headers(std::initializer_list<std::pair<const char*, QByteArray>> items) {
    PreviewPartHeaders out;
    for (const auto& [name, value] : items) {
        out.insert(name, value);
    }
    return out;
}

TEST(PreviewFrameDecoder, BuildsFramesFromHeadersAndBody) {
    // The clock is not moved between decoding and the check of receivedAt, so the two times can be
    // compared for equality.
    ManualClock clock;
    PreviewFrameDecoder decoder(clock);
    const QByteArray jpeg = orvane::testing::encodeJpeg(orvane::testing::quadrants(64, 32));

    const PreviewFrame full = decoder.decode(
        headers({{"x-frame-seq", "5"},
                 {"x-media-pts", "1.25"},
                 {"x-capture-utc", "2025-03-01T22:10:05.120Z"},
                 {"x-overlay",
                  R"({"w": 640, "h": 320, "regions": [], "tracks": [{"id": "t1", "label": "Céu"}]})"}}),
        jpeg);
    EXPECT_EQ(full.seq, 5);
    EXPECT_EQ(full.mediaPts, 1.25);
    EXPECT_EQ(full.captureUtc, "2025-03-01T22:10:05.120Z");
    ASSERT_TRUE(full.overlay.has_value());
    EXPECT_EQ(full.overlay->w, 640.0);
    // A list sent as [] must arrive as a present but empty list, which is not the same as a list
    // that was not sent.
    ASSERT_TRUE(full.overlay->regions.has_value());
    EXPECT_TRUE(full.overlay->regions->empty());
    // The label has a character outside ASCII, which must come through the header bytes and the
    // JSON unchanged.
    EXPECT_EQ(full.overlay->tracks->front().label, "Céu");
    ASSERT_TRUE(full.image.has_value());
    EXPECT_EQ(full.image->size(), QSize(64, 32));
    EXPECT_EQ(full.receivedAt, clock.now());

    // Capture times: "unknown" and empty mean none; any other spelling is kept as text.
    EXPECT_EQ(decoder.decode(headers({{"x-frame-seq", "1"}, {"x-capture-utc", "unknown"}}), jpeg).captureUtc,
              std::nullopt);
    EXPECT_EQ(decoder.decode(headers({{"x-frame-seq", "1"}, {"x-capture-utc", ""}}), jpeg).captureUtc,
              std::nullopt);
    EXPECT_EQ(decoder.decode(headers({{"x-frame-seq", "1"}, {"x-capture-utc", "Unknown"}}), jpeg).captureUtc,
              "Unknown");

    // An overlay that does not read (bad JSON, a wrongly typed field) gives a frame without one.
    for (const QByteArray& overlay : {QByteArray("{not json"), QByteArray(R"({"w": "wide"})"),
                                      QByteArray(R"({"tracks": [{"label": "no id"}]})")}) {
        const PreviewFrame frame =
            decoder.decode(headers({{"x-frame-seq", "2"}, {"x-overlay", overlay}}), jpeg);
        // One wrong field drops the whole overlay: a single track without an id is enough, and the
        // track is not merely left out. The picture does not depend on the overlay and is still
        // decoded.
        EXPECT_FALSE(frame.overlay.has_value()) << overlay.toStdString();
        EXPECT_TRUE(frame.image.has_value());
    }

    // Without a usable frame number the picture is not decoded.
    for (const QByteArray& seq : {QByteArray(), QByteArray("x"), QByteArray("18446744073709551616")}) {
        PreviewPartHeaders h = headers({{"x-media-pts", "3"}});
        // The null array stands for a header that is not there at all. The last value is 2 to the
        // power 64, which would wrap to 0 in 64 bits and pass for a valid number.
        if (!seq.isNull()) {
            h.insert("x-frame-seq", seq);
        }
        const PreviewFrame frame = decoder.decode(h, jpeg);
        EXPECT_EQ(frame.seq, -1);
        EXPECT_FALSE(frame.image.has_value());
        // The other headers are still read when the number is unusable; only the picture is
        // skipped.
        EXPECT_EQ(frame.mediaPts, 3.0);
    }

    // An empty body and bytes that are no picture give no image.
    EXPECT_FALSE(decoder.decode(headers({{"x-frame-seq", "1"}}), "").image.has_value());
    // The body starts with the bytes of a real JPEG, so a check of the first bytes alone would
    // accept it; the decoding itself has to fail cleanly.
    EXPECT_FALSE(decoder.decode(headers({{"x-frame-seq", "1"}}), "\xff\xd8\xff garbage").image.has_value());

    // A picture in another format is read too.
    QByteArray png;
    // The buffer writes into png, which is declared first so that it outlives it. Saving opens the
    // buffer for writing, so it is not opened here.
    QBuffer buffer(&png);
    orvane::testing::quadrants(10, 6).save(&buffer, "PNG");
    const PreviewFrame fromPng = decoder.decode(headers({{"x-frame-seq", "1"}}), png);
    ASSERT_TRUE(fromPng.image.has_value());
    EXPECT_EQ(fromPng.image->size(), QSize(10, 6));
}

// A picture is reduced only when a limit is set, the picture is wider than it, and the overlay
// gives both sides of its own size. With that size, marks can be placed relative to the overlay,
// whatever the scale of the picture.
TEST(PreviewFrameDecoder, ReducesOnlyPicturesWiderThanAskedWhoseOverlayHasItsOwnSize) {
    PreviewFrameDecoder decoder;
    decoder.setMaxWidth(1280);
    const QByteArray wide = orvane::testing::encodeJpeg(orvane::testing::quadrants(1920, 1080), 70);
    const QByteArray narrow = orvane::testing::encodeJpeg(orvane::testing::quadrants(1280, 720), 70);
    const QByteArray sized = R"({"w": 1920, "h": 1080})";

    // Without an image the result is an invalid QSize, so a failed decode shows up as a size
    // mismatch and nothing empty is dereferenced.
    auto size = [&](const QByteArray& jpeg, std::optional<QByteArray> overlay) {
        PreviewPartHeaders h = headers({{"x-frame-seq", "1"}});
        if (overlay) {
            h.insert("x-overlay", *overlay);
        }
        const PreviewFrame frame = decoder.decode(h, jpeg);
        return frame.image ? frame.image->size() : QSize();
    };
    // 3/4 is the smallest scale whose picture still covers 1280 px (5/8 would give 1200).
    EXPECT_EQ(size(wide, sized), QSize(1440, 810));
    // 1280 is not wider than 1280: a picture exactly at the limit keeps its size.
    EXPECT_EQ(size(narrow, sized), QSize(1280, 720));
    // Marks placed in picture pixels (no overlay size) need the picture at its own size.
    EXPECT_EQ(size(wide, std::nullopt), QSize(1920, 1080));
    // A width without a height does not count as an overlay size, so the picture stays whole.
    EXPECT_EQ(size(wide, QByteArray(R"({"w": 1920})")), QSize(1920, 1080));
    // Clearing the limit turns the reduction off, even for the wide picture with a complete
    // overlay size.
    decoder.setMaxWidth(std::nullopt);
    EXPECT_EQ(size(wide, sized), QSize(1920, 1080));
}

// Told the area it is shown in, the decoder makes the picture at the size it takes there; the
// picture the crop is cut from, when asked for, is the one it made before, at the scale above.
TEST(PreviewFrameDecoder, MakesThePictureAtTheSizeItIsShownAt) {
    PreviewFrameDecoder decoder;
    decoder.setMaxWidth(1280);
    const QByteArray wide = orvane::testing::encodeJpeg(orvane::testing::quadrants(1920, 1080), 70);
    PreviewPartHeaders h = headers({{"x-frame-seq", "1"}});
    h.insert("x-overlay", R"({"w": 1920, "h": 1080})");
    // Taken before an area is set, this picture is the reference for the crop's picture below: 3/4
    // of 1920x1080, chosen by the width limit alone.
    const std::optional<QImage> before = decoder.decode(h, wide).image;
    ASSERT_TRUE(before);
    ASSERT_EQ(before->size(), QSize(1440, 810));

    // Samples the middle of each quarter, well away from the edges where scaling blends colours.
    // The tolerance of 24 leaves room for JPEG loss, but a swapped or shifted quarter still fails.
    auto expectQuadrants = [](const QImage& image) {
        const int w = image.width();
        const int hh = image.height();
        for (const auto& [at, colour] : {std::pair{QPoint(w / 4, hh / 4), QColor(Qt::red)},
                                         std::pair{QPoint(3 * w / 4, hh / 4), QColor(Qt::green)},
                                         std::pair{QPoint(w / 4, 3 * hh / 4), QColor(Qt::blue)},
                                         std::pair{QPoint(3 * w / 4, 3 * hh / 4), QColor(Qt::white)}}) {
            const QColor got = image.pixelColor(at);
            EXPECT_NEAR(got.red(), colour.red(), 24);
            EXPECT_NEAR(got.green(), colour.green(), 24);
            EXPECT_NEAR(got.blue(), colour.blue(), 24);
        }
    };
    struct Case {
        QSize area;
        QSize shown;
    };
    // The picture is fitted into the area with its 16:9 shape kept, and sides are rounded. For
    // 1100x700 the width decides: 1100 * 1080 / 1920 = 618.75, so 619. For 500x500 it is 281.25,
    // so 281. An area larger than the source enlarges it: 2000 wide gives 1125 high.
    for (const Case& c : {Case{{960, 540}, {960, 540}}, Case{{1100, 700}, {1100, 619}},
                          Case{{2000, 1200}, {2000, 1125}}, Case{{500, 500}, {500, 281}}}) {
        SCOPED_TRACE(c.area.width());
        decoder.setShownArea(c.area);
        const PreviewFrame shown = decoder.decode(h, wide);
        ASSERT_TRUE(shown.image);
        EXPECT_EQ(shown.image->size(), c.shown);
        // Both sizes stay those of the picture as sent, whatever size was made from it, so
        // positions can still be related to the source.
        EXPECT_EQ(shown.pictureSize, QSize(1920, 1080));
        EXPECT_EQ(shown.sentSize(), QSize(1920, 1080));
        EXPECT_FALSE(shown.wholeImage) << "none asked for";
        expectQuadrants(*shown.image);

        // Asked for both: one decode, the shown picture and the crop's, as it was made before.
        PreviewFrame both = PreviewFrameDecoder::readHeaders(h);
        decoder.decodePicture(both, wide, PreviewFrameDecoder::Pictures::shownAndWhole);
        ASSERT_TRUE(both.image && both.wholeImage);
        EXPECT_EQ(both.image->size(), c.shown);
        EXPECT_EQ(both.wholeImage->size(), before->size());
        // Compares addresses, not pixels: with both pictures present, detailedImage must hand out
        // wholeImage itself and not the smaller shown picture or a copy.
        EXPECT_EQ(&*both.detailedImage(), &*both.wholeImage);
        expectQuadrants(*both.image);
        expectQuadrants(*both.wholeImage);

        // Only the crop's: as before.
        PreviewFrame whole = PreviewFrameDecoder::readHeaders(h);
        decoder.decodePicture(whole, wide, PreviewFrameDecoder::Pictures::wholeOnly);
        // With wholeOnly the crop's picture arrives in image, not in wholeImage; code that asks
        // for it alone must look there.
        ASSERT_TRUE(whole.image);
        EXPECT_EQ(whole.image->size(), before->size());
        EXPECT_FALSE(whole.wholeImage);
    }

    // A crop's picture of the shown size is the shown picture itself.
    decoder.setShownArea(QSize(1440, 810));
    PreviewFrame same = PreviewFrameDecoder::readHeaders(h);
    decoder.decodePicture(same, wide, PreviewFrameDecoder::Pictures::shownAndWhole);
    ASSERT_TRUE(same.image);
    EXPECT_EQ(same.image->size(), QSize(1440, 810));
    // An empty wholeImage is no failure here. The area and the 3/4 scale both give 1440x810, so
    // one picture serves both uses and no second one is held in memory.
    EXPECT_FALSE(same.wholeImage);

    // Without an area again: as before.
    decoder.setShownArea(std::nullopt);
    EXPECT_EQ(decoder.decode(h, wide).image->size(), QSize(1440, 810));
}

// The scale must cover the target on both sides, so that the step to the exact size shrinks the
// decoded picture wherever the source is large enough.
TEST(PreviewFrameDecoder, TheShownPictureIsDecodedAtTheSmallestFastScaleThatCoversIt) {
    using Scale = orvane::platform::JpegScale;
    struct Case {
        QSize source, target;
        Scale scale;
    };
    // Only halvings are used. Half of 1920 is 960, so a target of 960 takes 1/2 and one of 961
    // already takes 1/1; 3/4 would cover 1100 but is not chosen. A width of 300 takes 1/4 (480),
    // as 1/8 gives 240. The ends are fixed: 10x5 stays at 1/8, and a target larger than the source
    // at 1/1.
    for (const Case& c : {Case{{1920, 1080}, {960, 540}, {1, 2}}, Case{{1920, 1080}, {961, 540}, {1, 1}},
                          Case{{1920, 1080}, {1100, 619}, {1, 1}}, Case{{1920, 1080}, {480, 270}, {1, 4}},
                          Case{{1920, 1080}, {300, 169}, {1, 4}}, Case{{1920, 1080}, {240, 135}, {1, 8}},
                          Case{{1920, 1080}, {10, 5}, {1, 8}}, Case{{1280, 720}, {2000, 1125}, {1, 1}}}) {
        const Scale got = PreviewFrameDecoder::shownScale(c.source, c.target);
        EXPECT_EQ(got, c.scale) << c.target.width() << "x" << c.target.height() << ": " << got.num << "/"
                                << got.denom;
    }
}

} // namespace

namespace {

// A small JPEG whose frame header claims `width` by `height`: decoding it as it claims would make a
// picture of that size from a few kilobytes.
QByteArray claimingSize(QByteArray jpeg, int width, int height) {
    // Starts behind the two bytes that open a JPEG and looks for a baseline (C0) or progressive
    // (C2) frame header. The loop bound keeps at + 8, the last byte written, inside the array.
    for (qsizetype at = 2; at + 9 < jpeg.size(); ++at) {
        const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
        if (static_cast<unsigned char>(jpeg[at]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            // Behind the marker come two bytes of length and one of precision, then height before
            // width, each with its high byte first. 16,000 is 0x3E80 and is written as 3E 80.
            jpeg[at + 5] = char(height >> 8);
            jpeg[at + 6] = char(height & 0xFF);
            jpeg[at + 7] = char(width >> 8);
            jpeg[at + 8] = char(width & 0xFF);
            return jpeg;
        }
    }
    // ADD_FAILURE is used because the fatal assertions cannot stand in a function that returns a
    // value. The bytes then go back unchanged, with the test already marked as failed.
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

} // namespace

TEST(PreviewFrameDecoder, RefusesAPicturePastTheEngineBoundBeforeDecodingIt) {
    const QByteArray small = orvane::testing::encodeJpeg(orvane::testing::quadrants(64, 48), 70);
    struct Case {
        const char* what;
        QByteArray body;
        QSize claimed;
    };
    // The last two rows break one bound each. 16,385 by 8 is only 131,080 pixels but has a side
    // too long; 8,000 by 6,000 has allowed sides but 48,000,000 pixels.
    const Case cases[] = {
        {"16,000 by 16,000", claimingSize(small, 16'000, 16'000), QSize(16'000, 16'000)},
        {"32,768 by 32,768", claimingSize(small, 32'768, 32'768), QSize(32'768, 32'768)},
        {"a side past 16,384", claimingSize(small, 16'385, 8), QSize(16'385, 8)},
        {"more than 40,000,000 pixels", claimingSize(small, 8'000, 6'000), QSize(8'000, 6'000)},
    };
    PreviewFrameDecoder decoder;
    for (const Case& c : cases) {
        for (const std::optional<QSize> area :
             {std::optional<QSize>(QSize(800, 600)), std::optional<QSize>()}) {
            SCOPED_TRACE(std::string(c.what) + (area ? ", shown" : ", hidden"));
            decoder.setShownArea(area);
            // The peak only ever grows until it is reset, so without this step an earlier, larger
            // peak would hide what this case allocates.
            ASSERT_TRUE(orvane::testing::resetPeakResident());
            const std::int64_t before = orvane::testing::peakResidentBytes();
            for (const auto pictures :
                 {PreviewFrameDecoder::Pictures::shown, PreviewFrameDecoder::Pictures::shownAndWhole,
                  PreviewFrameDecoder::Pictures::wholeOnly}) {
                // Each request starts from a fresh frame. The number read here must survive the
                // refusal, which touches only the picture's fields.
                PreviewFrame frame = PreviewFrameDecoder::readHeaders(headers({{"x-frame-seq", "7"}}));
                decoder.decodePicture(frame, c.body, pictures);
                EXPECT_FALSE(frame.image.has_value());
                EXPECT_FALSE(frame.wholeImage.has_value());
                EXPECT_TRUE(frame.pictureSize.isEmpty());
                EXPECT_EQ(frame.refusedSize, c.claimed) << "the view tells what was refused";
                EXPECT_EQ(frame.seq, 7);
            }
            if (orvane::testing::residentSizeIsMeaningful) {
                // At four bytes a pixel, 8,000 by 6,000 would need 192,000,000 bytes, well past
                // this limit, so decoding first and refusing afterwards would be noticed. For
                // 16,385 by 8 only the checks above can tell.
                EXPECT_LT(orvane::testing::peakResidentBytes() - before, orvane::testing::mebibytes(64));
            }
            // The next part is decoded as ever.
            const PreviewFrame next = decoder.decode(headers({{"x-frame-seq", "8"}}), small);
            ASSERT_TRUE(next.image.has_value());
            EXPECT_EQ(next.pictureSize, QSize(64, 48));
            // The refusal belongs to the frame, not to the decoder: the next frame starts without
            // a refused size.
            EXPECT_TRUE(next.refusedSize.isEmpty());
        }
    }
}

TEST(PreviewFrameDecoder, WhileNoViewShowsThePicturesOnlyTheCropsPictureIsMadeLarge) {
    PreviewFrameDecoder decoder;
    decoder.setMaxWidth(1280);
    decoder.setUnseen(true);
    const QByteArray wide = orvane::testing::encodeJpeg(orvane::testing::quadrants(1920, 1080), 70);
    PreviewPartHeaders h = headers({{"x-frame-seq", "1"}});
    h.insert("x-overlay", R"({"w": 1920, "h": 1080})");
    struct Case {
        PreviewFrameDecoder::Pictures pictures;
        QSize image;
    };
    // An unseen picture is made at 1/8: 1920x1080 becomes 240x135. When the crop's picture is
    // wanted too, that one alone is made, at the 3/4 scale of the width limit, and it is delivered
    // in image.
    for (const Case& c : {Case{PreviewFrameDecoder::Pictures::shown, {240, 135}},
                          Case{PreviewFrameDecoder::Pictures::shownAndWhole, {1440, 810}},
                          Case{PreviewFrameDecoder::Pictures::wholeOnly, {1440, 810}}}) {
        SCOPED_TRACE(int(c.pictures));
        PreviewFrame frame = PreviewFrameDecoder::readHeaders(h);
        decoder.decodePicture(frame, wide, c.pictures);
        ASSERT_TRUE(frame.image);
        EXPECT_EQ(frame.image->size(), c.image);
        EXPECT_EQ(frame.pictureSize, QSize(1920, 1080)) << "from the header";
        EXPECT_FALSE(frame.wholeImage);
    }

    // A picture within the bound whose header claims far more than its few kilobytes hold: unseen, it
    // costs an eighth of each side.
    const QByteArray claims =
        claimingSize(orvane::testing::encodeJpeg(orvane::testing::quadrants(64, 48), 70), 16'000, 2'400);
    ASSERT_TRUE(orvane::testing::resetPeakResident());
    const std::int64_t before = orvane::testing::peakResidentBytes();
    // 16,000 by 2,400 is 38,400,000 pixels, just inside the bound, so it is not refused. At 1/8 it
    // is 2,000 by 300. No overlay is sent: unlike the width limit, the unseen scale does not need
    // one.
    const PreviewFrame claimed = decoder.decode(headers({{"x-frame-seq", "2"}}), claims);
    if (orvane::testing::residentSizeIsMeaningful) {
        EXPECT_LT(orvane::testing::peakResidentBytes() - before, orvane::testing::mebibytes(64));
    }
    ASSERT_TRUE(claimed.image) << "what the data lacks decodes as grey";
    EXPECT_EQ(claimed.image->size(), QSize(2000, 300));
    EXPECT_EQ(claimed.pictureSize, QSize(16'000, 2'400));

    // Shown again: at the shown size.
    decoder.setUnseen(false);
    decoder.setShownArea(QSize(960, 540));
    EXPECT_EQ(decoder.decode(h, wide).image->size(), QSize(960, 540));
}

// The memory of pictures at the shown size is kept for the next ones while a view shows them, and
// let go while none does, also that of a picture still held when the view went.
TEST(PreviewFrameDecoder, WhileNoViewShowsThePicturesNoMemoryIsKeptForThem) {
    PreviewFrameDecoder decoder;
    decoder.setShownArea(QSize(960, 540));
    const QByteArray wide = orvane::testing::encodeJpeg(orvane::testing::quadrants(1920, 1080), 70);
    const PreviewPartHeaders h = headers({{"x-frame-seq", "1"}});
    std::optional<QImage> held;
    // Each round decodes while the picture of the round before is still held, and the assignment
    // then lets that one go. After the loop the third picture is still in use, so the memory
    // counted below comes from earlier ones.
    for (int k = 0; k < 3; ++k) {
        held = decoder.decode(h, wide).image;
        ASSERT_TRUE(held);
        EXPECT_EQ(held->size(), QSize(960, 540));
    }
    EXPECT_GT(decoder.keptShownBuffers(), 0U) << "the pictures let go leave their memory for the next";

    decoder.setUnseen(true);
    EXPECT_EQ(decoder.keptShownBuffers(), 0U);
    // This picture was made while the view was there and is released after it went. Its memory
    // must not return to the store, or it would stay there with nobody to use it.
    held.reset();
    EXPECT_EQ(decoder.keptShownBuffers(), 0U) << "the picture held meanwhile frees its memory";
    EXPECT_EQ(decoder.decode(h, wide).image->size(), QSize(240, 135));
    EXPECT_EQ(decoder.keptShownBuffers(), 0U);

    decoder.setUnseen(false);
    // The result is dropped on purpose: its picture is released at the end of the statement, so
    // its memory can be counted on the next line.
    decoder.decode(h, wide);
    EXPECT_GT(decoder.keptShownBuffers(), 0U) << "shown again, the memory is kept again";
}
