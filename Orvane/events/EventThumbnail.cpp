#include "events/EventThumbnail.h"

#include "app-model/AppModel.h"
#include "connection/PathSegment.h"
#include "presentation/Theme.h"
#include "widgets/RemoteImage.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <array>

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

} // namespace

std::optional<std::string> EventThumbnail::keyframeName(const records::Event& event) {
    static constexpr std::array<std::string_view, 3> preference{"edge", "before", "after"};
    if (!event.keyframes) {
        return std::nullopt;
    }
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
    return event.clip && event.clip->state ? *event.clip->state : std::string();
}

std::string EventThumbnail::tagText(const std::string& name) {
    if (name == "edge") {
        return "Durante";
    }
    if (name == "before") {
        return "Antes";
    }
    return "Depois";
}

std::string EventThumbnail::accessibilityLabel(bool hasKeyframe) {
    return hasKeyframe ? "Quadro-chave do evento" : "Evento sem quadro-chave";
}

void EventThumbnail::paintTag(QPainter& painter, const QRectF& rect, const QString& tag) {
    const QFont font = tagFont();
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(tag) + 12, metrics.height() + 6);
    const QRectF capsule(rect.left() + 6, rect.bottom() - 6 - size.height(), size.width(), size.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, qRound(255 * 0.62)));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(capsule, Qt::AlignCenter, tag);
}

void EventThumbnail::paintPlaceholder(QPainter& painter, const QRectF& rect) {
    const QFont body = widgets::Typography::body();
    const QFont caption = widgets::Typography::caption2();
    const qreal iconSize = body.pixelSize() > 0 ? body.pixelSize() : body.pointSizeF() * 1.34;
    const QFont iconFont = widgets::Symbols::font(iconSize);
    const QFontMetricsF iconMetrics(iconFont);
    const QFontMetricsF captionMetrics(caption);
    const qreal height = iconMetrics.height() + 4 + captionMetrics.height();
    const qreal top = rect.center().y() - height / 2;
    painter.setPen(Theme::textTertiary());
    painter.setFont(iconFont);
    painter.drawText(QRectF(rect.left(), top, rect.width(), iconMetrics.height()), Qt::AlignCenter,
                     widgets::Symbols::glyph(widgets::SymbolName("photo.badge.exclamationmark")));
    painter.setFont(caption);
    painter.drawText(
        QRectF(rect.left(), top + iconMetrics.height() + 4, rect.width(), captionMetrics.height()),
        Qt::AlignCenter, QStringLiteral("Sem quadro"));
}

void EventThumbnail::paint(QPainter& painter, const QRectF& rect, const QString& tag, Look look,
                           const QImage* image) {
    painter.save();
    // Rounded shapes are filled and stroked with antialiasing; the picture is drawn without a clip
    // path (a clip path sends every row's picture down the painter's slow road) and the outline is
    // stroked over its edge.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, qRound(255 * 0.72)));
    painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
    if (tag.isEmpty()) {
        paintPlaceholder(painter, rect);
    } else {
        if (look == Look::image && image && !image->isNull()) {
            QSizeF fitted = QSizeF(image->size()) / image->devicePixelRatio();
            fitted.scale(rect.size(), Qt::KeepAspectRatio);
            const QRectF target(rect.center().x() - fitted.width() / 2,
                                rect.center().y() - fitted.height() / 2, fitted.width(), fitted.height());
            // Decoded at the size shown: no scaling filter needed.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.drawImage(target, *image);
            painter.setRenderHint(QPainter::Antialiasing, true);
        } else if (look == Look::failed) {
            const QFont caption = widgets::Typography::caption2();
            const qreal size = caption.pixelSize() > 0 ? caption.pixelSize() : caption.pointSizeF() * 1.34;
            painter.setPen(Theme::textTertiary());
            painter.setFont(widgets::Symbols::font(size));
            painter.drawText(rect.adjusted(0, 0, 0, -rect.height() / 4), Qt::AlignCenter,
                             widgets::Symbols::glyph(widgets::SymbolName("photo")));
            painter.setFont(caption);
            painter.drawText(rect.adjusted(0, rect.height() / 4, 0, 0), Qt::AlignCenter,
                             QStringLiteral("Indisponível"));
        } else {
            // Loading: a thin bar in the middle, like the engine-image view's.
            const QRectF bar(rect.center().x() - 20, rect.center().y() - 2, 40, 4);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::withOpacity(Theme::textTertiary(), 0.5));
            painter.drawRoundedRect(bar, 2, 2);
        }
        paintTag(painter, rect, tag);
    }
    painter.setPen(QPen(Theme::border(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded(rect.adjusted(0.5, 0.5, -0.5, -0.5)));
    painter.restore();
}

// The position tag over the engine-image view.
class EventThumbnailView::Tag : public QWidget {
public:
    explicit Tag(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QString text;

protected:
    void paintEvent(QPaintEvent*) override {
        if (text.isEmpty()) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        EventThumbnail::paintTag(painter, rect(), text);
    }
};

EventThumbnailView::EventThumbnailView(app::AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setObjectName("eventThumbnail");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    widgets::RemoteImageModel images{[this] { return model_.api.get(); },
                                     [this] { return model_.epochs.current; }};
    image_ = new widgets::RemoteImage(std::move(images), QString(), QString(), this);
    image_->setObjectName("thumbnailImage");
    layout->addWidget(image_);
    tag_ = new Tag(this);
    image_->hide();
}

void EventThumbnailView::setEvent(const records::Event& event) {
    keyframe_ = EventThumbnail::keyframeName(event);
    const std::optional<std::string> path =
        keyframe_ ? EventThumbnail::imagePath(event, *keyframe_) : std::nullopt;
    if (keyframe_) {
        image_->setPath(QString::fromStdString(path.value_or(std::string())));
        image_->setReloadKey(QString::fromStdString(EventThumbnail::reloadKey(event)));
        image_->show();
        tag_->text = QString::fromStdString(EventThumbnail::tagText(*keyframe_));
    } else {
        image_->hide();
        tag_->text.clear();
    }
    setAccessibleName(QString::fromStdString(EventThumbnail::accessibilityLabel(keyframe_.has_value())));
    tag_->setGeometry(rect());
    tag_->raise();
    tag_->update();
    update();
}

void EventThumbnailView::paintEvent(QPaintEvent*) {
    tag_->setGeometry(rect());
    QPainter painter(this);
    const QString tag = keyframe_ ? QString::fromStdString(EventThumbnail::tagText(*keyframe_)) : QString();
    if (!keyframe_) {
        EventThumbnail::paint(painter, QRectF(rect()), QString(), EventThumbnail::Look::loading, nullptr);
    } else {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillPath(rounded(QRectF(rect())), QColor(0, 0, 0, qRound(255 * 0.72)));
    }
}

} // namespace orvane::events
