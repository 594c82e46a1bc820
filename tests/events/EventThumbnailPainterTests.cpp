// The thumbnail painter sampled at a few points: the picture stays inside the rounded shape, and a
// small thumbnail drops the tag that does not fit whole.

#include "events/EventThumbnail.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using orvane::events::EventThumbnail;

namespace {

QImage painted(QSize size, const QString& tag) {
    QImage picture(160, 90, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    EventThumbnail::paint(painter, QRectF(QPointF(0, 0), QSizeF(size)), tag, EventThumbnail::Look::image,
                          &picture);
    return canvas;
}

bool reddish(QColor color) {
    return color.red() > 180 && color.green() < 90 && color.blue() < 90;
}

} // namespace

TEST(ThumbnailPainter, ThePictureIsClippedToTheRoundedShapeAndATagOnlyShowsWhole) {
    struct Case {
        QSize size;
        bool tagShown;
    };
    for (const Case& c : {Case{{132, 74}, true}, Case{{44, 27}, false}}) {
        const QImage image = painted(c.size, QStringLiteral("Durante"));
        const QPoint centre(c.size.width() / 2, c.size.height() / 4);
        EXPECT_TRUE(reddish(image.pixelColor(centre))) << c.size.width();
        // The corner lies outside the rounded shape: nothing of the picture there.
        EXPECT_FALSE(reddish(image.pixelColor(1, 1))) << c.size.width();
        EXPECT_LT(image.pixelColor(0, 0).alpha(), 128) << c.size.width();
        EXPECT_EQ(EventThumbnail::tagFits(QRectF(QPointF(0, 0), QSizeF(c.size)), QStringLiteral("Durante")),
                  c.tagShown);
        // Where the tag's capsule goes (just inside its left end), the picture shows only without it.
        const QPoint tag(9, c.size.height() - 9);
        EXPECT_EQ(reddish(image.pixelColor(tag)), !c.tagShown) << c.size.width();
    }
}
