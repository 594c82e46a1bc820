/*
 * Stacks the parts of the event's video picture in one widget and switches them from a single set
 * of inputs. The constructor makes the layers from back to front, setInputs decides which are
 * shown and fills them, and layOut gives them all the same rectangle, so a point means the same
 * place in each. The poster is the exception: it is made when first needed and slipped into its
 * place in the stack. Left clicks that reach this widget are reported with its size, and the
 * border paints the rounded corners over everything.
 */
#include "playback/PlaybackPicture.h"

#include "playback/MagnifierLens.h"
#include "playback/PlaybackTexts.h"
#include "playback/PlayerLayerView.h"
#include "presentation/Theme.h"
#include "widgets/ActivitySpinner.h"
#include "widgets/Chip.h"
#include "widgets/PaintedText.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane::playback {

using presentation::Theme;
using widgets::PaintedText;
using widgets::Typography;

namespace {

// A dark backing behind a pill or a message: a capsule or a rounded rectangle.
class Backing final : public QWidget {
public:
    Backing(double opacity, bool capsule, QWidget* parent)
        : QWidget(parent)
        , opacity_(opacity)
        , capsule_(capsule) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setLook(double opacity, bool capsule) {
        opacity_ = opacity;
        capsule_ = capsule;
        update();
    }
    // Turns off the fill alone; the widget and the texts inside it stay shown and laid out.
    void setBacked(bool backed) {
        backed_ = backed;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!backed_) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QRectF r = rect();
        // Taken from the current height at each paint: a pill 24 high gets a radius of 12, so its
        // ends are half circles, while a box keeps 8.
        const double radius = capsule_ ? r.height() / 2 : 8;
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        painter.fillPath(path, Theme::withOpacity(Qt::black, opacity_));
    }

private:
    double opacity_;
    bool capsule_;
    bool backed_ = true;
};

// A layer that covers the area and takes no clicks.
QWidget* layer(QWidget* parent, const char* name) {
    auto* out = new QWidget(parent);
    out->setObjectName(name);
    // The attribute covers the children too, so chips and texts placed in such a layer do not
    // catch the mouse either.
    out->setAttribute(Qt::WA_TransparentForMouseEvents);
    out->setAttribute(Qt::WA_NoSystemBackground);
    return out;
}

PaintedText* text(const QFont& font, const QColor& color, QWidget* parent, const char* name) {
    auto* out = new PaintedText(QString(), font, color, parent);
    out->setObjectName(name);
    return out;
}

// A text on a dark capsule, padded `h` x `v` points.
std::pair<QWidget*, PaintedText*> pill(const QFont& font, const QColor& color, double opacity, int h, int v,
                                       QWidget* parent, const char* name) {
    // The first widget returned is the one to place, show or hide; the second, its child, is the
    // one whose text changes.
    auto* backing = new Backing(opacity, true, parent);
    backing->setObjectName(name);
    auto* row = new QHBoxLayout(backing);
    row->setContentsMargins(h, v, h, v);
    auto* label = text(font, color, backing, "pillText");
    label->setMaxLines(1);
    row->addWidget(label);
    return {backing, label};
}

