#include "events/EventCatalogDelegate.h"

#include "app-model/CatalogState.h"
#include "app-model/LinkState.h"
#include "app-model/StationState.h"
#include "events/CatalogRowTexts.h"
#include "events/EventCatalogColumns.h"
#include "events/EventListModel.h"
#include "events/EventThumbnailLoader.h"
#include "presentation/Labels.h"
#include "presentation/ShownText.h"
#include "presentation/Theme.h"
#include "records/Event.h"
#include "widgets/FocusRing.h"
#include "widgets/Typography.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QRegularExpression>
#include <QStaticText>
#include <cmath>
#include <utility>

namespace orvane::events {

using presentation::Theme;

namespace {

struct Fonts {
    QFont title = [] {
        QFont f = widgets::Typography::body();
        f.setWeight(QFont::DemiBold);
        return f;
    }();
    QFont callout = widgets::Typography::callout();
    QFont caption = widgets::Typography::caption();
    QFont caption2 = widgets::Typography::caption2();
    QFont digits = widgets::Typography::monospacedFont(12);
    QFont body = widgets::Typography::body();
};

const Fonts& fonts() {
    static const Fonts f;
    return f;
}

QString delegateText(const std::string& text) {
    return QString::fromStdString(text);
}

// Where a title's closing date and time begin ("Luz em movimento 19/12 05:32:10"): the last words
// made only of digits and "/", ":", ".", "-", with one digit at least; -1 without them.
qsizetype timeSuffix(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("\\s([0-9/:.\\-]*[0-9][0-9/:.\\-]*(\\s+[0-9/:.\\-]*[0-9][0-9/:.\\-]*)*)\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() && match.capturedStart(0) > 0 ? match.capturedStart(0) : -1;
}

// The room left around a line's glyphs in its picture, for those that reach past its box.
constexpr int inkMargin = 2;

// The glyphs of `text` in `color`, drawn once at `ratio` device pixels per point into a picture of
// its size and the margin around it, their top left at the margin.
QPixmap inkOf(const QStaticText& text, const QFont& font, const QColor& color, qreal ratio) {
    const QSizeF size = text.size();
    if (text.text().isEmpty() || size.isEmpty()) {
        return {};
    }
    QPixmap ink(QSize(int(std::ceil((size.width() + 2 * inkMargin) * ratio)),
                      int(std::ceil((size.height() + 2 * inkMargin) * ratio))));
    ink.setDevicePixelRatio(ratio);
    ink.fill(Qt::transparent);
    QPainter painter(&ink);
    painter.setPen(color);
    painter.setFont(font);
    painter.drawStaticText(QPointF(inkMargin, inkMargin), text);
    return ink;
}

// Where a line's text of `size` is drawn in `box`: centred on the line height of `font`.
QPointF textOrigin(const QRectF& box, const QFont& font, QSizeF size) {
    return QPointF(box.left(), box.top() + (QFontMetricsF(font).height() - size.height()) / 2);
}

// The characters of a long title's end that its row keeps for its date and time.
constexpr qsizetype keptTitleEnd = 64;

// A title cut to `width`: a closing date and time stay whole and the words before them give way.
QString elidedTitle(const QFontMetricsF& metrics, const QString& text, qreal width) {
    const qsizetype at = timeSuffix(text);
    if (at > 0) {
        const QString time = text.mid(at);
        const qreal room = width - metrics.horizontalAdvance(time);
        if (room > metrics.horizontalAdvance(QStringLiteral("M…"))) {
            return metrics.elidedText(text.left(at), Qt::ElideRight, room) + time;
        }
    }
    return metrics.elidedText(text, Qt::ElideRight, std::max<qreal>(0, width));
}

} // namespace

EventCatalogDelegate::EventCatalogDelegate(Parts model, EventThumbnailLoader& thumbnails,
                                           QAbstractItemModel& rows, QObject* parent)
    : QStyledItemDelegate(parent)
    , model_(model)
    , thumbnails_(thumbnails) {
    connect(&rows, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) { forget(first, last); });
    // A row that comes (back) into the list may show an event changed while it was not listed.
    connect(&rows, &QAbstractItemModel::rowsInserted, this,
            [this, &rows](const QModelIndex& parent, int first, int last) {
                forget(rows.index(first, 0, parent), rows.index(last, 0, parent));
            });
    connect(&rows, &QAbstractItemModel::modelReset, this, [this] { forgetAll(); });
    // Every change of the list is told right after it is made; one that is not may have changed
    // any event, and no row laid out before it is drawn again.
    listWatch_ = model_.catalog.events.onChange([this] { untold_ = true; });
    tellings_ = model_.catalog.eventChanges.listen([this](const app::EventListChange&) { untold_ = false; });
    // The camera column names the loaded sources.
    sources_ = model_.station.sources.onChange([this] { forgetAll(); });
}

QSize EventCatalogDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {EventCatalogColumns::minimumWidth(), rowHeight};
}

