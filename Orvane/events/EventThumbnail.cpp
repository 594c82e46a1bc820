/*
 * Draws an event's keyframe as a rounded thumbnail with a tag, and fetches that picture for a
 * widget. The static functions choose the keyframe, build its path and texts, and paint on any
 * painter; the view adds the state of one picture. setEvent() only records which picture is
 * wanted; the paint queues ask(), which takes it from the store's cache or requests it, and the
 * answer triggers a new paint. heldKey_ names the last answered request, failed ones included, and
 * askedKey_ the one under way, so repeated paints do not ask again.
 */
#include "events/EventThumbnail.h"

#include "app-model/LinkState.h"
#include "connection/PathSegment.h"
#include "connection/RemoteImageStore.h"
#include "presentation/Theme.h"
#include "widgets/AccessibleText.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <array>
#include <cmath>

namespace orvane::events {

using presentation::Theme;

namespace {

constexpr qreal cornerRadius = 7;

QPainterPath rounded(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    return path;
}

QFont tagFont() {
    QFont font = widgets::Typography::caption2();
    font.setWeight(QFont::Medium);
    return font;
}

QSizeF tagSize(const QString& tag) {
    const QFontMetricsF metrics(tagFont());
    // Centred text gets 6 of padding on the left and right and 3 above and below.
    return {metrics.horizontalAdvance(tag) + 12, metrics.height() + 6};
}

qreal pixelSize(const QFont& font) {
    // A font sized in points reports no positive pixel size, so its points are converted: 13
    // points become 17.42 pixels.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 1.34;
}

// A symbol, with its caption under it when both fit the height; the symbol alone, as large as fits
// (at most `symbolSize`), otherwise.
void symbolWithCaption(QPainter& painter, const QRectF& rect, const widgets::SymbolName& symbol,
                       qreal symbolSize, const QString& caption) {
    const QFont captionFont = widgets::Typography::caption2();
    const QFontMetricsF captionMetrics(captionFont);
    QFont iconFont = widgets::Symbols::font(symbolSize);
    QFontMetricsF iconMetrics(iconFont);
    // Symbol, a gap of 4 and caption. With a symbol 20 high and a caption 14 high this is 38, and
    // the caption appears only from a height of 46, because 8 must stay free.
    const qreal whole = iconMetrics.height() + 4 + captionMetrics.height();
    const bool withCaption =
        whole + 8 <= rect.height() && captionMetrics.horizontalAdvance(caption) + 8 <= rect.width();
    if (!withCaption) {
        // A symbol size of 17 in a 40 by 22 rectangle gives the smallest of 17, 13.2 and 24,
        // rounded down to 13. The next line keeps at least 6, so a tiny rectangle still gets a
        // valid font size.
        const qreal fits = std::floor(std::min({symbolSize, rect.height() * 0.6, rect.width() * 0.6}));
        iconFont = widgets::Symbols::font(std::max<qreal>(6, fits));
        iconMetrics = QFontMetricsF(iconFont);
    }
    const qreal height = withCaption ? whole : iconMetrics.height();
    const qreal top = rect.center().y() - height / 2;
    painter.setPen(Theme::textTertiary());
    painter.setFont(iconFont);
    painter.drawText(QRectF(rect.left(), top, rect.width(), iconMetrics.height()), Qt::AlignCenter,
                     widgets::Symbols::glyph(symbol));
    if (withCaption) {
        painter.setFont(captionFont);
        painter.drawText(
            QRectF(rect.left(), top + iconMetrics.height() + 4, rect.width(), captionMetrics.height()),
            Qt::AlignCenter, caption);
    }
}

} // namespace

std::optional<std::string> EventThumbnail::keyframeName(const records::Event& event) {
    static constexpr std::array<std::string_view, 3> preference{"edge", "before", "after"};
    if (!event.keyframes) {
        return std::nullopt;
    }
    // The preference is the outer loop, so "edge" wins wherever it stands in the event's list.
    // Keyframes without a name, or with another name, are passed over.
    for (std::string_view wanted : preference) {
        for (const records::Keyframe& keyframe : *event.keyframes) {
            if (keyframe.name && *keyframe.name == wanted) {
                return std::string(wanted);
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> EventThumbnail::imagePath(const records::Event& event, const std::string& name) {
    try {
        return "/events/" + connection::pathSegment(event.id) + "/keyframes/" +
               connection::pathSegment(name) + ".jpg";
    } catch (...) {
        return std::nullopt;
    }
}

std::string EventThumbnail::reloadKey(const records::Event& event) {
    // The clip's state is part of the picture's identity: when it changes, setEvent() drops the
    // held picture and the same path is fetched again.
    return event.clip && event.clip->state ? *event.clip->state : std::string();
}

std::string EventThumbnail::tagText(const std::string& name) {
    if (name == "edge") {
        return "Durante";
    }
    if (name == "before") {
        return "Antes";
    }
    // keyframeName() returns just three names, so what remains here is "after".
    return "Depois";
}

std::string EventThumbnail::accessibilityLabel(bool hasKeyframe) {
    return hasKeyframe ? "Quadro-chave do evento" : "Evento sem quadro-chave";
}

bool EventThumbnail::tagFits(const QRectF& rect, const QString& tag) {
    const QSizeF size = tagSize(tag);
    // 6 pt in from the left and the bottom, as much room on the right, and the picture's upper half
    // left free.
    return size.width() + 12 <= rect.width() && size.height() + 6 <= rect.height() / 2;
}

void EventThumbnail::paintTag(QPainter& painter, const QRectF& rect, const QString& tag) {
    if (!tagFits(rect, tag)) {
        return;
    }
    const QSizeF size = tagSize(tag);
    // The capsule sits 6 in from the left and bottom edges, the margins tagFits() has reserved.
    const QRectF capsule(rect.left() + 6, rect.bottom() - 6 - size.height(), size.width(), size.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, qRound(255 * 0.62)));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setPen(Qt::white);
    painter.setFont(tagFont());
    painter.drawText(capsule, Qt::AlignCenter, tag);
}

void EventThumbnail::paintPlaceholder(QPainter& painter, const QRectF& rect) {
    symbolWithCaption(painter, rect, widgets::SymbolName("photo.badge.exclamationmark"),
                      pixelSize(widgets::Typography::body()), QStringLiteral("Sem quadro"));
}

void EventThumbnail::paint(QPainter& painter, const QRectF& rect, const QString& tag, Look look,
                           const QImage* image) {
    // Pen, brush, font and render hints are changed below; saving them lets a caller go on with
    // its own painter state.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, qRound(255 * 0.72)));
    const QPainterPath shape = rounded(rect);
    painter.drawPath(shape);
    // An empty tag stands for an event without a usable keyframe; look and image are then ignored.
    if (tag.isEmpty()) {
        paintPlaceholder(painter, rect);
    } else {
        // Look::image without a usable image falls through to the loading bar.
        if (look == Look::image && image && !image->isNull()) {
            QSizeF fitted = QSizeF(image->size()) / image->devicePixelRatio();
            // The whole picture stays visible, and the dark backing shows where it does not reach.
            // A 4:3 picture in 132 by 74 becomes about 98.7 wide, leaving some 16.7 on either
            // side.
            fitted.scale(rect.size(), Qt::KeepAspectRatio);
            const QRectF target(rect.center().x() - fitted.width() / 2,
                                rect.center().y() - fitted.height() / 2, fitted.width(), fitted.height());
            // The picture fills the part of the rounded shape it covers: painted as the brush of
            // that shape, so its corners are rounded and smooth.
            QPainterPath covered;
            covered.addRect(target);
            QBrush picture(*image);
            // A texture brush starts at the painter's origin and repeats, so it must be moved and
            // scaled to lie exactly once over the target.
            QTransform place;
            place.translate(target.left(), target.top());
            place.scale(target.width() / image->width(), target.height() / image->height());
            picture.setTransform(place);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.setBrush(picture);
            painter.drawPath(shape.intersected(covered));
        } else if (look == Look::failed) {
            symbolWithCaption(painter, rect, widgets::SymbolName("photo"),
                              pixelSize(widgets::Typography::caption2()), QStringLiteral("Indisponível"));
        } else {
            // Loading: a thin bar in the middle, like the engine-image view's.
            const qreal width = std::min<qreal>(40, rect.width() / 2);
            const QRectF bar(rect.center().x() - width / 2, rect.center().y() - 2, width, 4);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::withOpacity(Theme::textTertiary(), 0.5));
            painter.drawRoundedRect(bar, 2, 2);
        }
        paintTag(painter, rect, tag);
    }
    painter.setPen(QPen(Theme::border(), 1));
    painter.setBrush(Qt::NoBrush);
    // Moving the outline in by half its width keeps the whole line inside the rectangle. It is
    // drawn last, so the picture cannot cover it.
    painter.drawPath(rounded(rect.adjusted(0.5, 0.5, -0.5, -0.5)));
    painter.restore();
}

EventThumbnailView::EventThumbnailView(Parts model, QWidget* parent)
    : EventThumbnailView(model, connection::RemoteImageStore::shared(), parent) {}

EventThumbnailView::EventThumbnailView(Parts model, connection::RemoteImageStore& store, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , store_(store) {
    setObjectName("eventThumbnail");
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(QString::fromStdString(EventThumbnail::accessibilityLabel(false)));
    returnsWatch_ = model_.link.engineReturns.onChange([this] {
        // Only a failed picture with a path can be retried. Its key was stored as held, so both
        // keys must be cleared or ask() would return early at the next paint.
        if (!failed_ || path_.isEmpty()) {
            return;
        }
        failed_ = false;
        heldKey_.clear();
        askedKey_.clear();
        update();
    });
    adopt(this);
}

EventThumbnailView::~EventThumbnailView() {
    store_.forgetThumbnails(this);
}

QSize EventThumbnailView::sizeHint() const {
    return {132, 74};
}

int EventThumbnailView::heightForWidth(int width) const {
    // Keeps 16:9, in line with the size hint: a width of 132 gives 74.25, rounded to 74.
    return qRound(width * 9.0 / 16.0);
}

QSize EventThumbnailView::requestSize(QSize pixels) {
    // The width is rounded up to a multiple of 64, so small resizes keep the same request: 129 to
    // 192 pixels all ask for 192 by 108. The height of the given size is not used, and a width of
    // zero still gives 64 by 36.
    const int width = std::max(64, (pixels.width() + 63) / 64 * 64);
    return {width, std::max(36, (width * 9 + 15) / 16)};
}

QString EventThumbnailView::imageKey() const {
    // The link's current generation goes into the key, so a picture requested under one generation
    // is not taken for the same path under another.
    return connection::remoteImageKey(model_.linkOps.currentGeneration(), path_, reloadKey_);
}

EventThumbnail::Look EventThumbnailView::look() const {
    // A held picture takes precedence over a failure.
    if (image_) {
        return EventThumbnail::Look::image;
    }
    return failed_ ? EventThumbnail::Look::failed : EventThumbnail::Look::loading;
}

void EventThumbnailView::setEvent(const records::Event& event) {
    keyframe_ = EventThumbnail::keyframeName(event);
    const std::optional<std::string> path =
        keyframe_ ? EventThumbnail::imagePath(event, *keyframe_) : std::nullopt;
    const QString newPath = QString::fromStdString(path.value_or(std::string()));
    const QString newReload =
        keyframe_ ? QString::fromStdString(EventThumbnail::reloadKey(event)) : QString();
    // An update that leaves path and reload key alone keeps the picture, so the thumbnail does not
    // flicker back to loading.
    if (newPath != path_ || newReload != reloadKey_) {
        // Another picture: the one held goes, the new one is asked for at the next paint.
        path_ = newPath;
        reloadKey_ = newReload;
        image_.reset();
        heldKey_.clear();
        // With no key asked for, a late answer for the previous picture no longer matches and is
        // ignored.
        askedKey_.clear();
        // A keyframe whose path could not be built can never load, so it shows as failed at once;
        // without a keyframe the placeholder is drawn instead.
        failed_ = keyframe_ && path_.isEmpty();
        tellFailure({});
        store_.forgetThumbnails(this);
    }
    widgets::setAccessibleName(
        this, QString::fromStdString(EventThumbnail::accessibilityLabel(keyframe_.has_value())));
    update();
}

QString EventThumbnailView::accessibleDescription() const {
    const QString shown = keyframe_ ? QString::fromStdString(EventThumbnail::tagText(*keyframe_))
                                    : QStringLiteral("Sem quadro");
    return failure_.isEmpty() ? shown : shown + QStringLiteral(". ") + toolTip();
}

void EventThumbnailView::tellFailure(QString failure) {
    // The same failure again changes nothing, so it is not announced twice.
    if (failure == failure_) {
        return;
    }
    failure_ = std::move(failure);
    // The tooltip must be set first, because accessibleDescription() reads the failure text back
    // from it.
    setToolTip(failure_.isEmpty() ? QString() : QStringLiteral("Indisponível: ") + failure_);
    // Set on the widget, the description is announced as it changes; none leaves the view's own.
    widgets::setAccessibleDescription(this, failure_.isEmpty() ? QString() : accessibleDescription());
}

void EventThumbnailView::ask() {
    if (!keyframe_ || path_.isEmpty() || !isVisible()) {
        return;
    }
    // The request is in device pixels: a view 132 wide at a ratio of 2 needs 264 and asks for 320
    // by 180.
    const QSize wanted = requestSize((QSizeF(size()) * devicePixelRatioF()).toSize());
    const QString key = imageKey();
    const QString sized = connection::RemoteImageStore::thumbnailKey(key, wanted);
    if (sized == heldKey_ || sized == askedKey_) {
        return;
    }
    // A cached picture is taken at once, without a request.
    if (std::optional<QImage> cached = store_.thumbnail(key, wanted)) {
        image_ = std::move(cached);
        heldKey_ = sized;
        failed_ = false;
        update();
        return;
    }
    askedKey_ = sized;
    QPointer<EventThumbnailView> self(this);
    store_.wantThumbnails(this, model_.link.api.peek(), {{key, wanted, path_}},
                          [self, key, wanted](const QString& done, bool ok) {
                              // The view may be gone by now, or may have asked for another size or
                              // picture since; only the answer to the latest request counts.
                              if (!self || done != self->askedKey_) {
                                  return;
                              }
                              self->askedKey_.clear();
                              // Stored for a failure too, so the paint that follows does not send
                              // the same request again.
                              self->heldKey_ = done;
                              std::optional<QImage> image =
                                  ok ? self->store_.thumbnail(key, wanted) : std::nullopt;
                              if (image) {
                                  self->image_ = std::move(image);
                                  self->failed_ = false;
                                  self->tellFailure({});
                              } else if (!self->image_) {
                                  // Shown as failed until the picture changes: no new try at each paint.
                                  self->failed_ = true;
                                  self->tellFailure(self->store_.thumbnailFailure(done));
                              }
                              self->update();
                          });
}

void EventThumbnailView::paintEvent(QPaintEvent*) {
    // placeholder
    QPainter painter(this);
    if (!keyframe_) {
        // The empty tag selects the placeholder, so the look passed here has no effect.
        EventThumbnail::paint(painter, QRectF(rect()), QString(), EventThumbnail::Look::loading, nullptr);
        return;
    }
    // The picture for the size shown now is asked for after this paint; the one held is drawn
    // meanwhile (scaled to fit).
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<EventThumbnailView>(this)] {
            if (self) {
                self->ask();
            }
        },
        Qt::QueuedConnection);
    const QString tag = QString::fromStdString(EventThumbnail::tagText(*keyframe_));
    EventThumbnail::paint(painter, QRectF(rect()), tag, look(), image_ ? &*image_ : nullptr);
}

} // namespace orvane::events
