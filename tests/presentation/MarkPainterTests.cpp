/*
 * Draws the same marks in two ways, through MarkPainter's stroke or label cache and through a
 * plain reference call, and requires the two pictures to match pixel for pixel. The render helper
 * gives both ways the same background, antialiasing and transform, so that only the drawing call
 * can make a difference. One test repeats the comparison inside a child widget. Another compares
 * CPU time instead of pixels, using snapshots of Qt's pooled threads taken before and after the
 * drawing.
 */
#include "presentation/MarkPainter.h"
#include "support/ProcessThreads.h"
#include "widgets/Typography.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace MarkPainter = orvane::presentation::MarkPainter;

namespace {

// A picture with something in every pixel, so that a blend that differs shows.
QImage busyPicture(QSize size, QImage::Format format, qreal ratio) {
    // The fill below writes whole QRgb values, so the format must hold 32 bits a pixel. qRgb sets
    // full alpha, which keeps the values valid in a premultiplied format too. Each component wraps
    // at 256: pixel (40, 3) gets red 283 & 255 = 27, green 9 and blue 120.
    QImage out(size, format);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            line[x] = qRgb((x * 7 + y) & 255, (y * 3) & 255, (x * y) & 255);
        }
    }
    // The size passed in counts device pixels. With a ratio of 2, a 720 by 640 picture is 360 by
    // 320 units to a painter.
    out.setDevicePixelRatio(ratio);
    return out;
}

QPainterPath polyline(std::initializer_list<QPointF> points) {
    QPainterPath path;
    for (const QPointF& point : points) {
        // A new path has no elements, so the first point opens it. Starting with lineTo would add
        // a line from the origin.
        path.elementCount() == 0 ? path.moveTo(point) : path.lineTo(point);
    }
    return path;
}

using Draw = std::function<void(QPainter&)>;

QImage render(const QImage& under, const QTransform& world, const Draw& draw) {
    // The copy gets pixels of its own when the painter opens on it, so the caller can reuse one
    // background for both ways of drawing.
    QImage out = under;
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // This replaces the world transform only; the scaling for the picture's device pixel ratio
    // still applies on top of it.
    painter.setTransform(world);
    draw(painter);
    return out;
}

// The CPU seconds each of Qt's pooled threads has spent so far, by thread id.
std::map<QString, double> pooledSeconds() {
    std::map<QString, double> out;
    for (const orvane::testing::ThreadTime& thread : orvane::testing::processThreadTimes()) {
        if (thread.name.startsWith("Thread (pooled")) {
            out[thread.id] = thread.seconds;
        }
    }
    return out;
}

// The CPU seconds the pooled threads spent since `before`: a thread started since counts whole, one
// that ended since is left out.
double pooledSecondsSince(const std::map<QString, double>& before) {
    double spent = 0;
    for (const auto& [id, seconds] : pooledSeconds()) {
        const auto was = before.find(id);
        // If a thread stood at 0.50 s before and is at 0.53 s now, and a new one is at 0.02 s, the
        // sum is 0.03 + 0.02 = 0.05 s.
        spent += seconds - (was == before.end() ? 0.0 : was->second);
    }
    return spent;
}

// Returns once no pooled thread has run for a while, so that what an earlier test gave the pool
// is not counted as this one's (at most a few seconds).
std::map<QString, double> idlePool() {
    std::map<QString, double> last = pooledSeconds();
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        std::map<QString, double> now = pooledSeconds();
        // Equal maps mean the same thread ids with the same times, so a thread that started or
        // ended in between also counts as activity. After 100 waits of 40 ms, about 4 s, the
        // latest snapshot is returned even if the pool is still busy.
        if (now == last) {
            break;
        }
        last = std::move(now);
    }
    return last;
}

// A track's trail across much of a picture, shallow enough that each row holds many spans.
const QPainterPath longTrail = polyline({{146.0, 326.9},
                                         {165.3, 316.4},
                                         {184.6, 305.9},
                                         {203.9, 295.6},
                                         {223.2, 285.5},
                                         {242.5, 275.6},
                                         {261.8, 265.9},
                                         {281.1, 256.4},
                                         {300.4, 247.1},
                                         {319.7, 238.0}});

} // namespace

