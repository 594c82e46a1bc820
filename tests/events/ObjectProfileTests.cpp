// The crop window of the object profile, the measurement chosen for a moment, the saved keyframe of
// a recorded event and the decoding of a downloaded keyframe.

#include "events/ObjectProfile.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>
#include <limits>

using namespace orvane;
using events::ObjectProfile;
using events::ObjectZoom;
using events::ObjectZooms;

namespace {

// A NaN compares false with everything, so a range check made only of "less than" and "greater
// than" lets it through.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Sets just the two fields that the saved-frame cases vary; an absent name or time is not the same
// as an empty name or a time of 0.
records::Keyframe timedKeyframe(std::optional<std::string> name, std::optional<double> pts) {
    records::Keyframe k;
    k.name = std::move(name);
    k.mediaPtsS = pts;
    return k;
}

} // namespace

TEST(ObjectZoomCases, RawValuesWindowsAndLabelsInButtonOrder) {
    ASSERT_EQ(ObjectZooms::all(), (std::vector<ObjectZoom>{ObjectZoom::x2, ObjectZoom::x4, ObjectZoom::x8}));
    EXPECT_EQ(ObjectZooms::rawValue(ObjectZoom::x8), "x8");
    EXPECT_EQ(ObjectZooms::fromRawValue("x4"), ObjectZoom::x4);
    EXPECT_EQ(ObjectZooms::fromRawValue("X4"), std::nullopt);
    // The side of the window halves as the zoom doubles: 128 at x2, 64 at x4 (seen in the crops
    // below) and 32 at x8.
    EXPECT_EQ(ObjectZooms::window(ObjectZoom::x2), 128);
    EXPECT_EQ(ObjectZooms::windowPixels(ObjectZoom::x8), 32);
    EXPECT_EQ(ObjectZooms::buttonLabel(ObjectZoom::x2), "Contexto");
    EXPECT_EQ(ObjectZooms::buttonLabel(ObjectZoom::x4), "Detalhe");
    EXPECT_EQ(ObjectZooms::buttonLabel(ObjectZoom::x8), "Máximo");
}

TEST(ObjectProfileCrop, AroundACentre) {
    struct Case {
        QPointF centre;
        QSizeF image;
        ObjectZoom zoom;
        std::optional<QRect> expected;
    };
    const QSizeF hd(1920, 1080);
    // The window starts at the centre less half its side: 960 - 64 = 896 and 540 - 64 = 476. At
    // (10.3, 20.7) with x4 the start would be negative, so it moves to 0, 0 and keeps its size. At
    // 500.5 with x8 the span 484.5 to 516.5 is rounded outwards to 484 and 517, which makes 33
    // pixels. A centre outside the picture, or a picture without finite sides above zero, gives no
    // crop.
    const std::vector<Case> cases{
        {{960, 540}, hd, ObjectZoom::x2, QRect(896, 476, 128, 128)},
        // The far corner is inside, and the window is pushed back into the picture.
        {{1920, 1080}, hd, ObjectZoom::x2, QRect(1792, 952, 128, 128)},
        {{10.3, 20.7}, hd, ObjectZoom::x4, QRect(0, 0, 64, 64)},
        // A fractional origin widens the crop by a pixel.
        {{500.5, 300.25}, hd, ObjectZoom::x8, QRect(484, 284, 33, 33)},
        // A picture smaller than the window is taken whole in that direction.
        {{50, 25}, {100, 50}, ObjectZoom::x2, QRect(0, 0, 100, 50)},
        {{-1, 10}, hd, ObjectZoom::x2, std::nullopt},
        {{10, -0.5}, hd, ObjectZoom::x2, std::nullopt},
        {{1920.5, 10}, hd, ObjectZoom::x2, std::nullopt},
        {{10, 1081}, hd, ObjectZoom::x2, std::nullopt},
        {{0, 0}, {0, 1080}, ObjectZoom::x2, std::nullopt},
        {{0, 0}, {1920, -4}, ObjectZoom::x2, std::nullopt},
        {{notANumber, 10}, hd, ObjectZoom::x2, std::nullopt},
        {{10, infinity}, hd, ObjectZoom::x2, std::nullopt},
        {{10, 10}, {infinity, 1080}, ObjectZoom::x2, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ObjectProfile::cropRect(c.centre, c.image, c.zoom), c.expected)
            << c.centre.x() << "," << c.centre.y() << " in " << c.image.width() << "x" << c.image.height();
    }
}

TEST(ObjectProfileCrop, AroundAMeasuredBox) {
    const QSizeF hd(1920, 1080);
    // The box counts by its middle, 950 + 10 = 960 and 530 + 10 = 540, hence the same crop as
    // around that centre. The reversed box below has its middle at (950, 530), so its crop starts
    // at 886 and 466.
    EXPECT_EQ(ObjectProfile::cropRect(QRectF(950, 530, 20, 20), hd, ObjectZoom::x2),
              QRect(896, 476, 128, 128));
    // A box given with negative sides counts by its size: it spans 940...960 and 520...540.
    EXPECT_EQ(ObjectProfile::cropRect(QRectF(960, 540, -20, -20), hd, ObjectZoom::x2),
              QRect(886, 466, 128, 128));
    // A box without width is refused even though its middle (10, 12.5) lies in the picture.
    EXPECT_EQ(ObjectProfile::cropRect(QRectF(10, 10, 0, 5), hd, ObjectZoom::x2), std::nullopt);
    EXPECT_EQ(ObjectProfile::cropRect(QRectF(10, 10, infinity, 5), hd, ObjectZoom::x2), std::nullopt);
    EXPECT_EQ(ObjectProfile::cropRect(QRectF(infinity, infinity, 0, 0), hd, ObjectZoom::x2), std::nullopt);
    // The sides are finite here and only the position is not, so checking the sides alone would
    // miss it.
    EXPECT_EQ(ObjectProfile::cropRect(QRectF(infinity, 10, 4, 4), hd, ObjectZoom::x2), std::nullopt);
}

