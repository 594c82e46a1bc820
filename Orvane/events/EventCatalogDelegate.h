#pragma once
// Paints one row of the event catalog from its event record: the thumbnail and the summary block,
// the time with its caption, the camera, the duration and the verdict, in the table's columns. Every
// row has the same height.
//
// A row's texts are laid out once per event and table width and kept (the kept rows are bounded);
// they are laid out again when the list tells that the event changed or that its row came into the
// list, after any change of the list that is not told, when the list is replaced, when the sources
// (the camera names) change and, for an event still running, when its duration text moves.
// Each line is a `QStaticText` prepared for its font, and its glyphs are drawn once into a picture
// of its own at the screen's pixel ratio, so a paint copies a few small pictures instead of blending
// every glyph again; a line that many rows show (a kind, a camera, a verdict) is laid out and drawn
// once for all of them. Without the pictures and the shared lines a repaint while scrolling costs
// about twice as much (see BENCHMARKS.md). Its thumbnail is drawn from a pixmap made beforehand at
// the row's size. So a paint formats nothing, decodes nothing and draws no glyph. Main thread only.

#include "events/EventThumbnailLoader.h"
#include "platform/Observed.h"

#include <QCache>
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QAbstractItemModel;
class QTextLayout;

namespace orvane::app {
class CatalogOperations;
struct CatalogState;
class LinkOperations;
struct StationState;
} // namespace orvane::app
namespace orvane::events {

class EventCatalogDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The catalogue's events and tracks, the station's sources the rows name, and the link's
    // generation their pictures belong to.
    struct Parts {
        app::LinkOperations& linkOps;
        const app::CatalogState& catalog;
        app::CatalogOperations& catalogOps;
        const app::StationState& station;
    };

    static constexpr int rowHeight = 84;
    static constexpr int thumbnailWidth = 132;
    static constexpr int thumbnailHeight = 74;
    // Rows whose laid-out texts are kept; more empties the store.
    static constexpr std::size_t keptRows = 128;
    // Lines shared by rows (same font, colour, width and text), in kilobytes of their pictures; past
    // it the least used are let go.
    static constexpr qsizetype keptTextKilobytes = 8192;

    // `rows` is the model the view shows; its changes tell which rows to lay out again.
    EventCatalogDelegate(Parts model, EventThumbnailLoader& thumbnails, QAbstractItemModel& rows,
                         QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // How many rows have their texts laid out now, how many layouts were made so far, and the texts
    // laid out for an event's row in their order (tests).
    std::size_t laidOutRows() const { return rows_.size(); }
    std::size_t layouts() const { return layouts_; }
    QStringList laidOutTexts(const std::string& eventID) const;

private:
    struct Line {
        QStaticText text;
        // The text's glyphs, drawn at `at` less the picture's margin.
        QPixmap ink;
        // Where the line goes in the row (its left, top and width) and where its text is drawn.
        QRectF box;
        QPointF at;
        const QFont* font = nullptr;
        QColor color;
    };
    struct Row {
        int width = 0;
        std::int64_t connection = 0;
        std::vector<Line> lines;
        // The duration line, laid out again when the text of a running event moves.
        std::size_t durationLine = 0;
        std::string duration;
        bool running = false;
        EventThumbnailLoader::Want thumbnail;
    };

    // One line of text cut with an ellipsis to the box's width, laid out for `font`; a text that
    // `repeats` in many rows comes from the shared lines. One that `keepTime` keeps its closing date
    // and time whole and cuts the words before them.
    Line line(const QFont& font, const QColor& color, const QRectF& box, const QString& text, qreal ratio,
              bool repeats, bool keepTime = false) const;
    Row& row(const records::Event& event, int width, qreal ratio) const;
    Row layOut(const records::Event& event, int width, qreal ratio) const;
    void forget(const QModelIndex& first, const QModelIndex& last);
    void forgetAll();

    const Parts model_;
    EventThumbnailLoader& thumbnails_;
    mutable std::unordered_map<std::string, Row> rows_;
    struct SharedLine {
        QStaticText text;
        QPixmap ink;
    };
    // What a shared line is laid out for.
    struct LineKey {
        const QFont* font = nullptr;
        QRgb color = 0;
        int width = 0;
        qreal ratio = 1;
        QString text;
        bool operator==(const LineKey&) const = default;
        friend size_t qHash(const LineKey& key, size_t seed = 0) {
            return qHashMulti(seed, quintptr(key.font), key.color, key.width, key.ratio, key.text);
        }
    };
    mutable QCache<LineKey, SharedLine> texts_{keptTextKilobytes};
    mutable std::size_t layouts_ = 0;
    platform::Subscription sources_;
    // Set by a change of the events list until the list tells it.
    mutable bool untold_ = false;
    platform::Subscription listWatch_;
    std::shared_ptr<void> tellings_;
};

} // namespace orvane::events