// The picture's rounded corners, in the window's colour, and its outline. The picture under it
// changes on every frame, so it is put back from pieces drawn once: the four corners of a small
// rounded rectangle, and the straight edges as opaque one-pixel lines (an antialiased stroke, or
// any blend along a whole side, makes the raster engine hand each line of pixels to its threads).
class Border final : public QWidget {
public:
    explicit Border(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const qreal ratio = devicePixelRatioF();
        const QColor outside = palette().color(QPalette::Window);
        const QColor line = Theme::border();
        // The stored pieces hold for one pixel ratio and one pair of colours. Moving to another
        // screen or changing the theme makes them stale, and they are redrawn before use.
        if (corners_.isNull() || corners_.devicePixelRatio() != ratio || outside != outside_ ||
            line != line_) {
            draw(ratio, outside, line);
        }
        const int w = width();
        const int h = height();
        // In a widget too small for two full corners the pieces shrink: 12 points wide gives 6
        // instead of 10, so the left and right corners meet without overlapping.
        const int c = std::min({corner, w / 2, h / 2});
        const QRect area = event->rect();
        QPainter painter(this);
        // The target is in points but the source is in the image's own pixels, hence the ratio. At
        // ratio 2 the top right piece starts at 12 points, pixel 24, and is 20 pixels wide. Pieces
        // outside the area being repainted are skipped.
        const auto piece = [&](QRect target, QPoint from) {
            if (target.intersects(area)) {
                painter.drawImage(QRectF(target), corners_,
                                  QRectF(from.x() * ratio, from.y() * ratio, c * ratio, c * ratio));
            }
        };
        piece({0, 0, c, c}, {0, 0});
        piece({w - c, 0, c, c}, {side - c, 0});
        piece({0, h - c, c, c}, {0, side - c});
        piece({w - c, h - c, c, c}, {side - c, side - c});
        // The edges run between the corner pieces: 140 points long for a width of 160. When the
        // corners meet, as at width 12, the length is 0 and the empty test skips the edge.
        for (const QRect& edge : {QRect(c, 0, w - 2 * c, 1), QRect(c, h - 1, w - 2 * c, 1),
                                  QRect(0, c, 1, h - 2 * c), QRect(w - 1, c, 1, h - 2 * c)}) {
            const QRect wanted = edge.intersected(area);
            if (!wanted.isEmpty()) {
                painter.fillRect(wanted, edge_);
            }
        }
    }

private:
    static constexpr int radius = 8;
    // Two points more than the radius, so that the whole curve and its softened pixels fall inside
    // the corner piece and the straight edge can join it.
    static constexpr int corner = radius + 2;
    // Two corners and 2 points of straight side between them, 22 in all, so opposite corner pieces
    // never share pixels.
    static constexpr int side = 2 * corner + 2;