TEST(ObjectProfileObservation, ClosestWithinToleranceLowerIndexOnTies) {
    EXPECT_EQ(ObjectProfile::selectObservationAt({1.0, 1.002, 0.998}, 1.0, 0.002), 0);
    // Both are 0.5 away: a distance equal to the tolerance still counts, and the earlier entry
    // wins.
    EXPECT_EQ(ObjectProfile::selectObservationAt({0.5, 1.5}, 1.0, 0.5), 0);
    // The NaN is passed over but keeps its place, so the answer is an index into the list as
    // given.
    EXPECT_EQ(ObjectProfile::selectObservationAt({notANumber, 2.0, 1.001}, 1.0, 0.002), 2);
    EXPECT_EQ(ObjectProfile::selectObservationAt({10.002}, 10.0, 0.002), 0) << "the margin absorbs rounding";
    EXPECT_EQ(ObjectProfile::selectObservationAt({10.0021}, 10.0, 0.002), std::nullopt);
    EXPECT_EQ(ObjectProfile::selectObservationAt({1.0}, 1.0, 0.0), 0);
    // Negative zero equals zero, so the tolerance has to be judged by comparison and not by its
    // sign bit.
    EXPECT_EQ(ObjectProfile::selectObservationAt({1.0}, 1.0, -0.0), 0);
    EXPECT_EQ(ObjectProfile::selectObservationAt({1.0}, 1.0, -0.1), std::nullopt);
    EXPECT_EQ(ObjectProfile::selectObservationAt({1.0}, 1.0, infinity), std::nullopt);
    EXPECT_EQ(ObjectProfile::selectObservationAt({1.0}, 1.0, notANumber), std::nullopt);
    EXPECT_EQ(ObjectProfile::selectObservationAt({1.0}, notANumber, 1), std::nullopt);
    EXPECT_EQ(ObjectProfile::selectObservationAt({}, 1.0, 1), std::nullopt);
}

TEST(ObjectProfileSavedFrame, NamesInOrderFirstOfEachNameOnly) {
    // A timeless "edge" is passed over for "after".
    EXPECT_EQ(ObjectProfile::savedFrame({timedKeyframe("edge", std::nullopt), timedKeyframe("after", 2.0),
                                         timedKeyframe("before", 1.0)},
                                        {1.0, 2.0}),
              (events::SavedFrame{"after", 1}));
    // Only the first "edge" is tried; with no measurement near it the search goes on to "after" and
    // "before", never to the second "edge".
    EXPECT_EQ(ObjectProfile::savedFrame(
                  {timedKeyframe("edge", 5.0), timedKeyframe("edge", 1.0), timedKeyframe("before", 3.0)},
                  {1.0, 3.0}),
              (events::SavedFrame{"before", 1}));
    // The number returned is a place in the list of measurements, not among the keyframes: "edge"
    // is the second keyframe but matches measurement 0, which is 0.0015 away. A keyframe without a
    // name is skipped even when its time fits exactly.
    EXPECT_EQ(
        ObjectProfile::savedFrame({timedKeyframe(std::nullopt, 1.0), timedKeyframe("edge", 1.0015)}, {1.0}),
        (events::SavedFrame{"edge", 0}));
    EXPECT_EQ(ObjectProfile::savedFrame({timedKeyframe("Edge", 1.0), timedKeyframe("peak", 1.0)}, {1.0}),
              std::nullopt);
    EXPECT_EQ(ObjectProfile::savedFrame({}, {1.0}), std::nullopt);
    EXPECT_EQ(ObjectProfile::savedFrame({timedKeyframe("edge", 1.0)}, {}), std::nullopt);
}

TEST(ObjectProfileDecode, PicturesAndNonPictures) {
    QImage source(40, 20, QImage::Format_RGB32);
    source.fill(Qt::red);
    for (const char* format : {"JPG", "PNG"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(source.save(&buffer, format));
        const std::optional<QImage> decoded = ObjectProfile::decodeImage(bytes);
        ASSERT_TRUE(decoded) << format;
        // Only the size is compared, since JPEG is lossy and need not give back the exact red.
        EXPECT_EQ(decoded->size(), QSize(40, 20)) << format;
    }
    EXPECT_EQ(ObjectProfile::decodeImage(QByteArray("not a picture")), std::nullopt);
    // The length of 12 takes in the closing zero of the text. The bytes open like a JPEG but no
    // picture follows, so a matching start is not enough.
    EXPECT_EQ(ObjectProfile::decodeImage(QByteArray("\xFF\xD8\xFF\xE0 broken", 12)), std::nullopt);
    EXPECT_EQ(ObjectProfile::decodeImage(QByteArray()), std::nullopt);
}