// Runs every path and pen on every device, 24 pairs in all. The half transparent pen on the
// crossing path matters most: where the line meets itself, blending twice would give another
// colour than blending once.
TEST(MarkPainter, AStrokeLaidOverInOnePieceCoversThePixelsDrawPathDoes) {
    QPainterPath crossing = polyline({{40, 40}, {300, 200}, {60, 220}, {280, 30}});
    QPainterPath curve;
    curve.moveTo(30, 250);
    curve.cubicTo(120, 20, 240, 380, 330, 60);
    QPainterPath ring;
    ring.addEllipse(QPointF(200.3, 150.7), 40, 40);
    struct Case {
        const char* name;
        QPainterPath path;
        QPen pen;
    };
    const std::vector<Case> cases = {
        {"trail", longTrail,
         MarkPainter::pen(QColor(100, 210, 255, 190), {1.2, Qt::RoundCap, Qt::RoundJoin, {}})},
        {"selected trail", longTrail,
         MarkPainter::pen(QColor(100, 210, 255, 190), {1.8, Qt::RoundCap, Qt::RoundJoin, {}})},
        {"crossing itself", crossing,
         MarkPainter::pen(QColor(255, 160, 0, 128), {3, Qt::FlatCap, Qt::MiterJoin, {}})},
        {"curve", curve, MarkPainter::pen(QColor(255, 255, 255), {2.5, Qt::SquareCap, Qt::BevelJoin, {}})},
        {"ring", ring, MarkPainter::pen(QColor(90, 200, 250, 230), {1.4, Qt::RoundCap, Qt::MiterJoin, {}})},
        {"dashed", curve,
         MarkPainter::pen(QColor(200, 200, 200, 180), {1, Qt::FlatCap, Qt::MiterJoin, {5, 4}})},
    };
    struct Device {
        QImage::Format format;
        qreal ratio;
        QTransform world;
    };
    // These mix whole and fractional offsets, pixel ratios and uneven scaling. In the last one the
    // ratio and the transform multiply, giving 1.5 * 0.8 = 1.2 device pixels a unit across and 1.5
    // * 1.1 = 1.65 down.
    const std::vector<Device> devices = {
        {QImage::Format_ARGB32_Premultiplied, 1, QTransform()},
        {QImage::Format_RGB32, 1, QTransform::fromTranslate(10.37, -4.61)},
        {QImage::Format_ARGB32_Premultiplied, 2, QTransform::fromTranslate(0.25, 0.5)},
        {QImage::Format_RGB32, 1.5, QTransform::fromScale(0.8, 1.1)},
    };
    for (const Device& device : devices) {
        const QImage under = busyPicture(QSize(720, 640), device.format, device.ratio);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.name << ", format " << device.format << ", ratio " << device.ratio);
            const QImage direct = render(under, device.world, [&](QPainter& painter) {
                painter.setPen(c.pen);
                // drawPath also fills the path with the current brush, and only the stroke is to
                // be compared.
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(c.path);
            });
            const QImage whole = render(under, device.world, [&](QPainter& painter) {
                MarkPainter::strokePath(painter, c.path, c.pen);
            });
            // Two untouched pictures would also be equal, so this must hold before the comparison
            // means anything.
            ASSERT_NE(direct, under); // something was drawn
            EXPECT_EQ(whole, direct);
        }
    }
}

TEST(MarkPainter, AStrokeLaidOverInOnePieceLandsInPlaceInAWidgetInsideAWindow) {
    // A widget's painter is placed in its window's picture by the device transform alone.
    class Marks : public QWidget {
    public:
        // Chooses the way of drawing for the next paintEvent. Each grab paints the widget again,
        // so changing the flag between two grabs is enough.
        bool whole = false;
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.fillRect(rect(), QColor(20, 30, 40));
            const QPen pen =
                MarkPainter::pen(QColor(100, 210, 255, 190), {1.2, Qt::RoundCap, Qt::RoundJoin, {}});
            // Brings the trail inside the 300 by 200 widget: x from 146..319.7 to 45.5..219.2, and
            // y from 238..326.9 to 37.75..126.65. The fractions keep the stroke off whole pixels.
            painter.translate(-100.5, -200.25);
            if (whole) {
                MarkPainter::strokePath(painter, longTrail, pen);
            } else {
                painter.setPen(pen);
                painter.drawPath(longTrail);
            }
        }
    };
    QWidget window;
    window.resize(400, 300);
    // The window owns the widget once it is the parent and deletes it at the end of the test.
    auto* marks = new Marks;
    marks->setParent(&window);
    // The offset must not be zero: a stroke placed without the device transform would then land 37
    // pixels left and 23 up, and the pictures would differ.
    marks->setGeometry(37, 23, 300, 200);
    const QImage direct = window.grab().toImage();
    marks->whole = true;
    const QImage whole = window.grab().toImage();
    EXPECT_EQ(whole, direct);
}