    void draw(qreal ratio, const QColor& outside, const QColor& line) {
        // Remembered for the comparison at the next paint.
        outside_ = outside;
        line_ = line;
        corners_ = QImage((QSizeF(side, side) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        // Must be set before the painter opens on the image, so that the drawing below is in
        // points. At ratio 1.5 the 22 points become 33 pixels.
        corners_.setDevicePixelRatio(ratio);
        corners_.fill(Qt::transparent);
        QPainter painter(&corners_);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The window's colour outside the rounded corners makes the picture look clipped to them.
        const QRectF all(0, 0, side, side);
        QPainterPath outer;
        outer.addRect(all);
        QPainterPath inside;
        // The half point inset puts the centre of the one-point line in the middle of the
        // outermost point, so on the straight sides it fills exactly the strip that the plain edge
        // lines continue.
        inside.addRoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        painter.fillPath(outer.subtracted(inside), outside);
        painter.setPen(QPen(line, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(inside);
        // Along a straight side the line lies on the boundary: the outline over the window's colour.
        const double a = line.alphaF();
        // Mixed once into an opaque colour, so filling an edge needs no blending. With alpha 0.25,
        // a line channel of 1.0 over 0.2 gives 0.25 + 0.15 = 0.4.
        edge_ = QColor::fromRgbF(line.redF() * a + outside.redF() * (1 - a),
                                 line.greenF() * a + outside.greenF() * (1 - a),
                                 line.blueF() * a + outside.blueF() * (1 - a));
    }

    QImage corners_;
    QColor edge_;
    QColor outside_;
    QColor line_;
};

} // namespace

// Later children lie above earlier ones, so the order of creation here is the stacking order. The
// image model is only kept for now; the poster takes it when it is made.
PlaybackPicture::PlaybackPicture(widgets::RemoteImageModel images, QWidget* parent)
    : QWidget(parent)
    , images_(std::move(images)) {
    setObjectName("playbackPicture");
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumSize(160, 90);

    player_ = new PlayerLayerView(this);
    player_->setObjectName("playerLayer");
    // Lets clicks on the video reach mousePressEvent of this widget.
    player_->setAttribute(Qt::WA_TransparentForMouseEvents);

    posterPillLayer_ = layer(this, "posterPillLayer");
    {
        auto* column = new QVBoxLayout(posterPillLayer_);
        column->setContentsMargins(10, 10, 10, 10);
        // This stretch and the one after the pill push it into the bottom left corner.
        column->addStretch(1);
        auto [backing, label] =
            pill(Typography::caption(), Qt::white, 0.65, 8, 3, posterPillLayer_, "posterPill");
        posterPillText_ = label;
        auto* row = new QHBoxLayout();
        row->addWidget(backing);
        row->addStretch(1);
        column->addLayout(row);
    }

    messageLayer_ = layer(this, "messageLayer");
    {
        auto* column = new QVBoxLayout(messageLayer_);
        column->setContentsMargins(12, 12, 12, 12);
        // The column holds three items: this stretch at index 0, the box at 1 and the last stretch
        // at 2. setInputs changes the stretches by these indices, so an item added between them
        // would break the placing of the message.
        column->addStretch(1);
        auto* box = new Backing(0.65, false, messageLayer_);
        messageBox_ = box;
        box->setObjectName("messageBox");
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(8, 8, 8, 8);
        inner->setSpacing(6);
        spinner_ = new widgets::ActivitySpinner(box);
        inner->addWidget(spinner_, 0, Qt::AlignHCenter);
        messageIcon_ = text(widgets::Symbols::font(30), Theme::textTertiary(), box, "messageIcon");
        inner->addWidget(messageIcon_, 0, Qt::AlignHCenter);
        messageTitle_ = text(Typography::headline(), Theme::textPrimary(), box, "messageTitle");
        messageTitle_->setTextAlignment(Qt::AlignHCenter);
        inner->addWidget(messageTitle_, 0, Qt::AlignHCenter);
        stateText_ = text(Typography::headline(), Theme::textPrimary(), box, "stateText");
        inner->addWidget(stateText_, 0, Qt::AlignHCenter);
        messageDetail_ = text(Typography::caption(), Theme::textSecondary(), box, "messageDetail");
        messageDetail_->setTextAlignment(Qt::AlignHCenter);
        messageDetail_->setMaximumWidth(420);
        inner->addWidget(messageDetail_, 0, Qt::AlignHCenter);
        clipMessage_ = text(Typography::caption(), Theme::textSecondary(), box, "clipMessage");
        inner->addWidget(clipMessage_, 0, Qt::AlignHCenter);
        promise_ = text(Typography::caption(), Theme::textTertiary(), box, "promise");
        inner->addWidget(promise_, 0, Qt::AlignHCenter);
        column->addWidget(box, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }

    overlay_ = new ReplayOverlayLayer(this);
    overlay_->setObjectName("replayOverlay");

    badgeLayer_ = layer(this, "badges");
    {
        auto* column = new QVBoxLayout(badgeLayer_);
        column->setContentsMargins(10, 10, 10, 10);
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        stateChip_ = new widgets::Chip(QString(), Theme::cyan(), badgeLayer_);
        stateChip_->setObjectName("replayStateChip");
        row->addWidget(stateChip_, 0, Qt::AlignVCenter);
        warningChip_ = new widgets::Chip(QString(), Theme::orange(), badgeLayer_);
        warningChip_->setObjectName("markerWarningChip");
        row->addWidget(warningChip_, 0, Qt::AlignVCenter);
        // Separates the row: chips to the left, the position pill at the right edge.
        row->addStretch(1);
        auto [backing, label] =
            pill(Typography::caption(), Theme::textPrimary(), 0.5, 8, 3, badgeLayer_, "positionPill");
        positionPill_ = backing;
        positionText_ = label;
        // Digits of equal width keep the pill from twitching as the position counts.
        positionText_->setTabularDigits(true);
        row->addWidget(positionPill_, 0, Qt::AlignVCenter);
        column->addLayout(row);
        column->addStretch(1);
    }

    lens_ = new MagnifierLens(this);
    lens_->setObjectName("magnifierLens");
    // Above the lens, so it keeps receiving the pointer while the lens is drawn beneath it.
    tracking_ = new ZoomTrackingLayer(this);
    tracking_->setObjectName("zoomTracking");
    // The handler is looked up at each report, so it can be set or replaced after construction.
    tracking_->setOnPoint([this](std::optional<QPointF> p) {
        if (onZoomPoint) {
            onZoomPoint(p);
        }
    });
    // Stays out of the way until setInputs brings a tracking rectangle.
    tracking_->hide();
    border_ = new Border(this);
    // Has to come after the last layer is made, because it goes through all of them.
    layOut();
    adopt(this);
}

QString PlaybackPicture::accessibleText() const {
    return QStringLiteral("Vídeo do evento");
}

// Depends on the overlay's own shown state as well as on the inputs. isVisibleTo gives the right
// answer even while the window itself is not shown.
QString PlaybackPicture::accessibleDescription() const {
    return overlay_->isVisibleTo(this) && inputs_.overlay
               ? QString::fromStdString(inputs_.overlay->ringLabel())
               : QString();
}

void PlaybackPicture::setInputs(PictureInputs in, std::function<void(const std::string&)> onDisplayReady) {
    using Content = PlaybackRules::Content;
    // Taken before the inputs are replaced; the comparison further down needs the old text, and
    // must itself wait until the overlay has been shown or hidden.
    const QString describedBefore = accessibleDescription();
    inputs_ = std::move(in);
    const PictureInputs& i = inputs_;
    // Both are required: player content without a player is treated like a picture without one.
    const bool playerRow = i.content == Content::player && i.player != nullptr;

    player_->setVisible(playerRow);
    // Outside the player row a null player is passed, so the view does not keep the previous one.
    player_->setPlayer(playerRow ? i.player : nullptr, i.eventID, std::move(onDisplayReady));

    // With a player the poster covers it only while it is being prepared. Without one, the poster
    // shows for any content except a failed player. An empty path rules it out in both cases.
    const bool posterShown =
        !i.posterPath.isEmpty() && (playerRow ? i.posterPreparing : i.content != Content::playerFailed);
    if (posterShown) {
        if (!poster_) {
            poster_ = new widgets::RemoteImage(images_, i.posterPath, i.posterReloadKey, this);
            poster_->setObjectName("poster");
            poster_->setAttribute(Qt::WA_TransparentForMouseEvents);
            // A child made this late would otherwise lie on top of everything, border included.
            // Under the pill's layer it covers the player and leaves the pill, message and badges
            // visible.
            poster_->stackUnder(posterPillLayer_);
            // layOut may have run long before, so the new poster takes the current size itself.
            poster_->setGeometry(rect());
        } else {
            poster_->setPath(i.posterPath);
            poster_->setReloadKey(i.posterReloadKey);
        }
        poster_->show();
    } else if (poster_) {
        // Kept rather than destroyed, so the next showing only updates its path and reload key.
        poster_->hide();
    }

    // The preparing text wins over the pill given in the inputs, and without a poster there is no
    // pill at all.
    const std::optional<QString> pillText =
        playerRow && i.posterPreparing && posterShown
            ? std::optional<QString>(QString::fromUtf8(PlaybackTexts::preparingPoster))
            : (posterShown ? i.posterPill : std::nullopt);
    posterPillLayer_->setVisible(pillText.has_value());
    if (pillText) {
        posterPillText_->setText(*pillText);
    }

    messageLayer_->setVisible(i.message.has_value());
    if (i.message) {
        const PictureMessage& m = *i.message;
        // The cast holds because the constructor puts a Backing in this field.
        auto* box = static_cast<Backing*>(messageBox_);
        box->setBacked(m.look != PictureMessage::Look::plain);
        // A plain message also gets 0.65 here, but with the backing turned off nothing is painted
        // with it.
        box->setLook(m.look == PictureMessage::Look::capsule ? 0.6 : 0.65,
                     m.look == PictureMessage::Look::capsule);
        auto* column = static_cast<QVBoxLayout*>(messageLayer_->layout());
        const bool atBottom = m.look == PictureMessage::Look::boxAtBottom;
        column->setStretch(0, 1);
        // Equal stretches centre the box; with 0 below, the upper one takes all the spare height
        // and the box sits at the bottom margin.
        column->setStretch(2, atBottom ? 0 : 1);
        spinner_->setVisible(m.spinner);
        messageIcon_->setVisible(!m.icon.isEmpty());
        // An empty name is not looked up as a symbol; the old glyph may remain, but its widget is
        // hidden. The texts below follow the same rule: an empty one is hidden, so its row takes
        // no room in the box.
        if (!m.icon.isEmpty()) {
            messageIcon_->setText(widgets::Symbols::glyph(widgets::SymbolName(m.icon.toStdString())));
            messageIcon_->setColor(m.color);
        }
        messageTitle_->setVisible(!m.title.isEmpty());
        messageTitle_->setText(m.title);
        // The download's text is a callout, secondary on the bare picture; a title is a headline.
        messageTitle_->setFont(m.spinner ? Typography::callout() : Typography::headline());
        messageTitle_->setColor(m.spinner && m.look == PictureMessage::Look::plain ? Theme::textSecondary()
                                                                                   : Theme::textPrimary());
        messageDetail_->setVisible(!m.detail.isEmpty());
        messageDetail_->setText(m.detail);
        stateText_->setVisible(!m.stateText.isEmpty());
        stateText_->setText(m.stateText);
        stateText_->setColor(m.stateColor);
        clipMessage_->setVisible(!m.clipMessage.isEmpty());
        clipMessage_->setText(m.clipMessage);
        promise_->setVisible(!m.promise.isEmpty());
        promise_->setText(m.promise);
    }

    overlay_->setVisible(playerRow && i.overlay.has_value());
    // Cleared along with the player, so no drawing from an earlier event remains in the layer.
    overlay_->setCanvas(playerRow ? i.overlay : std::nullopt);
    // The name never changes; what the ring says of the track does, now and then.
    if (accessibleDescription() != describedBefore) {
        descriptionChanged(this);
    }

    // Hides the whole row at once; the chips and the pill keep their own shown state underneath.
    badgeLayer_->setVisible(i.badges);
    stateChip_->setText(QString::fromUtf8(i.playing ? "REPLAY REPRODUZINDO" : "REPLAY PAUSADO"));
    warningChip_->setVisible(i.warning.has_value());
    if (i.warning) {
        warningChip_->setText(*i.warning);
    }
    positionPill_->setVisible(i.positionPill.has_value());
    if (i.positionPill) {
        positionText_->setText(*i.positionPill);
    }

    lens_->setVisible(i.lens.has_value() && !i.lensStill.isNull());
    // Called even when the lens is hidden, so that images from an earlier lens are let go.
    lens_->setLens(i.lensStill, i.lens, i.lensDetail, i.lensDetailRect);
    tracking_->setVisible(i.trackingRect.has_value());
    // Without tracking the rectangle becomes empty, which the layer treats as the pointer being
    // off the video.
    tracking_->setVideoRect(i.trackingRect.value_or(QRectF()));
}

void PlaybackPicture::layOut() {
    const QRect r = rect();
    for (QWidget* w :
         {static_cast<QWidget*>(player_), posterPillLayer_, messageLayer_, static_cast<QWidget*>(overlay_),
          badgeLayer_, static_cast<QWidget*>(lens_), static_cast<QWidget*>(tracking_), border_}) {
        w->setGeometry(r);
    }
    if (poster_) {
        poster_->setGeometry(r);
    }
}

void PlaybackPicture::resizeEvent(QResizeEvent*) {
    // The layers take their new size first, so the resize handler finds them in place.
    layOut();
    if (onResized) {
        onResized();
    }
}

void PlaybackPicture::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onClick) {
        // The size goes with the position so that the receiver can relate the point to the picture
        // as it is now.
        onClick(event->position(), QSizeF(size()));
    }
}

void PlaybackPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Shows wherever the layers above paint nothing.
    painter.fillRect(rect(), Qt::black);
}

} // namespace orvane::playback
