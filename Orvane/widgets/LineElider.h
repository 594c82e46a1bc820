#pragma once
// Fits a text into a number of lines at a width: when it needs more lines, the first ones are kept as
// they wrap and the last one takes the rest of the text, cut at a grapheme boundary so that it and
// "…" fit on it. A single line may instead be cut in the middle. The views that wrap and cut (painted text,
// selectable text) share it, each laying lines out in its own font and wrap mode.

#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <functional>

namespace orvane::widgets {

class LineElider {
public:
    // Lays `text` out into `layout` at `width` (one line of unbounded width when negative), onto at
    // most `lines` lines (0: as many as it needs).
    using LayOut = std::function<void(QTextLayout& layout, const QString& text, qreal width, int lines)>;

    struct Fitted {
        // The lines as shown, each as laid out (its trailing spaces and line break kept), so that
        // joined they are the shown text.
        QStringList lines;
        bool cut = false;

        QString joined() const { return lines.join(QString()); }
    };

    static const QString& ellipsis();

    explicit LineElider(LayOut layOut)
        : layOut_(std::move(layOut)) {}

    // `text` at `width` on at most `lines` lines (at least one).
    Fitted fit(const QString& text, qreal width, int lines) const;
    // `text` on one line at `width`, cut in the middle when it does not fit: as many graphemes as fit,
    // half from its start and half from its end, around the ellipsis.
    QString fitInTheMiddle(const QString& text, qreal width) const;
    // The width of `text` laid out on one line.
    qreal naturalWidth(const QString& text) const;

private:
    LayOut layOut_;
};

} // namespace orvane::widgets
