#include "events/EventCatalogDelegate.h"

#include "app-model/AppModel.h"
#include "events/CatalogRowTexts.h"
#include "events/EventCatalogColumns.h"
#include "events/EventListModel.h"
#include "events/EventThumbnailLoader.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "widgets/Typography.h"

#include <QAbstractItemView>
#include <QHash>
#include <QPainter>
#include <QStaticText>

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

// Laid-out lines, by font, width and text: a row's texts rarely change, and laying a line out again
// at every paint is most of what a row costs. Emptied when it grows large.
QStaticText& laidOut(const QFont& font, qreal width, const QString& text) {
    static QHash<QString, QStaticText> cache;
    const QString key = font.key() + u'|' + QString::number(width, 'f', 1) + u'|' + text;
    auto found = cache.find(key);
    if (found == cache.end()) {
        if (cache.size() > 4000) {
            cache.clear();
        }
        const QFontMetricsF metrics(font);
        QStaticText line(metrics.elidedText(text, Qt::ElideRight, width));
        line.setTextFormat(Qt::PlainText);
        line.setPerformanceHint(QStaticText::AggressiveCaching);
        line.prepare(QTransform(), font);
        found = cache.insert(key, line);
    }
    return found.value();
}

// One line of text at `top`, cut with an ellipsis to the width; answers the line's height.
qreal line(QPainter& painter, const QFont& font, const QColor& color, qreal left, qreal top, qreal width,
           const QString& text) {
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    const QStaticText& laid = laidOut(font, width, text);
    painter.drawStaticText(QPointF(left, top + (metrics.height() - laid.size().height()) / 2), laid);
    return metrics.height();
}

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

EventCatalogDelegate::EventCatalogDelegate(app::AppModel& model, EventThumbnailLoader& thumbnails,
                                           QObject* parent)
    : QStyledItemDelegate(parent)
    , model_(model)
    , thumbnails_(thumbnails) {}

QSize EventCatalogDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {EventCatalogColumns::minimumWidth(), rowHeight};
}

void EventCatalogDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const records::Event* event = EventListModel::event(index);
    if (!event) {
        return;
    }
    const Fonts& f = fonts();
    painter->save();
    const QRect row = option.rect;
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(row, Theme::selection());
    } else if (option.state & QStyle::State_MouseOver) {
        painter->fillRect(row, Theme::withOpacity(Theme::textPrimary(), 0.04));
    }
    painter->setPen(Theme::border());
    painter->drawLine(row.bottomLeft(), row.bottomRight());

    const std::array<int, EventCatalogColumns::count> widths = EventCatalogColumns::widths(row.width());
    const int pad = EventCatalogColumns::padding;
    int x = row.left();

    // "Evento": thumbnail and the summary block.
    {
        const QRectF thumb(x + pad, row.top() + (row.height() - thumbnailHeight) / 2.0, thumbnailWidth,
                           thumbnailHeight);
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QSize pixels(qRound(thumbnailWidth * ratio), qRound(thumbnailHeight * ratio));
        EventThumbnailLoader::Shown shown = thumbnails_.shown(*event, pixels);
        if (shown.image) {
            shown.image->setDevicePixelRatio(ratio);
        }
        EventThumbnail::paint(*painter, thumb, shown.tag, shown.look, shown.image ? &*shown.image : nullptr);

        const qreal left = thumb.right() + 12;
        const qreal width = x + widths[0] - pad - left;
        const std::optional<std::string> badge = presentation::Labels::appearanceBadge(event->features);
        const QFontMetricsF titleMetrics(f.title);
        const QFontMetricsF calloutMetrics(f.callout);
        const QFontMetricsF captionMetrics(f.caption);
        const qreal block = titleMetrics.height() + 5 + calloutMetrics.height() + 5 +
                            captionMetrics.height() + (badge ? 5 + captionMetrics.height() : 0);
        qreal top = row.top() + (row.height() - block) / 2;
        top +=
            line(*painter, f.title, Theme::cyan(), left, top, width, q(CatalogRowTexts::title(*event))) + 5;
        top += line(*painter, f.callout, Theme::textPrimary(), left, top, width,
                    q(CatalogRowTexts::description(*event))) +
               5;
        if (badge) {
            top += line(*painter, f.caption, Theme::textSecondary(), left, top, width, q(*badge)) + 5;
        }
        line(*painter, f.caption, Theme::textTertiary(), left, top, width,
             q(CatalogRowTexts::mediaSummary(*event)));
        x += widths[0];
    }
    // "Data e hora": the time and its caption.
    {
        const CatalogRowTexts::Time time = CatalogRowTexts::time(*event);
        const qreal width = widths[1] - 2 * pad;
        const QFontMetricsF digits(f.digits);
        const QFontMetricsF caption(f.caption2);
        qreal top = row.top() + (row.height() - digits.height() - 2 - caption.height()) / 2;
        top += line(*painter, f.digits, Theme::textPrimary(), x + pad, top, width, q(time.line)) + 2;
        line(*painter, f.caption2, time.captionColor, x + pad, top, width, q(time.caption));
        x += widths[1];
    }
    const auto centred = [&](const QFont& font, const QColor& color, int column, const QString& text) {
        const QFontMetricsF metrics(font);
        line(*painter, font, color, x + pad, row.top() + (row.height() - metrics.height()) / 2,
             widths[static_cast<std::size_t>(column)] - 2 * pad, text);
        x += widths[static_cast<std::size_t>(column)];
    };
    centred(f.body, Theme::textSecondary(), 2, q(CatalogRowTexts::camera(*event, model_.sources.peek())));
    centred(f.digits, Theme::textPrimary(), 3, q(model_.durationText(*event)));
    const CatalogRowTexts::Review review = CatalogRowTexts::review(*event);
    centred(f.body, review.color, 4, q(review.text));
    painter->restore();
}

} // namespace orvane::events
