/*
 * Fills the profile card of one event's chosen object with a saved keyframe and the texts drawn
 * from the object's measurements. refresh() builds a key from the connection, event, track and
 * keyframes; a key other than the last one started cancels the running load and starts a new one.
 * load() is a coroutine that goes from the event through its tracks and a matching keyframe to a
 * downloaded, decoded picture. It leaves a portrait or an error, each tagged with its key, and
 * cardInputs() uses them only while that key matches. The end of a run queues another refresh to
 * show the outcome.
 */
#include "review/SavedObjectProfileView.h"

#include "app-model/CatalogState.h"
#include "app-model/LinkState.h"
#include "app-model/ReviewState.h"
#include "app-model/StationState.h"
#include "connection/APIClient.h"
#include "connection/PathSegment.h"
#include "events/ObjectProfile.h"
#include "events/ObjectProfileContent.h"
#include "platform/Async.h"
#include "platform/ObservationTracker.h"
#include "platform/PrivateFolder.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "review/ProfileGeometry.h"
#include "widgets/WidgetParts.h"

#include <QFile>
#include <QPointer>
#include <QUuid>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace orvane::review {

using events::ObjectProfileContent;
using presentation::Theme;

namespace {

// The shortest text that reads back as the same double, always with a fraction part.
std::string shortestDecimal(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text = error == std::errc() ? std::string(buffer, end) : std::string();
    // 2.0 is written as "2" and becomes "2.0", while "0.5" and "1e+30" stay as they are. The
    // finite check keeps ".0" off "inf" and "nan".
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

constexpr const char* notOwnHypothesis =
    "Sem hipótese individual para esta trilha: a hipótese do evento pertence ao objeto principal.";

// The overload with an error code reports a failure instead of throwing, so a file that was never
// written does not disturb the way out of load().
void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace

SavedObjectProfileView::SavedObjectProfileView(Parts model, std::string eventID, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , eventID_(std::move(eventID)) {
    setObjectName("savedObjectProfile");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    card_ = new events::ObjectProfileCard(this);
    layout->addWidget(card_);
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    // The first refresh writes into the card, so the card has to exist by now.
    tracker_->refreshNow();
}

SavedObjectProfileView::~SavedObjectProfileView() {
    cancelLoad();
}

// True only while the run in progress is the one for the last key started.
bool SavedObjectProfileView::isLoading() const {
    return loadingKey_ && startedKey_ && *loadingKey_ == *startedKey_;
}

// A choice made for the replay wins, even before the event itself is known, and is not checked
// against the event's tracks. After it come the primary track and then the first listed one: with
// primary "t2" and tracks {"t1", "t2"} the result is "t2".
std::optional<std::string> SavedObjectProfileView::chosenTrackID(const Parts& model,
                                                                 const std::string& eventID) {
    const std::map<std::string, std::string>& choices = model.review.replayTrackChoice.get();
    if (auto found = choices.find(eventID); found != choices.end()) {
        return found->second;
    }
    const std::optional<records::Event> event = model.catalogOps.event(eventID);
    if (!event) {
        return std::nullopt;
    }
    if (event->primaryTrackId) {
        return event->primaryTrackId;
    }
    if (event->trackIds && !event->trackIds->empty()) {
        return event->trackIds->front();
    }
    return std::nullopt;
}

// Whatever should cause a new load must be part of this text. Profile "p" with counter 3, event
// "e1", track "t1" and a keyframe "k" at 2 seconds give "p|3|e1|t1|k:2.0"; without a client the
// key begins "||e1".
std::string SavedObjectProfileView::taskID(const Parts& model, const std::string& eventID) {
    const std::shared_ptr<connection::APIClient>& client = model.link.api.get();
    std::string key;
    if (client) {
        key = client->generation().profileID + "|" + std::to_string(client->generation().counter);
    } else {
        key = "|";
    }
    key += "|" + eventID + "|" + chosenTrackID(model, eventID).value_or("");
    const std::optional<records::Event> event = model.catalogOps.event(eventID);
    if (event && event->keyframes) {
        for (const records::Keyframe& keyframe : *event->keyframes) {
            key += "|" + keyframe.name.value_or("") + ":" +
                   (keyframe.mediaPtsS ? shortestDecimal(*keyframe.mediaPtsS) : std::string());
        }
    }
    return key;
}

// Several requests in one turn become a single refresh. It is queued because load() runs inside
// refresh() up to its first wait and may finish there, where a direct call would nest one refresh
// in another.
void SavedObjectProfileView::scheduleRefresh() {
    if (refreshQueued_) {
        return;
    }
    refreshQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Lowered before the refresh, so that a request made during it is queued again instead
            // of lost.
            refreshQueued_ = false;
            tracker_->refreshNow();
        },
        Qt::QueuedConnection);
}

// The coroutine shares ownership of the stop source, so dropping it here is fine: the old run
// still sees the request and ends by itself.
void SavedObjectProfileView::cancelLoad() {
    if (running_) {
        running_->request_stop();
        running_.reset();
    }
}

void SavedObjectProfileView::refresh() {
    const std::string key = taskID(model_, eventID_);
    // A failed key is not started again by each refresh, only once engineReturns differs from the
    // value noted when the run began.
    const bool failed = error_ && error_->first == key && !loadingKey_;
    if (key != startedKey_ || (failed && model_.link.engineReturns.get() != startedReturns_)) {
        // Noted before load() starts, so that later refreshes with the same key leave the run
        // alone.
        startedKey_ = key;
        cancelLoad();
        platform::detach(load(key));
    }
    card_->setInputs(cardInputs(key));
}

events::ObjectProfileCardInputs SavedObjectProfileView::cardInputs(const std::string& key) const {
    // A portrait made for another key is ignored, so the card does not show the previous object's
    // picture under the new object's name.
    const Portrait* portrait = portrait_ && portrait_->key == key ? &*portrait_ : nullptr;
    const std::optional<records::Event> event = model_.catalogOps.event(eventID_);
    const std::optional<std::string> trackID = chosenTrackID(model_, eventID_);
    std::optional<records::Track> track;
    if (portrait) {
        // The track copy stored with the portrait is the one its observation came from, so picture
        // and texts agree even if the model's list has changed since.
        track = portrait->track;
    } else if (trackID) {
        const std::map<std::string, std::vector<records::Track>>& tracks = model_.catalog.tracksByEvent.get();
        if (auto found = tracks.find(eventID_); found != tracks.end()) {
            for (const records::Track& candidate : found->second) {
                if (candidate.id == *trackID) {
                    track = candidate;
                    break;
                }
            }
        }
    }
    const std::optional<records::TrackFeatures> features =
        ObjectProfileContent::features(event, track, trackID);

    events::ObjectProfileCardInputs card;
    // The track's label, else, for the event's own object, the event's name (a just-recorded
    // event's tracks and keyframe are still loading); an id only where nothing else names it.
    const bool eventsOwn = event && (!trackID || trackID == event->primaryTrackId);
    if (track && track->label && !track->label->empty()) {
        card.identifier = widgets::qs(*track->label);
    } else if (eventsOwn) {
        card.identifier = widgets::qs(records::eventName(*event));
    } else if (track) {
        card.identifier = widgets::qs(track->id);
    } else if (trackID) {
        card.identifier = widgets::qs(*trackID);
    } else {
        card.identifier = widgets::qs(eventID_);
    }
    if (loadingKey_ == key) {
        card.statusText = QStringLiteral("Carregando imagem…");
    } else if (!portrait) {
        card.statusText = QStringLiteral("Sem imagem do objeto");
    } else {
        card.statusText = QStringLiteral("Quadro salvo");
    }
    card.statusColor = portrait ? Theme::cyan() : Theme::textSecondary();
    if (portrait) {
        card.fullImage = portrait->image;
        card.centerInImage = portrait->center;
        card.imageSize = QSizeF(portrait->image.width(), portrait->image.height());
    }
    card.originNote = QStringLiteral("Ampliação de um quadro salvo do evento.");
    card.appearance =
        widgets::qs(ObjectProfileContent::appearance(features, features ? features->polarity : std::nullopt));
    card.shape = widgets::qs(ObjectProfileContent::shape(features));
    card.sizeText = widgets::qs(
        ObjectProfileContent::sizeText(features, portrait ? portrait->observation.w : std::nullopt,
                                       portrait ? portrait->observation.h : std::nullopt));
    card.trajectoryText = widgets::qs(ObjectProfileContent::trajectoryText(features));
    // The event's hypothesis speaks of its primary object; for another track the card says so
    // instead of lending it that sentence.
    if (ObjectProfileContent::isPrimary(event, trackID)) {
        card.hypothesisSentence = widgets::qs(
            presentation::Labels::hypothesisSentence(ObjectProfileContent::hypothesis(event, trackID)));
    } else {
        card.hypothesisSentence = QString::fromUtf8(notOwnHypothesis);
    }
    for (const auto& [label, value] : ObjectProfileContent::secondary(
             features, track,
             portrait ? std::optional<records::TrackObservation>(portrait->observation) : std::nullopt)) {
        card.secondary.emplace_back(widgets::qs(label), widgets::qs(value));
    }
    if (event && event->limitations) {
        card.limitations = *event->limitations;
    }
    card.emptyMessage =
        error_ && error_->first == key ? widgets::qs(error_->second) : QString::fromUtf8(defaultEmptyText);
    return card;
}

QCoro::Task<void> SavedObjectProfileView::load(std::string key) {
    // 1-2: what this run works with, captured before anything waits.
    QPointer<SavedObjectProfileView> self(this);
    // Taken into the coroutine's own frame, because after a wait the view and its members may be
    // gone.
    const Parts model = model_;
    const std::shared_ptr<connection::APIClient> client = model.link.api.get();
    const std::string eventID = eventID_;
    const std::optional<std::string> trackID = chosenTrackID(model, eventID);
    auto stop = std::make_shared<std::stop_source>();
    running_ = stop;
    // Both are cleared although they carry a key: a retry runs under the same key, and the old
    // error would otherwise still match while the new run loads.
    portrait_.reset();
    error_.reset();
    loadingKey_ = key;
    startedReturns_ = model.link.engineReturns.peek();

    // The run still speaks for the view: not cancelled, same connection, same key.
    const auto current = [&]() -> bool {
        // `self` is tested first, as the view may have been destroyed during a wait. Building the
        // key anew catches a track choice or keyframe list that changed in the meantime.
        return self && !stop->stop_requested() && client && model.linkOps.isCurrent(*client) &&
               taskID(model, eventID) == key;
    };
    // What is read counts while the run still speaks for the view; a failure shows one sentence and
    // its own text goes to the log.
    const platform::Guard counts(self, current);
    const auto finish = [&] {
        // A newer run has put its own key here, and an older one that ends late must not clear it.
        if (self && loadingKey_ == key) {
            loadingKey_.reset();
            scheduleRefresh();
        }
    };
    const auto fail = [&](const char* message) {
        if (current()) {
            error_ = std::make_pair(key, std::string(message));
        }
        finish();
    };

    // 3: the event and its keyframes.
    const std::optional<records::Event> event = model.catalogOps.event(eventID);
    if (!event || !event->keyframes || event->keyframes->empty()) {
        fail("Este evento não tem um quadro salvo com instante conhecido.");
        co_return;
    }
    const std::vector<records::Keyframe> keyframes = *event->keyframes;

    // 4-5: the event's tracks, read from the engine only when the model has none listed.
    std::vector<records::Track> tracks;
    // An event listed with no tracks counts as known, so the engine is not asked for them.
    if (auto found = model.catalog.tracksByEvent.get().find(eventID);
        found != model.catalog.tracksByEvent.get().end()) {
        tracks = found->second;
    } else {
        if (!client) {
            fail("Não foi possível carregar as medições deste evento.");
            co_return;
        }
        platform::Guarded<std::vector<records::Track>> read =
            co_await platform::awaitGuarded(client->eventTracks(eventID), counts);
        if (read.failed()) {
            fail("Não foi possível carregar as medições deste evento.");
            co_return;
        }
        // Neither failed nor holding a value means that the run no longer counts, so it ends
        // without an error message.
        if (!read) {
            finish();
            co_return;
        }
        tracks = std::move(*read);
        model.catalogOps.storeEventTracks(eventID, tracks);
    }
    // Tracks found in the model passed no guard, so the check is made here for both ways. It also
    // ensures a non-null client, which the download below relies on.
    if (!current()) {
        finish();
        co_return;
    }

    // 6: the chosen track.
    const records::Track* track = nullptr;
    if (trackID) {
        for (const records::Track& candidate : tracks) {
            if (candidate.id == *trackID) {
                track = &candidate;
                break;
            }
        }
    }
    if (!track) {
        fail("Não há medições guardadas do objeto selecionado.");
        co_return;
    }

    // 7: the keyframe that shows one of its observations.
    std::vector<double> times;
    const std::vector<records::TrackObservation> observations =
        track->observations.value_or(std::vector<records::TrackObservation>{});
    times.reserve(observations.size());
    for (const records::TrackObservation& observation : observations) {
        // Observations without a time get NaN instead of being skipped, so that both lists share
        // their indexes: times 1.0, none and 3.0 give {1.0, NaN, 3.0}, and index 2 is the third
        // observation in either.
        times.push_back(observation.time && observation.time->mediaPtsS ? *observation.time->mediaPtsS
                                                                        : std::nan(""));
    }
    const std::optional<events::SavedFrame> saved = events::ObjectProfile::savedFrame(keyframes, times);
    if (!saved) {
        fail("Este objeto não foi medido no quadro salvo. Abra a revisão para procurar no vídeo.");
        co_return;
    }

    // 8: its measured box.
    const records::TrackObservation observation = observations[static_cast<std::size_t>(saved->index)];
    // The position may be zero or negative, but width and height must be above zero.
    const auto finitePositive = [](const std::optional<double>& v, bool positive) {
        return v && std::isfinite(*v) && (!positive || *v > 0);
    };
    if (!finitePositive(observation.x, false) || !finitePositive(observation.y, false) ||
        !finitePositive(observation.w, true) || !finitePositive(observation.h, true)) {
        fail("A posição do objeto neste quadro não está disponível.");
        co_return;
    }
    const records::Track chosen = *track;

    // 9: the download into a new file of the private folder, removed on every way out.
    std::string path;
    std::filesystem::path destination;
    try {
        path = "/events/" + connection::pathSegment(eventID) + "/keyframes/" +
               connection::pathSegment(saved->name + ".jpg");
        // The random part of the name keeps two overlapping runs from writing to the same file.
        destination =
            platform::PrivateFolder::root() /
            ("orvane-profile-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + ".jpg");
    } catch (const std::exception&) {
        fail("O quadro salvo está indisponível. Abra a revisão para tentar o vídeo.");
        co_return;
    }
    const platform::Guarded<void> copied = co_await platform::awaitGuarded(
        client->download(path, destination, keyframeCap, stop->get_token()), counts);
    // The file is removed in both cases, as a failed or cancelled download may have left part of
    // it behind.
    if (!copied) {
        removeQuietly(destination);
        if (copied.failed()) {
            fail("O quadro salvo está indisponível. Abra a revisão para tentar o vídeo.");
        } else {
            finish();
        }
        co_return;
    }

    // 10: read and decode.

    QFile file(QString::fromStdString(destination.string()));
    std::optional<QByteArray> bytes;
    if (file.open(QIODevice::ReadOnly)) {
        // The read is bounded, so memory use stays limited whatever the length of the file.
        bytes = file.read(keyframeCap + 1);
        file.close();
    }
    // Removed before the result is looked at, so the returns below need no clean-up of their own.
    removeQuietly(destination);
    if (!bytes) {
        fail("O quadro salvo está indisponível. Abra a revisão para tentar o vídeo.");
        co_return;
    }
    const std::optional<QImage> image = events::ObjectProfile::decodeImage(QByteArrayView(*bytes));
    if (!image) {
        fail("Não foi possível abrir o quadro salvo.");
        co_return;
    }

    // 11: the measured position mapped into this picture.
    const std::map<std::string, records::ReplayMetadata>& replays = model.review.replayByEvent.get();
    const auto found = replays.find(eventID);
    const records::ReplayMetadata* replay = found != replays.end() ? &found->second : nullptr;
    // The event is read again because it may have changed during the waits; the copy from the
    // start serves if it is gone.
    const std::optional<records::Event> now = model.catalogOps.event(eventID);
    const std::optional<QSizeF> measurement = ProfileGeometry::measurementSize(
        now ? *now : *event, replay, model.stationOps.scene((now ? *now : *event).sceneId));
    const std::optional<QPointF> centre = ProfileGeometry::keyframeCentre(
        *observation.x, *observation.y, *observation.w, *observation.h, image->size(), measurement);
    if (!centre) {
        fail("A posição medida não corresponde a esta imagem.");
        co_return;
    }

    // 12: shown only for the key still current.
    if (!current()) {
        finish();
        co_return;
    }
    // Set before finish(), whose queued refresh reads it. It holds copies, since the locals end
    // with this run.
    portrait_ = Portrait{key, *image, *centre, chosen, observation};
    finish();
}

} // namespace orvane::review
