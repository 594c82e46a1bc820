/*
 * Shows the live picture with its overlay, outline, badges and chips, and turns a press on it into
 * a track selection. `setInputs` stores one set of inputs, from which `refresh` derives what each
 * child widget says and whether it is shown, then lays them out and asks for a repaint.
 * `paintEvent` paints the picture, then the marks, then the outline. `RegionLayer` and
 * `PictureOutline` keep images between paints, so that what has not changed is just laid over
 * again. Areas and the chosen track go out through callbacks, which may be unset.
 */
#include "observe/PreviewView.h"

#include "observe/OverlayCanvas.h"
#include "observe/PictureBadge.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Formatters.h"
#include "records/OverlayPayload.h"
#include "widgets/AccessibleText.h"
#include "widgets/Chip.h"
#include "widgets/DevicePixels.h"
#include "widgets/FramePicture.h"
#include "widgets/PaintedText.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane::observe {

using connection::PreviewFrame;
using presentation::Theme;
using records::OverlayTrackClass;
using namespace widgets::symbol_literals;

namespace {

constexpr qreal cornerRadius = 8;
// How near a press must come to a track's position to pick it, in the view's own logical pixels; a
// distance of exactly 40 misses.
constexpr double selectRadius = 40;

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// Only 1 takes the singular, so 0 would read as a plural. The words are given as UTF-8 because
// some carry accents.
QString countedText(int count, const char* one, const char* many) {
    return QString::number(count) + u' ' + QString::fromUtf8(count == 1 ? one : many);
}

// The row takes the items over as their parent. Its fixed size constraint makes it follow its
// layout, in which hidden items take no room, so the shown ones close up to the left.
QWidget* badgeRow(QWidget* parent, std::initializer_list<QWidget*> items) {
    auto* row = new QWidget(parent);
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    for (QWidget* item : items) {
        item->setParent(row);
        layout->addWidget(item);
    }
    return row;
}

// Made without a parent, so the constructor has to hand it to a row or to the view. The explicit
// hide keeps it from appearing together with its parent before `refresh` has decided on it.
PictureBadge* badge(const char* name) {
    auto* out = new PictureBadge;
    out->setObjectName(QString::fromLatin1(name));
    out->hide();
    return out;
}

widgets::Chip* chip(const char* name, const char* label, const QColor& color) {
    auto* out = new widgets::Chip(QString::fromUtf8(label), color);
    out->setObjectName(QString::fromLatin1(name));
    out->hide();
    return out;
}

} // namespace

void FrameLayerView::paint(QPainter& painter, const QRectF& area) const {
    // An image may have been made at another size than the one sent, so the sent size leads.
    // Without it the image's own size is used, and with neither an empty size goes along with a
    // null image.
    const QSize fittedBy = !sentSize.isEmpty() ? sentSize : image ? image->size() : QSize();
    widgets::FramePicture::paint(painter, area, image.value_or(QImage()), fittedBy);
}

