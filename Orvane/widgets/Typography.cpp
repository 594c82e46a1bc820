/*
 * Supplies the fonts for text, with sizes taken as pixels. Both font builders call ensureLoaded()
 * first, which registers the text family and the icon font once per process, and the named styles
 * are fixed calls of systemFont(). As with any use of QFontDatabase, the application object has to
 * exist before the first call.
 */
#include "widgets/Typography.h"

#include "widgets/Symbols.h"

#include <QDir>
#include <QFontDatabase>
#include <mutex>

namespace orvane::widgets {

namespace {

const char* const kInterFolder = "/usr/share/fonts/opentype/inter";

QString monospacedFamily() {
    // The choice is made at the first call and kept, so a font registered later does not change
    // it. The first installed candidate wins, and the system's fixed font serves when neither is
    // there.
    static const QString family = [] {
        for (const QString& candidate : {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Mono")}) {
            if (QFontDatabase::families().contains(candidate)) {
                return candidate;
            }
        }
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return family;
}

} // namespace

void Typography::ensureLoaded() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!QFontDatabase::families().contains(systemFamily())) {
            const QDir folder(kInterFolder);
            // Each file matching the pattern is registered, so the weights come from real faces
            // where present. If the folder is missing the list is empty, and Qt substitutes
            // another family.
            for (const QString& file : folder.entryList({"Inter-*.otf"}, QDir::Files)) {
                QFontDatabase::addApplicationFont(folder.filePath(file));
            }
        }
        Symbols::ensureLoaded();
    });
}

const QString& Typography::systemFamily() {
    static const QString family = QStringLiteral("Inter");
    return family;
}

QFont Typography::systemFont(qreal size, QFont::Weight weight, qreal tracking) {
    ensureLoaded();
    QFont font(systemFamily());
    // Fractional sizes are rounded to whole pixels, so 10.5 becomes 11.
    font.setPixelSize(qRound(size));
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Tracking is an absolute distance in pixels added after each character, not a percentage;
    // zero leaves the font's own spacing untouched.
    if (tracking != 0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    }
    return font;
}

QFont Typography::monospacedFont(qreal size, QFont::Weight weight) {
    ensureLoaded();
    QFont font(monospacedFamily());
    // The hint steers Qt to another monospaced font should the chosen family not be matched.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(qRound(size));
    font.setWeight(weight);
    return font;
}

QFont Typography::caption() {
    return systemFont(10);
}
QFont Typography::caption2() {
    return systemFont(10);
}
QFont Typography::callout() {
    return systemFont(12);
}
QFont Typography::body() {
    return systemFont(13);
}
QFont Typography::headline() {
    return systemFont(13, QFont::Bold);
}

} // namespace orvane::widgets
