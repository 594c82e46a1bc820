#pragma once
// The live picture of the observe screen: the newest preview frame fitted into the view on black,
// the detection overlay over it, status badges at the top left, the pause chips at the bottom left
// and the catalogue-star caption at the bottom right; without a picture, a placeholder that says
// why. A click on the picture selects the nearest live track.
//
// The view keeps no state of its own: its owner hands it, as `Inputs`, what it reads of the
// application model (on every change, typically from a refresh in an observation scope) and
// receives the track selections through `onSelectTrack`. It tells, through `onPictureArea`, the
// area in device pixels its pictures are shown in, for the preview stream to make each picture at
// the size it takes there; such a picture is painted as it is, without scaling.

#include "app-model/AppModelTypes.h"
#include "app-model/ClientPrefs.h"
#include "connection/PreviewFrame.h"
#include "observe/OverlayCanvas.h"
#include "records/OverlayStars.h"
#include "records/SceneRegion.h"
#include "widgets/AccessibleView.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace orvane::widgets {
class Chip;
class PaintedText;
} // namespace orvane::widgets

namespace orvane::observe {

class PictureBadge;

// Shows one picture fitted whole and centred (aspect fit) on black, as `widgets::FramePicture`
// paints it. The picture is fitted by its own size as the engine sent it (`sentSize`, else the
// image's): an image made at the size it takes in the area's device pixels is copied pixel for
// pixel; any other is scaled, filtered linearly.
class FrameLayerView {
public:
    std::optional<QImage> image;
    QSize sentSize;

    void paint(QPainter& painter, const QRectF& area) const;
};

// The rounded outline of the live picture, stroked in `color` over an area of `size` whose top-left
// corner is the painter's origin, with `outside` beyond its rounded corners. It is made of pieces
// drawn once: the four corners and the straight edges, each copied as it is at every paint.
class PictureOutline {
public:
    void paint(QPainter& painter, QSize size, qreal cornerRadius, const QColor& color, const QColor& outside);

private:
    QImage corners_;
    QImage row_;
    QImage column_;
    QColor color_;
    QColor outside_;
    qreal radius_ = -1;
};

// The overlay's regions, drawn once into a premultiplied picture of their own while they, the
// area, the mapping and the device pixel ratio stay the same, and laid over the live picture in one
// piece at every paint, or rather in the pieces of it that hold ink: an outline around the sky
// leaves most of its picture empty, and laying empty pixels over the picture still reads them. The
// picture starts on a whole device pixel, so it lands on the device's pixels as the regions drawn
// directly would.
class RegionLayer {
public:
    void paint(QPainter& painter, const OverlayCanvas& canvas, const OverlayMapping& map);

private:
    // Draws the layer again unless it shows these regions at this ratio; whether there is one.
    bool update(QPainter& painter, const OverlayCanvas& canvas, const OverlayMapping& map);

    OverlayCanvas::RegionsKey key_;
    qreal drawnAt_ = 0; // the device pixel ratio
    QImage image_;
    std::vector<QRect> inked_; // the parts of `image_` that hold any ink, device pixels
    // The layer's top-left corner in the painter's coordinates: a whole device pixel where the
    // painter maps onto the device by its pixel ratio alone.
    QPointF at_;
};

class PreviewView : public QWidget, public widgets::AccessibleView {
    Q_OBJECT

public:
    // An image named "Imagem ao vivo do céu" ("Imagem parada do céu" while the picture shown is
    // the last one that came, "Imagem pausada do céu" while the preview is paused); the labels drawn
    // over the picture at its last paint (the tracks' and the stars' names) are its description.
    // The badges, chips, caption and placeholder are children of their own.
    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }
    QString accessibleText() const override { return pictureName_; }
    QString accessibleDescription() const override { return drawnLabels_.join(QStringLiteral(", ")); }