// Draws the outline from kept pieces: four corners cut from one small square and four straight
// strips between them. The pieces are made again when the pixel ratio, a colour or the radius
// changes; a change of the view's size alone leaves the corners as they are.
void PictureOutline::paint(QPainter& painter, QSize size, qreal cornerRadius, const QColor& color,
                           const QColor& outside) {
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // A radius of 8 gives pieces 9 wide and a square of 18, which is 36 pixels at a ratio of 2.
    // The extra 1 lets the arc end within its piece, so the strips join on a straight stretch.
    const int corner = int(std::ceil(cornerRadius)) + 1; // the side of a corner's piece
    if (corners_.isNull() || corners_.devicePixelRatio() != ratio || color_ != color || outside_ != outside ||
        radius_ != cornerRadius) {
        // A square two corners wide: what lies outside its rounded outline, and the outline.
        corners_ =
            QImage((QSizeF(2 * corner, 2 * corner) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        corners_.setDevicePixelRatio(ratio);
        corners_.fill(Qt::transparent);
        QPainter shape(&corners_);
        shape.setRenderHint(QPainter::Antialiasing, true);
        const QRectF all(0, 0, 2 * corner, 2 * corner);
        QPainterPath square;
        square.addRect(all);
        QPainterPath rounded;
        rounded.addRoundedRect(all, cornerRadius, cornerRadius);
        // Only what lies beyond the rounded shape is filled; the inside stays transparent, so the
        // picture shows through when the corner is laid over it.
        shape.fillPath(square.subtracted(rounded), outside);
        shape.setPen(QPen(color, 1));
        shape.setBrush(Qt::NoBrush);
        // The pen runs along the middle of its line, so half a unit inwards puts the whole width
        // of 1 inside the square instead of cutting half of it off.
        shape.drawRoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
        color_ = color;
        outside_ = outside;
        radius_ = cornerRadius;
        // The strips are checked for ratio and length but not for colour, so they must be dropped
        // here or they would keep the old one.
        row_ = QImage();
        column_ = QImage();
    }
    // The straight edges: one line of pixels in the outline's colour, as long as the widest and the
    // tallest area seen so far (a translucent line filled as a rectangle goes span by span, which
    // the raster engine hands to its thread pool once it is long).
    const int thickness = std::max(1, int(std::lround(ratio)));
    // A strip longer than needed is kept, and `edge` takes just its front part. When a view grows,
    // the strip is made anew at the size needed now.
    const auto line = [&](QImage& image, QSize need) {
        if (image.isNull() || image.devicePixelRatio() != ratio || image.width() < need.width() ||
            image.height() < need.height()) {
            image = QImage(need, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(color);
        }
    };
    // Rounded up so that the strip covers the last partial pixel: a width of 801 at a ratio of 1.5
    // needs 1201.5 and gets 1202 pixels.
    line(row_, QSize(int(std::ceil(size.width() * ratio)), thickness));
    line(column_, QSize(thickness, int(std::ceil(size.height() * ratio))));

    // Below two corners in width or height the pieces would overlap and their translucent pixels
    // add up. They are then laid out as for the smallest size that holds them, and the strips
    // between them come out with no length.
    const int w = std::max(size.width(), 2 * corner);
    const int h = std::max(size.height(), 2 * corner);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The target is in logical units but the source rectangle is in the image's own pixels, hence
    // the ratio on the source side alone.
    const auto piece = [&](QPointF at, int left, int top) {
        painter.drawImage(QRectF(at, QSizeF(corner, corner)), corners_,
                          QRectF(left * ratio, top * ratio, corner * ratio, corner * ratio));
    };
    piece(QPointF(0, 0), 0, 0);
    piece(QPointF(w - corner, 0), corner, 0);
    piece(QPointF(0, h - corner), 0, corner);
    piece(QPointF(w - corner, h - corner), corner, corner);
    // The strip's whole device pixels in logical units: at a ratio of 1.5 the line is 2 pixels
    // thick, which is about 1.33 units.
    const qreal across = thickness / ratio;
    const auto edge = [&](const QImage& image, const QRectF& target) {
        if (target.width() > 0 && target.height() > 0) {
            painter.drawImage(target, image, QRectF(0, 0, target.width() * ratio, target.height() * ratio));
        }
    };
    edge(row_, QRectF(corner, 0, w - 2 * corner, across));
    edge(row_, QRectF(corner, h - across, w - 2 * corner, across));
    edge(column_, QRectF(0, corner, across, h - 2 * corner));
    edge(column_, QRectF(w - across, corner, across, h - 2 * corner));
    painter.restore();
}

namespace {

// A premultiplied pixel that is not wholly transparent.
bool holdsInk(quint32 pixel) {
    return pixel != 0;
}

const quint32* pixelLine(const QImage& image, int y) {
    return reinterpret_cast<const quint32*>(image.constScanLine(y));
}

// The smallest rectangle within `part` of a premultiplied picture that holds all its ink, for a part
// that holds some.
QRect inkOf(const QImage& image, const QRect& part) {
    // The bounds start crossed over, each at the opposite side of the part, so that the first
    // inked line sets them. A part without ink would leave them that way, which is why callers
    // pass inked parts.
    int left = part.right();
    int right = part.left();
    int top = part.bottom();
    int bottom = part.top();
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const quint32* line = pixelLine(image, y);
        const quint32* begin = line + part.left();
        const quint32* end = line + part.left() + part.width();
        const quint32* first = std::find_if(begin, end, holdsInk);
        if (first == end) {
            continue;
        }
        // Searches backwards from the end and stops at `first`, so it finds at least that pixel.
        // The base of a reverse iterator lies one past its pixel: with ink at 5 and 9 the base is
        // at 10 and `right` becomes 9.
        const auto last =
            std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first), holdsInk);
        left = std::min(left, int(first - line));
        right = std::max(right, int(last.base() - line) - 1);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The parts of a premultiplied picture that hold any ink (a pixel not wholly transparent): the
// tiles of each band, runs of inked tiles side by side joined, each cut down to the rectangle its
// ink takes (the line around the sky crosses a band in a pixel or two).
std::vector<QRect> inkedParts(const QImage& image) {
    constexpr int tile = 64;
    std::vector<QRect> parts;
    if (image.isNull()) {
        return parts;
    }
    // Rounded up so that a narrower last tile counts: a width of 130 gives 3 columns, the last of
    // them 2 pixels wide.
    const int columns = (image.width() + tile - 1) / tile;
    std::vector<bool> inked(static_cast<std::size_t>(columns));
    for (int top = 0; top < image.height(); top += tile) {
        const int lines = std::min(tile, image.height() - top);
        std::fill(inked.begin(), inked.end(), false);
        for (int y = top; y < top + lines; ++y) {
            const quint32* line = pixelLine(image, y);
            for (int column = 0; column < columns; ++column) {
                // One inked pixel settles a tile for the whole band, so its further lines need no
                // search.
                if (inked[static_cast<std::size_t>(column)]) {
                    continue;
                }
                const int right = std::min(image.width(), (column + 1) * tile);
                inked[static_cast<std::size_t>(column)] =
                    std::any_of(line + column * tile, line + right, holdsInk);
            }
        }
        for (int column = 0; column < columns;) {
            if (!inked[static_cast<std::size_t>(column)]) {
                ++column;
                continue;
            }
            // With columns 1 and 2 of a picture 130 wide inked, the run starts at 64, `column`
            // ends at 3 and `right` is held to 130, giving a part 66 wide before it is cut down to
            // its ink.
            const int first = column;
            while (column < columns && inked[static_cast<std::size_t>(column)]) {
                ++column;
            }
            const int right = std::min(image.width(), column * tile);
            // The parts come from separate tiles and so do not overlap; translucent ink laid over
            // twice would show stronger.
            parts.push_back(inkOf(image, QRect(first * tile, top, right - first * tile, lines)));
        }
    }
    return parts;
}

// Whether `painter` maps onto its device by the pixel ratio alone (and a move): a layer can then be
// laid on the device's pixel grid, and is drawn on that grid (at a fractional ratio a whole point
// is not a whole device pixel).
bool paintsOnDeviceGrid(QPainter& painter) {
    const qreal deviceRatio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform device = painter.deviceTransform();
    // The type test leaves out rotation, shear and perspective. The scale must equal the ratio
    // exactly, so a view drawn with a further zoom fails too.
    return device.type() <= QTransform::TxScale && device.m11() == deviceRatio && device.m22() == deviceRatio;
}

} // namespace

// Brings the kept image of the regions up to date and tells whether there is anything to lay over.
// It is drawn again when the regions or the picture rectangle change, when the pixel ratio
// changes, or when its corner no longer falls on a whole device pixel.
bool RegionLayer::update(QPainter& painter, const OverlayCanvas& canvas, const OverlayMapping& map) {
    using widgets::DevicePixels::isWhole;
    const qreal deviceRatio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform device = painter.deviceTransform();
    const bool onDeviceGrid = paintsOnDeviceGrid(painter);
    // At a ratio of 1.5 a corner kept at 10 falls on pixel 15. Should the painter's origin move by
    // half a device pixel it would fall on 15.5, and the layer has to be drawn again to stay
    // sharp.
    const QPointF corner = device.map(at_);
    const bool stillOnGrid = !onDeviceGrid || (isWhole(corner.x()) && isWhole(corner.y()));
    if (!canvas.drawsRegionsOf(key_, map) || drawnAt_ != deviceRatio || !stillOnGrid) {
        key_ = canvas.regionsKey(map);
        drawnAt_ = deviceRatio;
        // Dropped first, so that regions which no longer cover any of the area leave a null image
        // and nothing is painted.
        image_ = QImage();
        // Drawn over the part of the area the regions cover, from a corner on a whole device pixel.
        const QRectF covered = canvas.regionsBounds(map).intersected(QRectF(QPointF(0, 0), canvas.bounds));
        if (!covered.isEmpty()) {
            QSize pixels;
            if (onDeviceGrid) {
                // Rounded outwards on the device's grid and then mapped back: at a ratio of 1.5 a
                // left edge at 7 falls on 10.5, is taken as pixel 10 and gives a corner at about
                // 6.67.
                const QRect onDevice = device.mapRect(covered).toAlignedRect();
                at_ = device.inverted().map(QPointF(onDevice.topLeft()));
                pixels = onDevice.size();
            } else {
                // Off the grid, whole logical units will do for the corner, as the layer is then
                // drawn scaled in one piece.
                const QRect bounds = covered.toAlignedRect();
                at_ = bounds.topLeft();
                pixels = (QSizeF(bounds.size()) * deviceRatio).toSize();
            }
            image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            image_.setDevicePixelRatio(deviceRatio);
            image_.fill(Qt::transparent);
            QPainter layer(&image_);
            // The canvas draws in the area's coordinates; the move brings `at_` onto the image's
            // own corner.
            layer.translate(-at_);
            layer.setRenderHint(QPainter::Antialiasing, true);
            canvas.drawRegions(layer, map);
        }
        // Runs for a null image too, which gives no parts and so clears those of the earlier
        // regions.
        inked_ = inkedParts(image_);
    }
    return !image_.isNull();
}

// Lays the kept layer over the picture. On the device's grid only the inked parts are drawn, which
// spares blending the large transparent stretches inside an outline.
void RegionLayer::paint(QPainter& painter, const OverlayCanvas& canvas, const OverlayMapping& map) {
    if (!update(painter, canvas, map)) {
        return;
    }
    painter.save();
    // The layer already has the device's pixels, so on the grid they are to be copied as they are,
    // not mixed with their neighbours.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const qreal ratio = image_.devicePixelRatio();
    if (!paintsOnDeviceGrid(painter)) {
        // Mapped otherwise than by the pixel ratio, parts laid side by side could overlap or leave
        // seams: the whole layer at once.
        painter.drawImage(QRectF(at_, QSizeF(image_.size()) / ratio), image_);
        painter.restore();
        return;
    }
    for (const QRect& part : inked_) {
        // Parts are counted in image pixels, so they are divided by the ratio to find their place:
        // at a ratio of 2, a part starting at pixel 64 lies 32 units from `at_`.
        painter.drawImage(QRectF(at_ + QPointF(part.topLeft()) / ratio, QSizeF(part.size()) / ratio), image_,
                          QRectF(part));
    }
    painter.restore();
}

// Makes all the children first, then sets their fonts, colours and help texts, which stay the same
// from then on. `refresh` comes after that because it reaches for every child, including both
// badge rows.
PreviewView::PreviewView(QWidget* parent)
    : QWidget(parent)
    , placeholder_(new QWidget(this))
    , placeholderSymbol_(new widgets::PaintedText(placeholder_))
    , placeholderText_(new widgets::PaintedText(placeholder_))
    , placeholderHint_(new widgets::PaintedText(placeholder_))
    , fastReplayChip_(chip("fastReplayChip", "MODO RÁPIDO • AVALIAÇÃO", Theme::orange()))
    , frameBadge_(badge("frameBadge"))
    , regionsBadge_(badge("regionsBadge"))
    , editingChip_(chip("editingChip", "EDITANDO REGIÕES", Theme::cyan()))
    , heldOnlyChip_(chip("heldOnlyChip", "", Theme::orange()))
    , heldBadge_(badge("heldBadge"))
    , candidateBadge_(badge("candidateBadge"))
    , contextBadge_(badge("contextBadge"))
    , previewPausedChip_(chip("previewPausedChip", "VISUALIZAÇÃO PAUSADA", Theme::orange()))
    , replayPausedChip_(chip("replayPausedChip", "REPRODUÇÃO PAUSADA", Theme::orange()))
    , frozenBadge_(badge("frozenBadge"))
    , starsCaption_(badge("starsCaption")) {
    setObjectName(QStringLiteral("previewView"));
    // Every pixel is painted, the corners beyond the rounded outline in the window's colour, so
    // nothing under the view is painted again with each frame.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setMinimumSize(160, 90);
    // The fonts are loaded before any is asked for below.
    widgets::Typography::ensureLoaded();
    widgets::Symbols::ensureLoaded();

    placeholder_->setObjectName(QStringLiteral("placeholder"));
    placeholder_->setAttribute(Qt::WA_TranslucentBackground);
    // The placeholder covers the middle of the view, and presses there go on to what lies beneath
    // it.
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(placeholder_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->setSizeConstraint(QLayout::SetFixedSize);
    placeholderSymbol_->setObjectName(QStringLiteral("placeholderSymbol"));
    placeholderSymbol_->setFont(widgets::Symbols::font(34));
    placeholderSymbol_->setColor(Theme::textTertiary());
    placeholderText_->setObjectName(QStringLiteral("placeholderText"));
    placeholderText_->setFont(widgets::Typography::headline());
    placeholderText_->setColor(Theme::textSecondary());
    placeholderHint_->setObjectName(QStringLiteral("placeholderHint"));
    placeholderHint_->setFont(widgets::Typography::callout());
    placeholderHint_->setColor(Theme::textTertiary());
    placeholderHint_->setText(
        QStringLiteral("Escolha uma fonte na barra superior e aperte Preview, ou adicione uma "
                       "em Estação › Fontes."));
    for (widgets::PaintedText* item : {placeholderSymbol_, placeholderText_, placeholderHint_}) {
        item->setTextAlignment(Qt::AlignHCenter);
        column->addWidget(item, 0, Qt::AlignHCenter);
    }

    badgeRow1_ = badgeRow(this, {fastReplayChip_, frameBadge_, regionsBadge_, editingChip_});
    badgeRow2_ = badgeRow(this, {heldOnlyChip_, heldBadge_, candidateBadge_, contextBadge_});
    frameBadge_->setColor(Theme::textSecondary());
    // It changes at every frame: a screen reader is told of it once a second of the video.
    frameBadge_->setNameChangesHeldBack(true);
    regionsBadge_->setColor(Theme::textSecondary());
    heldOnlyChip_->setToolTip(
        QStringLiteral("Nenhuma luz foi medida neste quadro. As marcas tracejadas são posições "
                       "mantidas pelo rastreador, não observações."));
    heldBadge_->setColor(Theme::orange());
    heldBadge_->setToolTip(QStringLiteral("Marcas tracejadas: posição prevista, sem medição neste quadro."));
    candidateBadge_->setColor(Theme::textSecondary());
    candidateBadge_->setToolTip(
        QStringLiteral("Candidatos brutos (diagnóstico): ainda não confirmados pelo motor."));
    contextBadge_->setColor(Theme::textTertiary());
    contextBadge_->setToolTip(QStringLiteral("Fontes medidas em toda a tela que nunca se deslocaram e não "
                                             "surgiram durante a observação: a cena (poste, "
                                             "relógio da câmera, textura, estrela). Continuam medidas; as "
                                             "marcas ficam na camada de diagnóstico."));

    // These were made without a parent too. They stand outside the badge rows, so the view owns
    // them directly and `layOut` places each one by itself.
    previewPausedChip_->setParent(this);
    replayPausedChip_->setParent(this);
    frozenBadge_->setParent(this);
    frozenBadge_->setColor(Theme::orange());
    frozenBadge_->setSymbol("clock.badge.exclamationmark"_sym);
    starsCaption_->setParent(this);
    // The caption takes no presses, so they reach what lies beneath it, such as the region editor.
    starsCaption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    stackLayers();
    refresh();
    adopt(this);
}

// Raising a widget puts it above its siblings, so going through the list in order leaves the last
// one on top. It must run again whenever a layer is added.
void PreviewView::stackLayers() {
    // Bottom to top: the placeholder, the region editor, the pause chips (the replay's over the
    // preview's), the star caption and the badge rows.
    for (QWidget* layer :
         std::initializer_list<QWidget*>{placeholder_, editorLayer_, previewPausedChip_, replayPausedChip_,
                                         frozenBadge_, starsCaption_, badgeRow1_, badgeRow2_}) {
        // The editor layer may not have been given yet.
        if (layer != nullptr) {
            layer->raise();
        }
    }
}

// Takes over a widget that covers the whole view, above the picture and the placeholder but under
// the chips and badges. `layer` must not be null, and the view becomes its parent.
void PreviewView::setEditorLayer(QWidget* layer) {
    editorLayer_ = layer;
    layer->setParent(this);
    layer->setGeometry(rect());
    stackLayers();
    // A layer that is still hidden leaves the layout key as it was, so the key is cleared to make
    // `layOut` go through.
    laidOutFor_.reset();
    layOut();
}

// The rectangle around the rows that show something. The rows themselves are not hidden when they
// are empty, so their items have to be asked; with nothing shown the result is a null rectangle.
QRect PreviewView::badgesArea() const {
    QRect area;
    for (QWidget* row : {badgeRow1_, badgeRow2_}) {
        const QObjectList& items = row->children();
        const bool shown = std::any_of(items.begin(), items.end(), [](QObject* o) {
            auto* widget = qobject_cast<QWidget*>(o);
            // `isHidden` tells whether the item itself was hidden, even while the view is off the
            // screen; `isVisible` would then be false for all. The row's layout is among its
            // children as well and drops out in the cast.
            return widget != nullptr && !widget->isHidden();
        });
        if (shown) {
            area = area.united(row->geometry());
        }
    }
    return area;
}

void PreviewView::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    refresh();
}

// Guards the other methods: painting and presses read `latestFrame` without a test of their own
// once this holds. A frame with a negative number does not count as a picture, even if it brings
// an image.
bool PreviewView::hasPicture() const {
    const auto& frame = inputs_.latestFrame;
    return frame && frame->image && !frame->image->isNull() && frame->seq >= 0;
}

// The tests run from the broadest cause to the narrowest and the first that holds gives the text.
// With the engine not connected and the preview paused, it says that the engine is not connected.
QString PreviewView::placeholderText() const {
    if (!inputs_.connected) {
        return QStringLiteral("Motor não conectado");
    }
    // A processor that refuses the token tells nothing of its sources: none is said to be missing.
    if (inputs_.tokenRefused) {
        return QStringLiteral("O processador recusou o token deste perfil");
    }
    if (inputs_.previewPaused) {
        return QStringLiteral("Visualização pausada");
    }
    if (!inputs_.hasEngineState || !inputs_.activeSourceId) {
        return QStringLiteral("Sem fonte ativa");
    }
    const auto& state = inputs_.captureState;
    if (state == "connecting") {
        return QStringLiteral("Conectando à fonte…");
    }
    if (state == "ended") {
        return QStringLiteral("Reprodução concluída");
    }
    if (state == "error") {
        // The capture's own message is preferred because it can tell the cause; the general text
        // stands in when there is none.
        return inputs_.captureMessage ? text(*inputs_.captureMessage) : QStringLiteral("Erro na captura");
    }
    // Comes before the waiting texts: frames do arrive here, but one that was refused for its size
    // leaves no picture to show.
    if (inputs_.latestFrame && !inputs_.latestFrame->refusedSize.isEmpty()) {
        const QSize refused = inputs_.latestFrame->refusedSize;
        return QStringLiteral("Os quadros do motor têm %1 × %2 pixels, mais do que este aplicativo mostra.")
            .arg(refused.width())
            .arg(refused.height());
    }
    if (inputs_.previewConnected) {
        return QStringLiteral("Aguardando quadros…");
    }
    return QStringLiteral("Conectando à visualização…");
}

// A selected event stands for its primary track, so that track is marked in the picture. The
// result is empty when the event has none or when the selection names no track.
std::optional<std::string> PreviewView::selectedTrackID() const {
    if (inputs_.selection.kind() == app::Selection::Kind::event) {
        return inputs_.eventPrimaryTrackId;
    }
    return inputs_.selection.trackID();
}

std::vector<records::SceneRegion> PreviewView::fallbackRegions(const PreviewFrame& frame) const {
    std::vector<records::SceneRegion> out;
    // A region list in the payload wins even when it is empty, since that says the frame has no
    // regions; falling back would bring old ones into the picture.
    if ((frame.overlay && frame.overlay->regions) || !inputs_.sceneRegions) {
        return out;
    }
    for (const records::SceneRegion& region : *inputs_.sceneRegions) {
        // A region that does not say whether it is enabled counts as enabled.
        if (region.enabled.value_or(true)) {
            out.push_back(region);
        }
    }
    return out;
}

// The marks and the caption both take their stars from here, so they speak of the same set. A
// frame without stars keeps the last known ones on show.
std::optional<records::OverlayStars> PreviewView::chosenStars() const {
    const auto& frame = inputs_.latestFrame;
    if (frame && frame->overlay && frame->overlay->stars) {
        return frame->overlay->stars;
    }
    return inputs_.lastStars;
}

// Finds the track nearest to a press and hands its id on. The tracks are mapped with the same
// aspect fit as the picture, and a press in the bars beside it picks nothing.
void PreviewView::selectTrack(QPointF point, const PreviewFrame& frame, QSizeF bounds) {
    if (inputs_.regionEditing || !frame.overlay) {
        return;
    }
    const records::OverlayPayload& overlay = *frame.overlay;
    // The comparisons are written as negations so that a size that is not a number is turned away
    // too.
    if (!overlay.tracks || !overlay.w || !overlay.h || !(*overlay.w > 0) || !(*overlay.h > 0)) {
        return;
    }
    const double w = *overlay.w;
    const double h = *overlay.h;
    const QRectF r = OverlayMapping::fit(w, h, bounds);
    if (!(r.width() > 0) || !(r.height() > 0) || !OverlayMapping::inside(r, point)) {
        return;
    }
    const records::OverlayTrack* winner = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (const records::OverlayTrack& track : *overlay.tracks) {
        const OverlayTrackClass kind = records::classifyOverlayTrack(track);
        // Tracks of these two classes are passed over while their marks are switched off, so that
        // a press does not select something that cannot be seen.
        if (!inputs_.prefs.showRawCandidates &&
            (kind == OverlayTrackClass::candidate || kind == OverlayTrackClass::sceneContext)) {
            continue;
        }
        if (!track.x || !track.y || !std::isfinite(*track.x) || !std::isfinite(*track.y)) {
            continue;
        }
        // An overlay of 1920 x 1080 in a view of 960 x 600 fits at half size, 30 from the top. A
        // track at (400, 200) then lies at (200, 130) in the view.
        const double dx = point.x() - (r.x() + *track.x * r.width() / w);
        const double dy = point.y() - (r.y() + *track.y * r.height() / h);
        const double distance = std::hypot(dx, dy);
        // The strict comparison keeps the earlier track when two are equally near.
        if (distance < selectRadius && distance < best) {
            best = distance;
            winner = &track;
        }
    }
    if (winner != nullptr && onSelectTrack) {
        onSelectTrack(winner->id);
    }
}

// Counts the tracks by class, whatever the display preferences; `refreshBadges` decides which
// counts are shown. A missing frame, a negative number or a payload without tracks gives zeros.
PreviewView::MarkerCounts PreviewView::markerCounts(const std::optional<PreviewFrame>& frame) {
    MarkerCounts counts;
    if (!frame || frame->seq < 0 || !frame->overlay || !frame->overlay->tracks) {
        return counts;
    }
    for (const records::OverlayTrack& track : *frame->overlay->tracks) {
        switch (records::classifyOverlayTrack(track)) {
        case OverlayTrackClass::candidate:
            ++counts.candidate;
            break;
        case OverlayTrackClass::sceneContext:
            ++counts.context;
            break;
        case OverlayTrackClass::measured:
            ++counts.measured;
            break;
        case OverlayTrackClass::held:
            ++counts.held;
            break;
        }
    }
    return counts;
}

// Turns a point of the view into fractions of the picture. In a rectangle of 960 x 540 at (0, 30)
// the point (480, 300) gives (0.5, 0.5), while points outside are drawn to the nearest edge. A
// rectangle without size gives (0, 0), which avoids a division by zero.
QPointF PreviewView::normalize(QPointF point, const QRectF& rect) {
    if (!(rect.width() > 0) || !(rect.height() > 0)) {
        return {0, 0};
    }
    return {std::clamp((point.x() - rect.left()) / rect.width(), 0.0, 1.0),
            std::clamp((point.y() - rect.top()) / rect.height(), 0.0, 1.0)};
}

// Finds where the picture lies in the view. Without a usable size it answers with the whole area,
// so callers still get a rectangle to work in; an area with no width or height gives an empty one.
QRectF PreviewView::imageRect(const std::optional<PreviewFrame>& frame, QSizeF bounds) {
    const QRectF whole(QPointF(0, 0), bounds);
    if (!frame) {
        return whole;
    }
    const bool picture = frame->image && !frame->image->isNull();
    // The picture's own size: the shown picture may have been made at another.
    const QSize sent = frame->sentSize();
    double width = 0;
    // Width and height are looked up separately, so a payload that names just one side takes the
    // other from the picture.
    if (frame->overlay && frame->overlay->w) {
        width = *frame->overlay->w;
    } else if (picture) {
        width = sent.width();
    }
    double height = 0;
    if (frame->overlay && frame->overlay->h) {
        height = *frame->overlay->h;
    } else if (picture) {
        height = sent.height();
    } else {
        return whole;
    }
    if (!(width > 0) || !(height > 0)) {
        return whole;
    }
    if (bounds.width() <= 0 || bounds.height() <= 0) {
        return {};
    }
    return OverlayMapping::fit(width, height, bounds);
}

// Brings the children in line with the inputs. The texts and visibility come before `layOut`,
// which compares the size and the shown state of every item and would otherwise work with the old
// ones.
void PreviewView::refresh() {
    placeholder_->setVisible(!hasPicture());
    refreshPlaceholder();
    refreshBadges();
    refreshStarsCaption();
    previewPausedChip_->setVisible(inputs_.previewPaused);
    replayPausedChip_->setVisible(inputs_.isReplayPaused);
    // An age alone is not enough: without a picture on show the placeholder does the telling.
    const bool frozen = hasPicture() && inputs_.frozenPictureAge.has_value();
    // The picture is named for what it is now: a stopped one is no longer live.
    const QString name = frozen                  ? QStringLiteral("Imagem parada do céu")
                         : inputs_.previewPaused ? QStringLiteral("Imagem pausada do céu")
                                                 : QStringLiteral("Imagem ao vivo do céu");
    // Told only when it differs, as this runs with every frame and a screen reader would otherwise
    // hear of a change each time.
    if (name != pictureName_) {
        pictureName_ = name;
        nameChanged(this);
    }
    frozenBadge_->setVisible(frozen);
    if (frozen) {
        frozenBadge_->setText(QStringLiteral("Imagem parada ") +
                              text(records::Formatters::age(inputs_.frozenPictureAge)) +
                              (inputs_.tokenRefused ? QStringLiteral(": o motor recusou o token.")
                                                    : QStringLiteral(": o motor não responde.")));
    }
    // While the regions are edited, a press on a badge or a chip is the editor's (a point drawn
    // there); otherwise the badges keep their help texts.
    for (QWidget* over : {badgeRow1_, badgeRow2_, static_cast<QWidget*>(previewPausedChip_),
                          static_cast<QWidget*>(replayPausedChip_)}) {
        // Set only on a change, which spares the call on most refreshes.
        if (over->testAttribute(Qt::WA_TransparentForMouseEvents) != inputs_.regionEditing) {
            over->setAttribute(Qt::WA_TransparentForMouseEvents, inputs_.regionEditing);
        }
    }
    layOut();
    update();
}

void PreviewView::refreshPlaceholder() {
    // With a picture on show the placeholder is hidden, so its texts may stay out of date until it
    // is needed again.
    if (hasPicture()) {
        return;
    }
    const widgets::SymbolName symbol = inputs_.connected ? "moon.stars"_sym : "bolt.slash"_sym;
    placeholderSymbol_->setText(widgets::Symbols::glyph(symbol));
    placeholderSymbol_->setProperty("symbolName", text(symbol.name()));
    placeholderText_->setText(placeholderText());
    // The hint about choosing a source fits only when the engine answers, accepts the token and
    // still has no active source.
    placeholderHint_->setVisible(inputs_.connected && !inputs_.tokenRefused &&
                                 (!inputs_.hasEngineState || !inputs_.activeSourceId));
    placeholder_->adjustSize();
}

void PreviewView::refreshBadges() {
    const auto& frame = inputs_.latestFrame;
    const bool numbered = frame && frame->seq >= 0;

    fastReplayChip_->setVisible(inputs_.isFastReplay);
    frameBadge_->setVisible(numbered);
    if (numbered) {
        frameBadge_->setText(QStringLiteral("Quadro %1 • %2")
                                 .arg(frame->seq)
                                 .arg(text(records::Formatters::mediaTime(frame->mediaPts))));
        // The whole second of the video shown, or every 25th frame without a media time.
        const std::int64_t second = frame->mediaPts && std::isfinite(*frame->mediaPts)
                                        ? static_cast<std::int64_t>(std::floor(*frame->mediaPts))
                                        : frame->seq / 25;
        // With media times of 12.96 and then 13.04 the second goes from 12 to 13 and the name is
        // told once. A jump back in the video is told as well, since any difference counts. The
        // finite test above guards the conversion to an integer.
        if (second != frameBadgeSecond_) {
            frameBadgeSecond_ = second;
            frameBadge_->tellName();
        }
    }
    // Points into the frame kept in `inputs_`, so it must not be held beyond this call.
    const auto* regions =
        numbered && frame->overlay && frame->overlay->regions ? &*frame->overlay->regions : nullptr;
    const bool showRegionsBadge = inputs_.prefs.showRegions && regions != nullptr && !regions->empty();
    regionsBadge_->setVisible(showRegionsBadge);
    if (showRegionsBadge) {
        const int count = int(regions->size());
        regionsBadge_->setText(QStringLiteral("Regiões v%1 • %2 da cena")
                                   .arg(frame->overlay->regionsVersion.value_or(0))
                                   .arg(countedText(count, "anotação", "anotações")));
    }
    editingChip_->setVisible(inputs_.regionEditing);

    const MarkerCounts counts = markerCounts(frame);
    // The chip and the badge for held tracks exclude each other. With 0 measured and 3 held the
    // chip warns that nothing was measured; with 2 measured and 1 held the badge just says "1
    // prevista".
    const bool heldOnly = counts.measured == 0 && counts.held >= 1;
    heldOnlyChip_->setVisible(heldOnly);
    if (heldOnly) {
        heldOnlyChip_->setText(text(presentation::Labels::heldOnlyBadge(counts.held)));
    }
    const bool held = counts.measured >= 1 && counts.held >= 1;
    heldBadge_->setVisible(held);
    if (held) {
        heldBadge_->setText(countedText(counts.held, "prevista", "previstas"));
    }
    // Follows the same preference as the marks, so that the badge does not count what is not
    // drawn.
    const bool candidates = inputs_.prefs.showRawCandidates && counts.candidate >= 1;
    candidateBadge_->setVisible(candidates);
    if (candidates) {
        candidateBadge_->setText(countedText(counts.candidate, "candidato", "candidatos"));
    }
    contextBadge_->setVisible(counts.context >= 1);
    if (counts.context >= 1) {
        contextBadge_->setText(QStringLiteral("%1 de contexto").arg(counts.context));
    }
}

// The caption needs a picture, the preference and some stars. Any status other than "ok" changes
// both symbol and colour, so a failure does not rest on colour alone.
void PreviewView::refreshStarsCaption() {
    const std::optional<records::OverlayStars> stars = chosenStars();
    const bool shown = hasPicture() && inputs_.prefs.showStars && stars.has_value();
    starsCaption_->setVisible(shown);
    if (!shown) {
        return;
    }
    const bool ok = stars->status == "ok";
    starsCaption_->setSymbol(ok ? "sparkles"_sym : "sparkles.slash"_sym);
    starsCaption_->setColor(ok ? Theme::withOpacity(Theme::cyan(), 0.85) : Theme::orange());
    starsCaption_->setText(text(presentation::Labels::starsCaption(*stars)));
    // The message that came with the stars goes first, as it is closer to the case than the
    // general text for the status.
    starsCaption_->setToolTip(stars->message ? text(*stars->message)
                                             : text(presentation::Labels::starsStatus(stars->status).text));
}

// Places every child by hand, since they float over the picture instead of sharing it out.
// Visibility and texts must be set beforehand.
void PreviewView::layOut() {
    // Laid out again only when the view's size or what it holds (each item's size and whether it
    // is shown) changed: the view is refreshed with every frame.
    LayoutKey key{size(), {}};
    for (QWidget* item : std::initializer_list<QWidget*>{
             fastReplayChip_, frameBadge_, regionsBadge_, editingChip_, heldOnlyChip_, heldBadge_,
             candidateBadge_, contextBadge_, previewPausedChip_, replayPausedChip_, frozenBadge_,
             starsCaption_, placeholder_, editorLayer_}) {
        const bool shown = item != nullptr && !item->isHidden();
        // A hidden item enters with an empty size, so a change of its text while hidden does not
        // cause a new layout.
        key.items.emplace_back(shown, shown ? item->sizeHint() : QSize());
    }
    if (key == laidOutFor_) {
        return;
    }
    laidOutFor_ = std::move(key);
    // The rows' sizes are read just below, so they are brought up to date here without waiting for
    // the event loop.
    for (QWidget* row : {badgeRow1_, badgeRow2_}) {
        row->adjustSize();
    }
    const bool row1Empty =
        std::all_of(badgeRow1_->children().begin(), badgeRow1_->children().end(), [](QObject* o) {
            auto* widget = qobject_cast<QWidget*>(o);
            return widget == nullptr || widget->isHidden();
        });
    badgeRow1_->move(10, 10);
    // With a first row 22 high the second stands at 42; with nothing in the first it moves up to
    // 20.
    badgeRow2_->move(10, 10 + (row1Empty ? 0 : badgeRow1_->height()) + 10);

    // The frozen picture's badge stands above a pause chip when one is shown.
    int bottom = height() - 12;
    for (QWidget* bottomLeft :
         {static_cast<QWidget*>(previewPausedChip_), static_cast<QWidget*>(replayPausedChip_)}) {
        bottomLeft->adjustSize();
        // Both pause chips share this place, and when both are shown the replay's covers the
        // preview's.
        bottomLeft->move(12, height() - 12 - bottomLeft->height());
        if (!bottomLeft->isHidden()) {
            // In a view 600 high a chip of 24 stands at 564, so the badge above it ends at 556;
            // without a chip it ends at 588. The smaller value counts, so the badge clears both
            // chips.
            bottom = std::min(bottom, bottomLeft->y() - 8);
        }
    }
    frozenBadge_->adjustSize();
    frozenBadge_->move(12, bottom - frozenBadge_->height());
    starsCaption_->adjustSize();
    starsCaption_->move(width() - 12 - starsCaption_->width(), height() - 12 - starsCaption_->height());
    placeholder_->adjustSize();
    placeholder_->move((width() - placeholder_->width()) / 2, (height() - placeholder_->height()) / 2);
    if (editorLayer_ != nullptr) {
        editorLayer_->setGeometry(rect());
    }
    // Told last, when every item has its final place, and not at all when the key shows that
    // nothing changed.
    if (onBadgesArea) {
        onBadgesArea(badgesArea());
    }
    if (onCaptionArea) {
        // A null rectangle tells the listener that no caption is in the way.
        onCaptionArea(starsCaption_->isHidden() ? QRect() : starsCaption_->geometry());
    }
}

void PreviewView::resizeEvent(QResizeEvent*) {
    layOut();
    handPictureArea();
}

void PreviewView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    handPictureArea();
}

// Withdraws the area once, so the listener knows that no picture is needed. Clearing `handedArea_`
// also lets the same area be handed out again when the view returns.
void PreviewView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (handedArea_) {
        handedArea_.reset();
        if (onPictureArea) {
            onPictureArea(std::nullopt);
        }
    }
}

