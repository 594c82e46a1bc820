#include "widgets/DigitTemplates.h"

#include <QPainter>
#include <QRegion>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <utility>

namespace orvane::widgets {

namespace {

// A handful covers a number that grows a digit and a clock next to it.
constexpr size_t kKept = 4;

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The directions of characters that lay out from left to right in a left-to-right text, whatever
// is next to them: no right-to-left letters or numbers, direction marks, embeddings or isolates.
constexpr std::array kLeftToRight{QChar::DirL,   QChar::DirEN, QChar::DirES, QChar::DirET, QChar::DirCS,
                                  QChar::DirNSM, QChar::DirBN, QChar::DirWS, QChar::DirON};

// Whether `text` has a digit and lays out from left to right on one line: no right-to-left
// letters, no direction marks or embeddings, no control characters or line breaks.
bool templatable(const QString& text) {
    bool digit = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        digit = digit || (c >= u'0' && c <= u'9');
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph ||
            std::find(kLeftToRight.begin(), kLeftToRight.end(), QChar::direction(c)) == kLeftToRight.end()) {
            return false;
        }
    }
    return digit;
}

// Whether `key` is `text` with every digit made '0'.
bool standsFor(const QString& key, const QString& text) {
    if (key.size() != text.size()) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (key.at(i) != (isDigit(c) ? QChar(u'0') : c)) {
            return false;
        }
    }
    return true;
}

QString templateOf(const QString& text) {
    QString key = text;
    for (QChar& c : key) {
        if (isDigit(c)) {
            c = u'0';
        }
    }
    return key;
}

} // namespace

DigitTemplates::DigitTemplates(LayOut layOut)
    : layOut_(std::move(layOut)) {}

std::optional<qreal> DigitTemplates::width(const QString& text) {
    const Template* found = find(text);
    return found ? std::optional(found->width) : std::nullopt;
}

bool DigitTemplates::draw(QPainter& painter, const QString& text, const QRegion* within) {
    const Template* found = find(text);
    if (!found) {
        return false;
    }
    const Digits& shown = digits();
    for (size_t run = 0; run < found->runs.size(); ++run) {
        QGlyphRun glyphs = found->runs[run];
        QList<quint32> indexes;
        for (const Place& place : found->places) {
            if (place.run == int(run)) {
                if (indexes.isEmpty()) {
                    indexes = glyphs.glyphIndexes();
                }
                indexes[place.glyph] = shown.glyphs[text.at(place.at).unicode() - u'0'];
            }
        }
        if (within) {
            // Glyphs wholly outside the painted part are left out rather than clipped one by one: a
            // glyph's ink reaches no further than an em beyond its advance on either side.
            const qreal em = glyphs.rawFont().pixelSize();
            const QList<QPointF> positions = glyphs.positions();
            const QList<quint32>& all = indexes.isEmpty() ? glyphs.glyphIndexes() : indexes;
            QList<quint32> keptIndexes;
            QList<QPointF> keptPositions;
            for (qsizetype i = 0; i < all.size(); ++i) {
                const qreal left = positions[i].x() - em;
                const qreal right = (i + 1 < all.size() ? std::max(positions[i + 1].x(), positions[i].x())
                                                        : positions[i].x()) +
                                    em;
                const QRect reach = QRectF(QPointF(left, -1e4), QPointF(right, 1e4)).toAlignedRect();
                if (within->intersects(reach)) {
                    keptIndexes.push_back(all[i]);
                    keptPositions.push_back(positions[i]);
                }
            }
            if (keptIndexes.isEmpty()) {
                continue;
            }
            indexes = std::move(keptIndexes);
            glyphs.setPositions(keptPositions);
        }
        if (!indexes.isEmpty()) {
            glyphs.setGlyphIndexes(indexes);
        }
        painter.drawGlyphRun(QPointF(0, 0), glyphs);
    }
    return true;
}

std::optional<std::vector<QRectF>> DigitTemplates::changedDigits(const QString& before,
                                                                 const QString& after) {
    const Template* found = find(after);
    if (!found || !standsFor(found->key, before)) {
        return std::nullopt;
    }
    const Digits& shown = digits();
    std::vector<QRectF> changed;
    for (const Place& place : found->places) {
        const QChar was = before.at(place.at);
        const QChar now = after.at(place.at);
        if (was == now) {
            continue;
        }
        const QPointF at = found->runs[std::size_t(place.run)].positions()[place.glyph];
        const QRectF bounds = shown.bounds[was.unicode() - u'0'] | shown.bounds[now.unicode() - u'0'];
        changed.push_back(bounds.translated(at));
    }
    return changed;
}