void EventCatalogDelegate::forget(const QModelIndex& first, const QModelIndex& last) {
    if (!first.isValid() || !last.isValid()) {
        return;
    }
    if (static_cast<std::size_t>(last.row() - first.row()) >= keptRows) {
        forgetAll();
        return;
    }
    for (int row = first.row(); row <= last.row(); ++row) {
        if (const records::Event* event = EventListModel::event(first.sibling(row, 0))) {
            rows_.erase(event->id);
        }
    }
}

QStringList EventCatalogDelegate::laidOutTexts(const std::string& eventID) const {
    QStringList texts;
    if (auto found = rows_.find(eventID); found != rows_.end()) {
        for (const Line& line : found->second.lines) {
            texts << line.text.text();
        }
    }
    return texts;
}

void EventCatalogDelegate::forgetAll() {
    rows_.clear();
    texts_.clear();
}

EventCatalogDelegate::Line EventCatalogDelegate::line(const QFont& font, const QColor& color,
                                                      const QRectF& box, const QString& text, qreal ratio,
                                                      bool repeats, bool keepTime) const {
    Line laid;
    laid.box = box;
    laid.font = &font;
    laid.color = color;
    // Texts that many rows share (kinds, summaries, cameras, durations, verdicts) are laid out once.
    LineKey key;
    if (repeats) {
        key = LineKey{&font, color.rgba(), qRound(box.width()), ratio, text};
        if (const SharedLine* found = texts_.object(key)) {
            laid.text = found->text;
            laid.ink = found->ink;
        }
    }
    if (laid.text.text().isEmpty() && !text.isEmpty()) {
        // No more than the box can show is laid out: no visible character is narrower than a pixel.
        // A title keeps its end as well, where its date and time are.
        const qsizetype room = qsizetype(std::ceil(box.width())) + 1;
        QString shown = presentation::ShownText::bounded(text, room);
        if (keepTime && shown.size() < text.size()) {
            QString end = text.right(keptTitleEnd);
            if (!end.isEmpty() && end.front().isLowSurrogate()) {
                end.remove(0, 1);
            }
            shown += end;
        }
        laid.text = QStaticText(shown);
        laid.text.setTextFormat(Qt::PlainText);
        laid.text.setPerformanceHint(QStaticText::AggressiveCaching);
        laid.text.prepare(QTransform(), font);
        if (laid.text.size().width() > box.width()) {
            // Cut with an ellipsis only when it does not fit.
            const QFontMetricsF metrics(font);
            laid.text.setText(
                keepTime ? elidedTitle(metrics, shown, box.width())
                         : metrics.elidedText(shown, Qt::ElideRight, std::max<qreal>(0, box.width())));
            laid.text.prepare(QTransform(), font);
        }
        laid.ink = inkOf(laid.text, font, color, ratio);
        if (repeats) {
            const qsizetype kilobytes =
                std::max<qsizetype>(1, qsizetype(laid.ink.width()) * laid.ink.height() * 4 / 1024);
            texts_.insert(key, new SharedLine{laid.text, laid.ink}, kilobytes);
        }
    }
    laid.at = textOrigin(box, font, laid.text.size());
    return laid;
}