// Tells the listener how many device pixels the picture may fill. It is called on showing,
// resizing and painting, and the comparison with the last area keeps repeats from going out.
void PreviewView::handPictureArea() {
    if (!isVisible()) {
        return;
    }
    const QSize area = widgets::FramePicture::deviceSize(QSizeF(size()), devicePixelRatioF());
    if (area.isEmpty() || area == handedArea_) {
        return;
    }
    // Stored before the call, so that a listener which leads back here finds nothing new to hand
    // out.
    handedArea_ = area;
    if (onPictureArea) {
        onPictureArea(area);
    }
}

// Paints from the bottom up: the picture, the overlay's marks, then the outline. The canvas lives
// for this one paint, while the label texts and the region layer are kept in the view.
void PreviewView::paintEvent(QPaintEvent*) {
    handPictureArea(); // the screen, and with it the device pixel ratio, may have changed
    QPainter painter(this);
    const QRectF area = rect();
    QStringList drawn;
    if (!hasPicture()) {
        FrameLayerView{}.paint(painter, area);
    } else {
        const PreviewFrame& frame = *inputs_.latestFrame;
        // The values follow the order of the canvas's fields, so a field added there must be
        // matched here. The canvas refers to the frame without copying it, so `inputs_` must stay
        // as it is until the drawing is done.
        const OverlayCanvas canvas{
            frame,
            area.size(),
            inputs_.prefs.showTrails,
            inputs_.prefs.showContours,
            inputs_.prefs.showRegions && !inputs_.regionEditing,
            inputs_.prefs.showRawCandidates,
            selectedTrackID(),
            fallbackRegions(frame),
            inputs_.prefs.showStars ? chosenStars() : std::nullopt,
            &labels_,
            &drawn,
        };
        FrameLayerView{frame.image, frame.sentSize()}.paint(painter, area);
        // The canvas calls back at the point where the regions belong, between the stars and the
        // later marks, and the kept layer is laid over there in place of drawing each outline
        // again.
        canvas.draw(painter, area.size(), [&](QPainter& on, const OverlayMapping& regionsMap) {
            regions_.paint(on, canvas, regionsMap);
        });
    }
    // The description is told anew only when the drawn names differ. Without a picture the list is
    // empty, so names told earlier are withdrawn.
    if (drawn != drawnLabels_) {
        drawnLabels_ = std::move(drawn);
        descriptionChanged(this);
    }
    // The rounded corners, with what lies beyond them (the view paints every pixel of its own), and
    // the outline over everything.
    outline_.paint(painter, size(), cornerRadius, Theme::border(), palette().color(QPalette::Window));
}

// A left press on the picture is accepted even if it hits no track. Other presses, and all of them
// while regions are edited, go to the base class, which passes them on to the parent.
void PreviewView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && hasPicture() && !inputs_.regionEditing) {
        selectTrack(event->position(), *inputs_.latestFrame, QSizeF(size()));
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace orvane::observe
