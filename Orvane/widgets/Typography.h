#pragma once
// The application's type: Inter as the system font, at the sizes of the system text styles, and a
// monospaced face for codes and identifiers.
//
// Sizes are in points, one point being one device-independent pixel.

#include <QFont>

namespace orvane::widgets {

class Typography {
public:
    Typography() = delete;

    // Makes sure the application font files are known to Qt (Inter, the monospaced face and the
    // icon font). Safe to call often; the work is done once.
    static void ensureLoaded();

    static const QString& systemFamily();

    // The system font at `size` points with `weight`; `tracking` adds that many points between letters.
    static QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal, qreal tracking = 0);
    // A monospaced face at `size` points.
    static QFont monospacedFont(qreal size, QFont::Weight weight = QFont::Normal);

    // The system text styles.
    static QFont caption();  // 10
    static QFont caption2(); // 10
    static QFont callout();  // 12
    static QFont body();     // 13
    static QFont headline(); // 13, bold
};

} // namespace orvane::widgets