void DigitTemplates::clear() {
    digits_.reset();
    templates_.clear();
}

const DigitTemplates::Digits& DigitTemplates::digits() {
    if (digits_) {
        return *digits_;
    }
    digits_.emplace();
    // Every digit once, and the first again after the last, so that the last one's advance shows.
    QTextLayout layout;
    layout.setCacheEnabled(true);
    layOut_(layout, QStringLiteral("01234567890"));
    const QList<QGlyphRun> runs = layout.lineCount() == 1 ? layout.glyphRuns() : QList<QGlyphRun>();
    if (runs.size() != 1 || runs.front().glyphIndexes().size() != 11) {
        return *digits_;
    }
    const QList<quint32> glyphs = runs.front().glyphIndexes();
    const QList<QPointF> positions = runs.front().positions();
    const qreal advance = positions[1].x() - positions[0].x();
    for (int i = 0; i < 11; ++i) {
        // Advances and positions are whole 64ths of a pixel: the same advance adds up exactly.
        if (glyphs[i] == 0 || positions[i].y() != positions[0].y() ||
            positions[i].x() - positions[0].x() != i * advance) {
            return *digits_;
        }
    }
    if (glyphs[10] != glyphs[0]) {
        return *digits_;
    }
    digits_->font = runs.front().rawFont();
    for (int digit = 0; digit < 10; ++digit) {
        digits_->glyphs[digit] = glyphs[digit];
        digits_->bounds[digit] = digits_->font.boundingRect(glyphs[digit]);
    }
    digits_->usable = true;
    return *digits_;
}

const DigitTemplates::Template* DigitTemplates::find(const QString& text) {
    if (!templatable(text)) {
        return nullptr;
    }
    auto found = std::find_if(templates_.begin(), templates_.end(),
                              [&](const Template& kept) { return standsFor(kept.key, text); });
    if (found == templates_.end()) {
        if (templates_.size() == kKept) {
            templates_.pop_back();
        }
        templates_.insert(templates_.begin(), make(templateOf(text)));
    } else if (found != templates_.begin()) {
        std::rotate(templates_.begin(), found, found + 1);
    }
    return templates_.front().usable ? &templates_.front() : nullptr;
}

DigitTemplates::Template DigitTemplates::make(const QString& key) {
    Template made;
    made.key = key;
    const Digits& zero = digits();
    if (!zero.usable) {
        return made;
    }
    QTextLayout layout;
    layout.setCacheEnabled(true);
    layOut_(layout, key);
    if (layout.lineCount() != 1) {
        return made;
    }
    // Adds `runs` to the template's, one run a font; where the last glyph went.
    const auto add = [&](const QList<QGlyphRun>& runs) {
        Place last;
        for (const QGlyphRun& run : runs) {
            auto same = std::find_if(made.runs.begin(), made.runs.end(), [&](const QGlyphRun& kept) {
                return kept.rawFont() == run.rawFont() && kept.flags() == run.flags();
            });
            if (same == made.runs.end()) {
                made.runs.push_back(run);
                same = made.runs.end() - 1;
            } else {
                same->setGlyphIndexes(same->glyphIndexes() + run.glyphIndexes());
                same->setPositions(same->positions() + run.positions());
            }
            last.run = int(same - made.runs.begin());
            last.glyph = int(same->glyphIndexes().size()) - 1;
        }
        return last;
    };
    // The text between the digits whole, each digit alone: a digit must give one glyph, the one
    // the digits give alone.
    int start = 0;
    for (int i = 0; i <= key.size(); ++i) {
        if (i < key.size() && !isDigit(key.at(i))) {
            continue;
        }
        if (i > start) {
            add(layout.glyphRuns(start, i - start));
        }
        if (i == key.size()) {
            break;
        }
        const QList<QGlyphRun> runs = layout.glyphRuns(i, 1);
        if (runs.size() != 1 || runs.front().glyphIndexes() != QList<quint32>{zero.glyphs[0]} ||
            runs.front().rawFont() != zero.font) {
            made.runs.clear();
            made.places.clear();
            return made;
        }
        Place place = add(runs);
        place.at = i;
        made.places.push_back(place);
        start = i + 1;
    }
    made.width = layout.lineAt(0).naturalTextWidth();
    made.usable = true;
    return made;
}

} // namespace orvane::widgets
