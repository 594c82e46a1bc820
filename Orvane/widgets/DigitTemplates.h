#pragma once
// One-line texts whose digits all take the same advance, measured and drawn without laying each new
// text out: a frame number or a clock that changes many times a second is shaped once per shape.
//
// Each digit of such a text is laid out on its own (no kerning or shaping reaches across it), so the
// text and its template - the same text with every digit made '0' - lay out to the same glyph
// positions and differ only in the digits' glyphs. A few templates are kept, laid out once, as glyph
// runs (one a font, the text's own and its fallbacks); a text is drawn from its template's runs with
// its own digits' glyphs put in. Where that would not draw exactly what the text's own layout draws
// (a right-to-left or broken text, digits that the font does not give the same advance or draws from
// another font), no template stands for the text and it is laid out as any other.

#include <QGlyphRun>
#include <QList>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QPainter;
class QRegion;
class QTextLayout;

namespace orvane::widgets {

class DigitTemplates {
public:
    // Lays `text` out on one line of unbounded width, each digit on its own with the same advance.
    using LayOut = std::function<void(QTextLayout& layout, const QString& text)>;

    explicit DigitTemplates(LayOut layOut);

    // The width `text` lays out to, or nothing when no template stands for it.
    std::optional<qreal> width(const QString& text);
    // Draws `text` at the painter's origin as its own layout draws it, or draws nothing and says
    // false when no template stands for it.
    // Only the glyphs that reach into `within` are drawn, when given (the part being painted).
    bool draw(QPainter& painter, const QString& text, const QRegion* within = nullptr);

    // Where `after` draws other glyphs than `before`, two texts one template stands for: the bounds
    // of the glyphs of both at each digit that differs, in the coordinates `draw` draws in; nothing
    // when no one template stands for both.
    std::optional<std::vector<QRectF>> changedDigits(const QString& before, const QString& after);

    // Forgets every template and the digits' glyphs: the font or the look changed.
    void clear();

private:
    // Where the glyph of the digit at `at` of a text is among its template's runs.
    struct Place {
        int run = 0;
        int glyph = 0;
        int at = 0;
    };
    struct Template {
        QString key;
        bool usable = false;
        qreal width = 0;
        std::vector<QGlyphRun> runs;
        std::vector<Place> places;
    };
    // The digits' glyphs, each laid out alone, and whether they all come from one font with one
    // advance.
    struct Digits {
        bool usable = false;
        QRawFont font;
        std::array<quint32, 10> glyphs{};
        // Each digit's glyph bounds, from its origin on the base line.
        std::array<QRectF, 10> bounds{};
    };

    const Digits& digits();
    // The template that stands for `text`, laid out the first time; null when none does.
    const Template* find(const QString& text);
    Template make(const QString& key);

    LayOut layOut_;
    std::optional<Digits> digits_;
    std::vector<Template> templates_; // the most recently used first
};

} // namespace orvane::widgets