    // What the live picture reads of the application model.
    struct Inputs {
        std::optional<connection::PreviewFrame> latestFrame;
        bool connected = false; // the engine link is connected
        bool previewPaused = false;
        bool previewConnected = false;
        // The engine state: whether there is one, its active source and its capture record.
        bool hasEngineState = false;
        std::optional<std::string> activeSourceId;
        std::optional<std::string> captureState;
        std::optional<std::string> captureMessage;
        // The regions of the scene named by the engine state's memory record (`StationOperations::scene`
        // of `memory.sceneId`); absent without such a scene or without a region list.
        std::optional<std::vector<records::SceneRegion>> sceneRegions;
        app::ClientPrefs prefs;
        bool regionEditing = false;
        // What the inspector shows, and for a selected event its `primaryTrackId`, when the event
        // is loaded and has one.
        app::Selection selection;
        std::optional<std::string> eventPrimaryTrackId;
        std::optional<records::OverlayStars> lastStars;
        bool isFastReplay = false;
        bool isReplayPaused = false;
        // Seconds the picture on screen has stood still while the engine does not answer or refuses
        // the token (`PictureOperations::frozenPictureAge`); none while it answers.
        std::optional<double> frozenPictureAge;
        // The engine refused the token: that, not its silence, is why the picture stands still.
        bool tokenRefused = false;
    };

    struct MarkerCounts {
        int measured = 0;
        int held = 0;
        int candidate = 0;
        int context = 0;
        bool operator==(const MarkerCounts&) const = default;
    };

    explicit PreviewView(QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }

    // Puts `layer` over the whole view, above the picture and below the chips, the star caption
    // and the badges (the region editor while it is open).
    void setEditorLayer(QWidget* layer);
    // The part of the view the shown badge rows take; empty without any.
    QRect badgesArea() const;
    // Called with `badgesArea` whenever the view lays its badges out again.
    std::function<void(const QRect& area)> onBadgesArea;
    // Called with the part of the view the star caption takes in its bottom corner (empty while it
    // is hidden) whenever the view lays it out again.
    std::function<void(const QRect& area)> onCaptionArea;

    // Called with a track id when a click selects a live track.
    std::function<void(const std::string& trackID)> onSelectTrack;
    // Called with the view's size in device pixels, the area the pictures are shown in, when it is
    // shown and whenever that size changes; with nothing when it is hidden (no picture is shown).
    std::function<void(std::optional<QSize> devicePixels)> onPictureArea;

    // The rules of the view, also used by its tests.
    bool hasPicture() const;
    QString placeholderText() const;
    std::optional<std::string> selectedTrackID() const;
    std::vector<records::SceneRegion> fallbackRegions(const connection::PreviewFrame& frame) const;
    // The star overlay drawn and captioned: the frame's own, else the last known one.
    std::optional<records::OverlayStars> chosenStars() const;
    void selectTrack(QPointF point, const connection::PreviewFrame& frame, QSizeF bounds);
    static MarkerCounts markerCounts(const std::optional<connection::PreviewFrame>& frame);
    static QPointF normalize(QPointF point, const QRectF& rect);
    static QRectF imageRect(const std::optional<connection::PreviewFrame>& frame, QSizeF bounds);

    QSize sizeHint() const override { return {960, 540}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void handPictureArea();
    void refresh();
    void refreshBadges();
    void refreshPlaceholder();
    void refreshStarsCaption();
    void layOut();
    void stackLayers();

    // What the badges, chips and placeholder were last laid out for.
    struct LayoutKey {
        QSize size;
        std::vector<std::pair<bool, QSize>> items; // shown, size hint
        bool operator==(const LayoutKey&) const = default;
    };

    Inputs inputs_;
    std::optional<LayoutKey> laidOutFor_;
    std::optional<QSize> handedArea_;
    PictureOutline outline_;
    RegionLayer regions_;
    presentation::MarkPainter::LabelCache labels_;
    QStringList drawnLabels_;
    QString pictureName_ = QStringLiteral("Imagem ao vivo do céu");

    QWidget* placeholder_;
    widgets::PaintedText* placeholderSymbol_;
    widgets::PaintedText* placeholderText_;
    widgets::PaintedText* placeholderHint_;

    QWidget* badgeRow1_;
    QWidget* badgeRow2_;
    widgets::Chip* fastReplayChip_;
    PictureBadge* frameBadge_;
    // The second of the video whose frame the badge told a screen reader of last.
    std::optional<std::int64_t> frameBadgeSecond_;
    PictureBadge* regionsBadge_;
    widgets::Chip* editingChip_;
    widgets::Chip* heldOnlyChip_;
    PictureBadge* heldBadge_;
    PictureBadge* candidateBadge_;
    PictureBadge* contextBadge_;

    widgets::Chip* previewPausedChip_;
    widgets::Chip* replayPausedChip_;
    // "Imagem parada há …": the picture is the last the engine sent before it fell silent.
    PictureBadge* frozenBadge_;
    PictureBadge* starsCaption_;
    QWidget* editorLayer_ = nullptr;
};

} // namespace orvane::observe
