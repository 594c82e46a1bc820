/*
 * Builds the inputs of the live profile card from the model and decides whether that card or a
 * saved event profile is on screen. The view's refresh() runs through its tracker at construction,
 * on changes of what it read and once a second; it first asks eventOfGoneTrack() and, when that
 * finds nothing, fills the card from card(). Both static functions resolve the event from the
 * selection in the same order, by track and then by event id, so the two displays agree on which
 * event is meant. Between runs refresh() keeps the saved widget and the id of its event.
 */
#include "events/LiveObjectProfile.h"

#include "app-model/CatalogState.h"
#include "app-model/LinkState.h"
#include "app-model/NavigationState.h"
#include "app-model/PictureState.h"
#include "events/ObjectProfileContent.h"
#include "platform/ObservationTracker.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Formatters.h"
#include "widgets/WidgetParts.h"

#include <QVBoxLayout>
#include <chrono>
#include <cmath>

namespace orvane::events {

using presentation::Theme;

namespace {

bool finiteNumber(double value) {
    return std::isfinite(value);
}

} // namespace

ObjectProfileCardInputs LiveObjectProfile::card(const Parts& model, platform::WallTime now) {
    // 1-3: the crop only when it belongs to the current selection, generation, source and capture run.
    const std::optional<std::string> trackID = model.pictureOps.liveProfileTrackID();
    const bool matches = model.pictureOps.liveCropMatchesSelection();
    const std::optional<app::LiveCrop>& held = model.picture.liveCrop.get();
    // Dropping an unmatched crop here also drops the overlay, the track fallback, the image and
    // the media time below, since each is taken only through `crop`.
    const std::optional<app::LiveCrop> crop = matches ? held : std::nullopt;
    const std::optional<records::OverlayTrack> overlay =
        crop ? std::optional<records::OverlayTrack>(crop->overlayTrack) : std::nullopt;

    // 4: the live track list first, else the track at crop time.
    std::optional<records::Track> track = trackID ? model.catalogOps.track(trackID) : std::nullopt;
    if (!track && crop) {
        track = crop->track;
    }

    // 5: the event of the selection.
    const app::Selection selection = model.navigation.selection.get();
    std::optional<records::Event> event;
    if (std::optional<std::string> id = selection.trackID()) {
        event = model.catalogOps.eventForTrack(*id);
    } else if (std::optional<std::string> id = selection.eventID()) {
        event = model.catalogOps.event(id);
    }
    const std::optional<records::TrackFeatures> features =
        ObjectProfileContent::features(event, track, trackID);

    // 6-7: the image and the object's centre in it.
    std::optional<QImage> image;
    if (crop) {
        image = model.picture.liveCropImage.get();
    }
    std::optional<QSizeF> imageSize;
    if (image) {
        imageSize = QSizeF(image->width(), image->height());
    }
    std::optional<QPointF> centre;
    const std::optional<QRectF>& box = model.picture.liveCropBox.get();
    const std::optional<QSizeF>& overlaySize = model.picture.liveCropOverlaySize.get();
    // The box and overlay size are read without the match test, but a centre also needs `image`,
    // which is empty unless the crop matched. The comparisons with 0 also turn away NaN and keep
    // the divisions below from dividing by zero.
    if (box && overlaySize && image && finiteNumber(box->center().x()) && finiteNumber(box->center().y()) &&
        finiteNumber(box->width()) && image->width() > 0 && image->height() > 0 && overlaySize->width() > 0 &&
        overlaySize->height() > 0 && box->width() > 0 && finiteNumber(box->height()) && box->height() > 0) {
        // Overlay coordinates are scaled to image pixels, each axis on its own: with an overlay
        // 1280 wide and an image 640 wide, sx is 0.5 and a box centre at x 400 lands at 200.
        const double sx = image->width() / overlaySize->width();
        const double sy = image->height() / overlaySize->height();
        const double width = sx * box->width();
        const double height = sy * box->height();
        const double cx = sx * box->center().x();
        const double cy = sy * box->center().y();
        // Width and height are worked out only for this test: a tiny overlay size can make the
        // scale overflow to infinity although the box itself is finite.
        if (!std::isinf(width) && !std::isnan(width) && !std::isinf(height) && !std::isnan(height) &&
            finiteNumber(cx) && finiteNumber(cy)) {
            centre = QPointF(cx, cy);
        }
    }

    // 8: the age of the newest frame.
    std::optional<double> age;
    if (const std::optional<connection::PreviewFrame>& frame = model.picture.latestFrame.get()) {
        // A frame stamped later than `now` counts as 0 seconds old, not as a negative age.
        age = std::max(0.0, std::chrono::duration<double>(now - frame->receivedAt).count());
    }

    // 9: conditions.
    const std::optional<records::EngineState>& state = model.link.state.get();
    const std::optional<std::string> captureState =
        state && state->capture ? state->capture->state : std::optional<std::string>();
    const bool stopped = presentation::Labels::captureIsStopped(captureState);
    const bool capturePaused = captureState == std::optional<std::string>("paused");
    const bool noImage = !image || !centre;
    // A paused capture does not count as a problem by itself; its status then follows from the
    // preview pause or the frame's age.
    const bool problem = noImage || !model.link.connection.get().isConnected() ||
                         (stopped && !capturePaused) || model.picture.liveCropStale.get();
    const bool paused = model.picture.previewPaused.get() || model.pictureOps.isReplayPaused();

    // 10: status.
    const std::string suffix =
        crop && crop->mediaPts ? " • " + records::Formatters::mediaTime(crop->mediaPts) : "";
    ObjectProfileCardInputs card;
    // The order decides which status wins. A missing image or centre is itself a problem, so this
    // branch takes all such cases; any other problem beats a pause, and a pause beats the age, so
    // a paused preview with an old frame is not marked stale.
    if (problem && noImage) {
        card.statusText = QStringLiteral("Sem imagem do objeto");
        card.statusColor = Theme::textTertiary();
    } else if (problem) {
        card.statusText = widgets::qs("Última observação" + suffix);
        card.statusColor = Theme::orange();
        card.isStale = true;
    } else if (paused) {
        card.statusText = widgets::qs("Quadro pausado" + suffix);
        card.statusColor = Theme::textSecondary();
    } else if (!age) {
        card.statusText = widgets::qs("Última observação" + suffix);
        card.statusColor = Theme::orange();
        card.isStale = true;
    } else if (finiteNumber(*age) && *age < freshSeconds) {
        // The limit is exclusive: 1.9 seconds still reads as observed, 2.0 falls to the branch
        // below.
        card.statusText = widgets::qs("Observado" + suffix);
        card.statusColor = Theme::cyan();
    } else {
        card.statusText = widgets::qs("Última observação" + suffix);
        card.statusColor = Theme::orange();
        card.isStale = true;
    }

    // 11: the name. Where no label names the event's own object, the event names it: an id is the
    // last resort.
    if (overlay && overlay->label) {
        card.identifier = widgets::qs(*overlay->label);
    } else if (track && track->label && !track->label->empty()) {
        card.identifier = widgets::qs(*track->label);
    } else if (event && (!trackID || trackID == event->primaryTrackId)) {
        // The event's name is used only when no track is followed or the followed one is its
        // primary: with primary "a" and an unlabelled "b" followed, the card shows the id "b".
        card.identifier = widgets::qs(records::eventName(*event));
    } else {
        card.identifier = widgets::qs(trackID.value_or("Nenhum objeto"));
    }

    // 12: the hypothesis sentence.
    if (ObjectProfileContent::isPrimary(event, trackID)) {
        card.hypothesisSentence = widgets::qs(
            presentation::Labels::hypothesisSentence(ObjectProfileContent::hypothesis(event, trackID)));
    } else {
        card.hypothesisSentence = QStringLiteral(
            "Sem hipótese individual para esta trilha: a hipótese do evento pertence ao objeto principal.");
    }

    card.fullImage = image;
    card.centerInImage = centre;
    card.imageSize = imageSize;
    card.originNote = widgets::qs(std::string(originNote));
    // Polarity, width and height come from the overlay, so without a matching crop these texts get
    // `features` alone.
    card.appearance =
        widgets::qs(ObjectProfileContent::appearance(features, overlay ? overlay->polarity : std::nullopt));
    card.shape = widgets::qs(ObjectProfileContent::shape(features));
    card.sizeText = widgets::qs(ObjectProfileContent::sizeText(features, overlay ? overlay->w : std::nullopt,
                                                               overlay ? overlay->h : std::nullopt));
    card.trajectoryText = widgets::qs(ObjectProfileContent::trajectoryText(features));
    for (const auto& [label, value] : ObjectProfileContent::secondary(features, std::nullopt, std::nullopt)) {
        card.secondary.emplace_back(widgets::qs(label), widgets::qs(value));
    }
    if (event && event->limitations) {
        card.limitations = *event->limitations;
    }
    card.emptyMessage = trackID ? QStringLiteral("Ainda não há uma imagem medida deste objeto.")
                                : QStringLiteral("Selecione um objeto no vídeo.");
    return card;
}

std::optional<records::Event> LiveObjectProfile::eventOfGoneTrack(const Parts& model) {
    const std::optional<std::string> trackID = model.pictureOps.liveProfileTrackID();
    // A matching crop still gives card() something to draw, so a track missing from the live list
    // does not count as gone while that crop is held.
    if (!trackID || model.catalogOps.track(trackID) ||
        (model.pictureOps.liveCropMatchesSelection() && model.picture.liveCrop.get())) {
        return std::nullopt;
    }
    const app::Selection selection = model.navigation.selection.get();
    if (std::optional<std::string> id = selection.trackID()) {
        return model.catalogOps.eventForTrack(*id);
    }
    if (std::optional<std::string> id = selection.eventID()) {
        return model.catalogOps.event(id);
    }
    return std::nullopt;
}

LiveObjectProfileView::LiveObjectProfileView(Parts model, QWidget* parent)
    : LiveObjectProfileView(model, platform::Clock::system(), parent) {}

LiveObjectProfileView::LiveObjectProfileView(Parts model, SavedProfile savedProfile, QWidget* parent)
    : LiveObjectProfileView(model, platform::Clock::system(), parent) {
    // The delegated constructor has already refreshed once with `makeSaved_` empty, which shows
    // the card. Refreshing again applies the function at once instead of at the next tick or model
    // change.
    makeSaved_ = std::move(savedProfile);
    tracker_->refreshNow();
}

LiveObjectProfileView::LiveObjectProfileView(Parts model, platform::Clock& clock, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , clock_(clock) {
    setObjectName("liveObjectProfile");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    card_ = new ObjectProfileCard(this);
    layout->addWidget(card_);
    layout->addStretch(1);
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
    tick_ = clock_.repeating(std::chrono::seconds(1), this, [this] { tracker_->refreshNow(); });
}

void LiveObjectProfileView::refresh() {
    const std::optional<records::Event> gone =
        makeSaved_ ? LiveObjectProfile::eventOfGoneTrack(model_) : std::nullopt;
    if (gone) {
        // The saved widget is rebuilt only when the event changes, so the refresh each second
        // leaves the one on screen as it is.
        if (saved_ == nullptr || savedEventID_ != gone->id) {
            delete saved_;
            saved_ = makeSaved_(gone->id, this);
            savedEventID_ = gone->id;
            static_cast<QVBoxLayout*>(layout())->insertWidget(0, saved_);
        }
        card_->hide();
        saved_->show();
        return;
    }
    if (saved_ != nullptr) {
        // Hidden at once because deleteLater() waits for the event loop, and until then the widget
        // would stand above the card. Clearing the pointer makes savedProfile() return null
        // straight away and a later gone track build a new widget.
        saved_->hide();
        saved_->deleteLater();
        saved_ = nullptr;
        savedEventID_.clear();
    }
    card_->show();
    card_->setInputs(LiveObjectProfile::card(model_, clock_.now()));
}

} // namespace orvane::events