TEST(MarkPainter, ALongStrokeLaidOverInOnePieceKeepsQtsPooledThreadsIdle) {
    const QImage under = busyPicture(QSize(1102, 620), QImage::Format_RGB32, 1);
    const QPen pen = MarkPainter::pen(QColor(100, 210, 255, 190), {1.2, Qt::RoundCap, Qt::RoundJoin, {}});
    // Returns the pooled threads' CPU seconds over 300 drawings. They pile up on one picture,
    // which does no harm because its pixels are not compared here.
    const auto pooledWhile = [&](const Draw& draw) {
        QImage out = under;
        // Waiting for an idle pool here, before each of the two measurements, keeps work left from
        // the first out of the second.
        const std::map<QString, double> before = idlePool();
        for (int i = 0; i < 300; ++i) {
            QPainter painter(&out);
            painter.setRenderHint(QPainter::Antialiasing, true);
            draw(painter);
        }
        return pooledSecondsSince(before);
    };
    const double whole =
        pooledWhile([&](QPainter& painter) { MarkPainter::strokePath(painter, longTrail, pen); });
    const double direct = pooledWhile([&](QPainter& painter) {
        painter.setPen(pen);
        painter.drawPath(longTrail);
    });
    // Without pooled time in the direct drawing there is nothing to compare with, and the limit
    // below would be zero, which no measured time can be under. With 0.4 s spent directly, the
    // other way must stay under 0.02 s.
    if (direct == 0.0) {
        GTEST_SKIP() << "this Qt draws the stroke without its thread pool either way";
    }
    // A pool thread that wakes only to end (its idle time out) costs microseconds; the stroke handed
    // to the pool costs as much as drawing it directly does.
    EXPECT_LT(whole, direct / 20) << "the pooled threads spent " << whole << " s (directly " << direct
                                  << " s)";
}

// Compares each cached label with one drawn by drawLabel, then checks how many the cache keeps.
TEST(MarkPainter, ALabelFromTheCacheLandsOnThePixelsDrawLabelGivesAndFollowsItsText) {
    orvane::widgets::Typography::ensureLoaded();
    const QFont medium = orvane::widgets::Typography::systemFont(12, QFont::Medium);
    const QFont regular = orvane::widgets::Typography::systemFont(12);
    const QImage under = busyPicture(QSize(360, 120), QImage::Format_RGB32, 1);
    const QColor color(100, 210, 255, 200);
    // The limit of eight leaves room for the six cases below, so the second round can find the
    // labels of the first.
    MarkPainter::LabelCache cache(8);
    struct Case {
        QString text;
        QFont font;
        QPointF anchor;
        QTransform world;
    };
    // Neighbouring cases change one thing at a time, be it the anchor's fraction, the text or the
    // font, so a cache that ignored one of them would show the wrong label.
    const std::vector<Case> cases = {
        {QStringLiteral("Luz em movimento"), medium, {20, 40}, {}},
        {QStringLiteral("Luz em movimento"), medium, {20.37, 40.61}, {}},
        // The same place and font with another text: never the one kept for the first.
        {QStringLiteral("Luz em movimento \u2022 claro/escuro"), medium, {20.37, 40.61}, {}},
        // The same text in another font.
        {QStringLiteral("Luz em movimento"), regular, {20.37, 40.61}, {}},
        {QStringLiteral("trk_0042 (previsto)"),
         regular,
         {101.5, 77.25},
         QTransform::fromTranslate(-30.3, 5.9)},
        {QStringLiteral("Sirius"), orvane::widgets::Typography::systemFont(10), {200.8, 20.1}, {}},
    };
    for (int round = 0; round < 2; ++round) { // drawn anew, then from the cache
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.text.toStdString() << " at " << c.anchor.x() << ", "
                                            << c.anchor.y() << ", round " << round);
            const QImage expected = render(under, c.world, [&](QPainter& painter) {
                MarkPainter::drawLabel(painter, c.anchor, c.text, c.font, color);
            });
            const QImage cached = render(under, c.world, [&](QPainter& painter) {
                cache.draw(painter, c.anchor, c.text, c.font, color);
            });
            ASSERT_NE(expected, under);
            EXPECT_EQ(cached, expected);
        }
    }
    // Only the most recent texts are kept.
    for (int i = 0; i < 20; ++i) {
        // The picture is dropped, as these calls only fill the cache with twenty different texts,
        // more than it may hold.
        render(under, {}, [&](QPainter& painter) {
            cache.draw(painter, {10, 10}, QStringLiteral("trk_%1").arg(i), regular, color);
        });
    }
    // An exact count: the cache fills up to its limit and stays there.
    EXPECT_EQ(cache.size(), 8);
}