EventCatalogDelegate::Row EventCatalogDelegate::layOut(const records::Event& event, int width,
                                                       qreal ratio) const {
    ++layouts_;
    const Fonts& f = fonts();
    Row laid;
    laid.width = width;
    laid.connection = model_.linkOps.currentGeneration().counter;
    laid.thumbnail =
        thumbnails_.want(event, QSize(qRound(thumbnailWidth * ratio), qRound(thumbnailHeight * ratio)));
    const auto add = [&](const QFont& font, const QColor& color, qreal left, qreal top, qreal room,
                         const QString& text, bool repeats = true, bool keepTime = false) {
        laid.lines.push_back(line(font, color, QRectF(left, top, room, 0), text, ratio, repeats, keepTime));
        return QFontMetricsF(font).height();
    };

    const std::array<int, EventCatalogColumns::count> widths = EventCatalogColumns::widths(width);
    const int pad = EventCatalogColumns::padding;
    int x = 0;
    // "Evento": the summary block beside the thumbnail.
    {
        const qreal left = pad + thumbnailWidth + 12;
        const qreal room = widths[0] - pad - left;
        const std::optional<std::string> badge = presentation::Labels::appearanceBadge(event.features);
        const qreal block = QFontMetricsF(f.title).height() + 5 + QFontMetricsF(f.callout).height() + 5 +
                            QFontMetricsF(f.caption).height() +
                            (badge ? 5 + QFontMetricsF(f.caption).height() : 0);
        qreal top = (rowHeight - block) / 2;
        top += add(f.title, Theme::cyan(), left, top, room, delegateText(CatalogRowTexts::title(event)),
                   false, true) +
               5;
        top += add(f.callout, Theme::textPrimary(), left, top, room,
                   delegateText(CatalogRowTexts::description(event))) +
               5;
        if (badge) {
            top += add(f.caption, Theme::textSecondary(), left, top, room, delegateText(*badge)) + 5;
        }
        add(f.caption, Theme::textTertiary(), left, top, room,
            delegateText(CatalogRowTexts::mediaSummary(event)));
        x += widths[0];
    }
    // "Data e hora": the time and its caption.
    {
        const CatalogRowTexts::Time time = CatalogRowTexts::time(event);
        const qreal room = widths[1] - 2 * pad;
        qreal top =
            (rowHeight - QFontMetricsF(f.digits).height() - 2 - QFontMetricsF(f.caption2).height()) / 2;
        add(f.digits, Theme::textPrimary(), x + pad, top, room, delegateText(time.line), false);
        top += QFontMetricsF(f.digits).height() + 2;
        add(f.caption2, time.captionColor, x + pad, top, room, delegateText(time.caption));
        x += widths[1];
    }
    const auto centred = [&](const QFont& font, const QColor& color, int column, const QString& text) {
        const int width = widths[static_cast<std::size_t>(column)];
        if (width > 0) {
            add(font, color, x + pad, (rowHeight - QFontMetricsF(font).height()) / 2, width - 2 * pad, text);
        }
        x += width;
    };
    centred(f.body, Theme::textSecondary(), 2,
            delegateText(CatalogRowTexts::camera(event, model_.station.sources.peek())));
    laid.running = event.state == "active";
    laid.duration = model_.catalogOps.durationText(event);
    laid.durationLine = laid.lines.size();
    centred(f.digits, Theme::textPrimary(), 3, delegateText(laid.duration));
    const CatalogRowTexts::Review review = CatalogRowTexts::review(event);
    centred(f.body, review.color, 4, delegateText(review.text));
    return laid;
}

EventCatalogDelegate::Row& EventCatalogDelegate::row(const records::Event& event, int width,
                                                     qreal ratio) const {
    const QSize pixels(qRound(thumbnailWidth * ratio), qRound(thumbnailHeight * ratio));
    if (std::exchange(untold_, false)) {
        rows_.clear();
    }
    auto found = rows_.find(event.id);
    if (found != rows_.end() && found->second.width == width &&
        found->second.connection == model_.linkOps.currentGeneration().counter &&
        found->second.thumbnail.pixels == pixels) {
        Row& laid = found->second;
        if (laid.running) {
            // A running event's duration follows its live track.
            std::string now = model_.catalogOps.durationText(event);
            if (now != laid.duration) {
                Line& shown = laid.lines[laid.durationLine];
                shown = line(*shown.font, shown.color, shown.box, delegateText(now), ratio, true);
                laid.duration = std::move(now);
            }
        }
        return laid;
    }
    if (found == rows_.end() && rows_.size() >= keptRows) {
        rows_.clear();
    }
    Row& laid = rows_[event.id];
    laid = layOut(event, width, ratio);
    return laid;
}

void EventCatalogDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const records::Event* event = EventListModel::event(index);
    if (!event) {
        return;
    }
    painter->save();
    const QRect rect = option.rect;
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(rect, Theme::selection());
    } else if (option.state & QStyle::State_MouseOver) {
        painter->fillRect(rect, Theme::withOpacity(Theme::textPrimary(), 0.04));
    }
    // The separator as a filled rectangle: one span, where a stroked line is drawn pixel by pixel.
    painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), Theme::border());

    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const Row& laid = row(*event, rect.width(), ratio);
    const QPixmap picture = thumbnails_.picture(laid.thumbnail, ratio);
    painter->drawPixmap(QPointF(rect.left() + EventCatalogColumns::padding,
                                rect.top() + (rect.height() - thumbnailHeight) / 2.0),
                        picture);
    const QPointF origin = rect.topLeft() - QPointF(inkMargin, inkMargin);
    for (const Line& line : laid.lines) {
        if (!line.ink.isNull()) {
            painter->drawPixmap(origin + line.at, line.ink);
        }
    }
    // The current row while the table holds the keyboard focus, also where no row is chosen (Tab
    // into the table, a deleted event's neighbour).
    if (option.state & QStyle::State_HasFocus) {
        widgets::paintFocusRing(*painter, QRectF(rect).adjusted(1, 1, -1, -2), 4);
    }
    painter->restore();
}

} // namespace orvane::events
