#pragma once
// The application model: the one object that holds everything the application knows about the
// selected engine, the state kept on this computer (preferences, notices) and the state of every
// screen. Screens read its members inside their refresh and bind controls to them; its operations and
// the engine link write them.
//
// Everything here lives on the main thread; the model holds no locks. The only model code the stream
// threads run is the pair of request builders, and those read a snapshot the main thread publishes
// (`StreamRequests`), never the model itself.
//
// Observation: an assignment of an observed member tells the readers only when the value changes
// (records compare over all their fields, the API client by identity); `prefs` and `latestFrame` tell
// them at every assignment, and an in-place change (`mutate`) always tells them. Every assignment of
// `connection` or `state`, changed or not, runs the model's change hook.
//
// The operations are spread over several files by subject: creation and stream wiring here, notices,
// live frames, navigation and queries, and applied settings each in their own AppModel*.cpp.

#include "app-model/AppModelTypes.h"
#include "app-model/AppliedSetting.h"
#include "app-model/CameraPermission.h"
#include "app-model/CameraWizardDraft.h"
#include "app-model/ClientPrefs.h"
#include "app-model/DetectionTuningDraft.h"
#include "app-model/EventList.h"
#include "app-model/EventListChanges.h"
#include "app-model/GuardedOperation.h"
#include "app-model/LiveCrop.h"
#include "app-model/LocalCaptureWatch.h"
#include "app-model/ModelDialogs.h"
#include "app-model/ObservedMembers.h"
#include "app-model/RegionEditSession.h"
#include "app-model/SettingScope.h"
#include "app-model/StreamRequests.h"
#include "app-model/TaskHandle.h"
#include "connection/APIClient.h"
#include "connection/GenerationGuard.h"
#include "connection/KeyValueStore.h"
#include "connection/PreviewFrame.h"
#include "connection/PreviewStream.h"
#include "connection/ProcessorProfile.h"
#include "connection/ProcessorStore.h"
#include "connection/SSEClient.h"
#include "local-engine/EngineLauncher.h"
#include "local-engine/EngineShutdownAuthorization.h"
#include "local-engine/SleepGuard.h"
#include "notices/EventNotifier.h"
#include "notices/NarratorSpeaker.h"
#include "notices/NoticeLevel.h"
#include "notices/NoticeStore.h"
#include "notices/ToastQueue.h"
#include "platform/Async.h"
#include "platform/Clock.h"
#include "platform/IdleInhibitor.h"
#include "platform/NotificationCenter.h"
#include "platform/Observed.h"
#include "platform/SpeechSynthesizer.h"
#include "player/ClipTimeline.h"
#include "player/ReviewPlayback.h"
#include "player/TrackReplay.h"
#include "records/AnalysisJob.h"
#include "records/CameraDiscovery.h"
#include "records/CameraList.h"
#include "records/EngineSettings.h"
#include "records/EngineState.h"
#include "records/Event.h"
#include "records/Health.h"
#include "records/LinkedProcessor.h"
#include "records/OverlayStars.h"
#include "records/Pattern.h"
#include "records/ProbeResult.h"
#include "records/ProcessorIdentity.h"
#include "records/Provider.h"
#include "records/RawObject.h"
#include "records/ReviewRevision.h"
#include "records/Scene.h"
#include "records/SceneContext.h"
#include "records/SceneReviewItem.h"
#include "records/SettingsPatch.h"
#include "records/Source.h"
#include "records/Track.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace orvane::app {

// What the model is built with besides its processor store; tests hand in their own.
struct AppModelServices {
    // Timers, "now" and the stream clients' waits; the system clock when none is given.
    platform::Clock* clock = nullptr;
    // Where the client preferences are read and saved; the standard user defaults when none.
    std::shared_ptr<connection::KeyValueStore> defaults;
    // What keeps this computer awake while its engine captures; logind's idle inhibitor when none.
    std::shared_ptr<platform::IdleInhibitor> idleInhibitor{};
    // The operator's answers to the model's questions; the shell's dialogs, set later when none.
    std::shared_ptr<ModelDialogs> dialogs{};
    // The narrator's speech synthesizer; espeak-ng when none is given.
    std::shared_ptr<platform::SpeechSynthesizer> speech = nullptr;
    // The desktop's notification service; the one on the session bus when none is given.
    std::shared_ptr<platform::NotificationCenter> notifications = nullptr;
};

class AppModel final {
public:
    using Connection = app::Connection;
    using ProcessorStatus = app::ProcessorStatus;
    using LaunchPhase = app::LaunchPhase;
    using Selection = app::Selection;
    using CatalogLoad = app::CatalogLoad;
    using Section = app::Section;
    using StationTab = app::StationTab;
    using MemoryTab = app::MemoryTab;
    using SettingsTab = app::SettingsTab;
    using ReviewDraft = app::ReviewDraft;
    using LiveCrop = app::LiveCrop;

    using Services = AppModelServices;

    // Builds the model on `store`: reads the preferences, takes the selected profile's endpoint
    // generation with counter 1, builds its API client and wires both stream clients. Nothing is
    // started. Never fails.
    explicit AppModel(std::unique_ptr<connection::ProcessorStore> store, Services services = {});
    ~AppModel();
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // The one instance, built on first use (on the main thread, at start-up) over the standard user
    // defaults and the secret store.
    static AppModel& shared();

private:
    // What the members below are built from; declared first so it exists before them.
    platform::Clock& clock_;
    std::shared_ptr<connection::KeyValueStore> defaults_;
    // The context of the model's timers and the liveness check of its callbacks.
    QObject lifetime_;
    std::shared_ptr<StreamRequests> streamRequests_ = std::make_shared<StreamRequests>();

public:
    // ---- Link and processor ------------------------------------------------------------------
    AlwaysObserved<ClientPrefs> prefs;
    HookedObserved<Connection> connection;
    const std::unique_ptr<connection::ProcessorStore> store;
    platform::Observed<std::vector<connection::ProcessorProfile>> profiles;
    platform::Observed<std::string> selectedProfileID;
    platform::Observed<std::optional<records::ProcessorIdentity>> processor;
    platform::Observed<ProcessorStatus> processorStatus;
    ComparedObserved<std::vector<records::LinkedProcessor>> linkedProcessors;
    ComparedObserved<std::optional<records::Health>> health;
    platform::Observed<bool> sseConnected{false};
    platform::Observed<bool> previewConnected{false};
    // Replaced at every switch or reconnect; compared by identity. Operations still running keep
    // the client they started with.
    platform::Observed<std::shared_ptr<connection::APIClient>> api;
    // The current endpoint generation and the last counter handed to a client.
    connection::GenerationGuard epochs;
    connection::SSEClient sse;
    connection::PreviewStream preview;
    // Speaks the engine's narrator lines while the alert settings ask for voice.
    notices::NarratorSpeaker narratorSpeaker;

    // The repeating health tick, while it runs.
    std::optional<platform::Timer> healthTimer;
    // The repeating second of `ageTick`, while it runs.
    std::optional<platform::Timer> ageTimer;
    // When `state` was last assigned (by the event stream, a poll or a refresh).
    std::optional<platform::MonotonicTime> stateAssignedAt;
    bool started = false;
    // The engine's active source for which the source list was last re-read, when, and whether a
    // re-read runs.
    std::optional<std::string> syncedActiveSourceID;
    std::optional<platform::MonotonicTime> lastSourceSyncAt;
    bool sourceSyncInFlight = false;

    // The modal questions to the operator (the shutdown confirmation, the project folder panel);
    // without them nothing that needs an answer goes ahead.
    std::shared_ptr<ModelDialogs> dialogs;

    // ---- Local engine launch (AppModelLaunch.cpp) -------------------------------------------
    // Where a launch of the engine on this computer stands, and its texts.
    platform::Observed<LaunchPhase> launchPhase;
    // A second line: the launcher's message while waiting, or the other-folder note once running.
    platform::Observed<std::optional<std::string>> launchNote;
    // Whole seconds since the launch began.
    platform::Observed<std::int64_t> launchElapsed{0};
    // The data folder the launch works with.
    platform::Observed<std::optional<std::string>> launchDataDir;
    // The private edition needs the project folder chosen.
    platform::Observed<bool> launchNeedsRepoRoot{false};
    // The engine the launch brought up answered once and then the link with it was lost (or it
    // stopped answering); cleared when it answers again and by the next launch.
    platform::Observed<bool> launchedEngineLost{false};
    // The elapsed-seconds task; not observed.
    TaskHandle launchTicker;

    // Starts a launch by the road of the edition, unless one is under way.
    void launchLocalEngine();
    // Not the test build, and the profile in use is the trusted engine on this computer.
    bool canLaunchLocalEngine() const;
    // Why no local launch is possible; nothing when it is.
    std::optional<std::string> launchBlockReason() const;
    // The status text of the current phase.
    std::optional<std::string> launchMessage() const;
    // The launch ended running, but the engine it brought up no longer answers.
    bool launchedEngineGone() const;
    // Asks for the project folder; a folder with the project's script is saved and, with
    // `thenLaunch`, launched from at once.
    void chooseRepoRoot(bool thenLaunch);
    // Equal folders once standardized with their links resolved.
    static bool samePath(const std::string& a, const std::string& b);

    // ---- Engine shutdown (AppModelShutdown.cpp) ---------------------------------------------
    // The link is up with the trusted local engine, and its last health answer says that only the
    // application keeps it ("app" or "none").
    bool canShutdownEngine() const;
    // Asks the operator, then stops the engine through its API if nothing changed meanwhile.
    void confirmShutdownEngine();

    // ---- Sleep (AppModelSleep.cpp) -----------------------------------------------------------
    // Whether the engine on this computer answers and its capture state; written by the change hook
    // while the local engine is selected, else by the probe.
    LocalCaptureWatch localCaptureWatch;
    // Holds the idle inhibition while the watch says the local engine captures.
    local_engine::SleepGuard sleepGuard;
    // A probe of the local engine is under way.
    bool localSleepProbeInFlight = false;
    // The sleep guard holds its inhibition; changed only by `syncSleepGuard`.
    platform::Observed<bool> keepingMacAwake{false};
    // The sleep guard's last request for a hold was refused; changed only by `syncSleepGuard`.
    platform::Observed<bool> sleepGuardRefused{false};

    // ---- Clip notifications (AppModelNotifications.cpp) --------------------------------------
private:
    std::shared_ptr<platform::NotificationCenter> notificationCenter_;

public:
    // Desktop notifications for saved clips: permission, quota, posting, withdrawal and clicks.
    notices::EventNotifier notifier;
    // Brings the main window forward, opening one when none is open; set by the application shell.
    std::function<void()> openMainWindow;

    // While another processor is selected: asks the local engine for its state and feeds the watch
    // with the answer (a failure counts as not answering). At start-up and at every health tick.
    QCoro::Task<void> refreshLocalSleepStateIfNeeded();

    // ---- Notices -----------------------------------------------------------------------------
    // The pending hide of each toast on screen.
    notices::ToastQueue::DismissTasks dismissTasks;
    platform::Observed<notices::NoticeStore> notices;
    // The toasts on screen, newest first.
    platform::Observed<std::vector<QUuid>> toastIDs;
    platform::Observed<bool> showNoticeCenter{false};

    // ---- Navigation and selection ------------------------------------------------------------
    platform::Observed<Section> section{Section::observe};
    platform::Observed<std::optional<std::string>> reviewEventID;
    platform::Observed<bool> showSidebar{false};
    platform::Observed<bool> showInspector{true};
    platform::Observed<bool> inspectorPinnedToRecent{true};
    platform::Observed<StationTab> stationTab{StationTab::sources};
    platform::Observed<MemoryTab> memoryTab{MemoryTab::patterns};
    platform::Observed<SettingsTab> settingsTab{SettingsTab::general};
    // Counts the requests to bring the settings window forward, opening it when needed; the window
    // answers each new count by coming forward on the tab in `settingsTab`.
    platform::Observed<std::uint64_t> settingsWindowRequests{0};
    // The stored profile whose editor the processors tab opens as soon as it shows (a card that
    // names a profile leads there, where its token and pairing are changed); the tab clears it.
    platform::Observed<std::optional<std::string>> profileEditorRequest;
    platform::Observed<Selection> selection;
    platform::Observed<std::optional<std::string>> selectedSourceID;
    platform::Observed<std::optional<std::string>> eventsSourceFilter;
    platform::Observed<std::optional<std::string>> selectedPatternID;
    platform::Observed<std::optional<std::string>> selectedRunID;
    platform::Observed<std::optional<std::string>> memorySceneID;
    platform::Observed<std::string> memorySearch;
    platform::Observed<std::set<std::string>> inspectorExpanded;
    // The camera wizard sheet, asked for by the source lists' add and edit buttons: shown while
    // `showCameraWizard` is true, editing `cameraWizardSource` when that holds a source.
    platform::Observed<bool> showCameraWizard{false};
    platform::Observed<std::optional<records::Source>> cameraWizardSource;

    // ---- Engine catalog (per engine) ---------------------------------------------------------
    platform::Observed<std::optional<records::DiscoveryResult>> discovery;
    platform::Observed<bool> discovering{false};
    platform::Observed<std::optional<records::CameraList>> cameras;
    platform::Observed<bool> camerasLoading{false};
    HookedObserved<std::optional<records::EngineState>> state;
    platform::Observed<std::vector<records::Source>> sources;
    // Newest first.
    platform::Observed<EventList> events;
    // Which events each change of `events` touched, told right after the change.
    EventListChanges eventChanges;
    platform::Observed<std::int64_t> eventsTotal{0};
    platform::Observed<std::vector<records::Track>> liveTracks;
    platform::Observed<std::map<std::string, std::vector<records::Scene>>> scenesBySource;
    platform::Observed<std::vector<records::Pattern>> patterns;
    platform::Observed<std::vector<records::SceneReviewItem>> sceneReviews;
    platform::Observed<std::optional<records::SceneContext>> sceneContext;
    platform::Observed<std::map<std::string, std::vector<records::ReviewRevision>>> reviewsByEvent;
    platform::Observed<std::map<std::string, std::vector<records::Track>>> tracksByEvent;
    platform::Observed<std::map<std::string, records::AnalysisJob>> jobsByEvent;
    platform::Observed<std::map<std::string, std::string>> narratorByEvent;
    platform::Observed<std::optional<std::string>> lastNarrator;
    platform::Observed<std::optional<records::EngineSettings>> engineSettings;
    platform::Observed<std::optional<records::ProviderConfig>> providerConfig;
    platform::Observed<std::optional<records::ProviderStatus>> providerStatus;
    platform::Observed<std::optional<records::RawObject>> storageReport;
    platform::Observed<std::vector<records::RawObject>> validationRuns;
    platform::Observed<CatalogLoad> eventsLoad;
    platform::Observed<std::int64_t> eventsNextOffset{0};
    platform::Observed<bool> eventsLoadingMore{false};
    platform::Observed<std::map<std::string, records::Scene>> scenesByID;

    // ---- Applied settings --------------------------------------------------------------------
    // The engine's switch for recording event clips; standard on.
    platform::Observed<AppliedSetting<bool>> recordingEnabled{AppliedSetting<bool>(true)};

    // ---- Live picture and live crop ----------------------------------------------------------
    AlwaysObserved<std::optional<connection::PreviewFrame>> latestFrame;
    platform::Observed<bool> previewPaused{false};
    platform::Observed<std::optional<platform::WallTime>> lastFrameReceivedAt;
    platform::Observed<std::optional<records::OverlayStars>> lastStars;
    platform::Observed<std::optional<LiveCrop>> liveCrop;
    // The whole picture of the frame the crop comes from (shared, not copied); compared by identity.
    ComparedObserved<std::optional<QImage>> liveCropImage;
    // The track's box in that frame, in the overlay's pixel space.
    platform::Observed<std::optional<QRectF>> liveCropBox;
    platform::Observed<std::optional<QSizeF>> liveCropOverlaySize;
    platform::Observed<bool> liveCropStale{false};

    // ---- Review ------------------------------------------------------------------------------
    platform::Observed<std::map<std::string, ReviewDraft>> reviewDrafts;
    platform::Observed<bool> useLLMForAnalysis{false};
    platform::Observed<std::optional<std::string>> exportResult;

    // ---- Busy keys ---------------------------------------------------------------------------
    // The keys of the operations under way; a control whose key is present is disabled.
    platform::Observed<std::set<std::string>> busy;

    // ---- Notices (AppModelNotices.cpp) -------------------------------------------------------
    // Files a notice and shows, refreshes or leaves its toast.
    void notify(const std::string& text, notices::NoticeLevel level = notices::NoticeLevel::info,
                const std::optional<std::string>& code = std::nullopt);
    // Posts a failure as an error notice without code: the context, ": " and the error's own text,
    // or that text alone. Answers the notice's id.
    QUuid report(const std::exception& error, const std::optional<std::string>& context = std::nullopt);
    void hideToast(const QUuid& id);
    void dismissNotice(const QUuid& id);
    void clearNotices();
    void markNoticesRead();
    // Stores the notification sound preference.
    void setSound(bool on);
    // Stores the preference for notifications of saved clips.
    void setNotificationsEnabled(bool on);
    // Shows or hides the menu-bar item and stores the preference; nothing is written when the value
    // is already the stored one.
    void setMenuBarEnabled(bool on);

    // ---- Live frames (AppModelLiveFrames.cpp) ------------------------------------------------
    // A frame of the live preview, on the main thread, with what the frames it replaced carried.
    void handleFrame(const connection::PreviewFrame& frame, const connection::PreviewCarry& carried = {});
    // Keeps, renews or drops the live crop of the live profile track with this frame.
    void updateLiveCrop(const connection::PreviewFrame& frame);
    void clearLiveCrop();
    // The live track whose profile the inspector shows.
    std::optional<std::string> liveProfileTrackID() const;
    // The held crop belongs to the current selection, endpoint generation, source and capture run.
    bool liveCropMatchesSelection() const;
    // Targets measured in the newest frame.
    std::int64_t measuredTargetCount() const;
    // Frames per second the engine processes, while it captures.
    std::optional<double> displayFpsProc() const;
    // Age in seconds of the last captured frame: the engine's figure, grown by the time since its
    // state arrived while no event stream brings newer ones; without a capture record, the time
    // since the last preview frame. Read inside an observation scope, it wakes its reader every
    // second while it grows.
    std::optional<double> lastFrameAge() const;
    // While the link is up but the engine does not answer or refuses the token: the seconds since
    // the newest live picture arrived, which stands frozen on screen. None while the engine answers
    // the token or without a picture. Wakes its reader every second, as `lastFrameAge` does.
    std::optional<double> frozenPictureAge() const;
    // Counts the seconds since start; what reads an age that grows with time subscribes to it.
    platform::Observed<std::int64_t> ageTick{0};

    // ---- Silent streams (AppModelStreamSilence.cpp) ------------------------------------------
    // How long both streams may bring nothing while connected before the engine is asked, and how
    // long that one health request may take before the engine counts as not answering.
    static constexpr std::chrono::seconds streamSilenceLimit{5};
    static constexpr std::chrono::seconds silenceProbeTimeout{1};
    // The engine is linked but neither answered that request nor brought anything on its streams
    // since; cleared as soon as it does either.
    platform::Observed<bool> engineNotAnswering{false};
    // A message or a frame arrived: the streams are alive.
    void noteStreamActivity();
    // The link is connected and the engine answers (not found silent).
    bool engineAnswers() const;
    // Counts the engine's returns: each time it answers after the link was down or it was found
    // silent (the first link counts too). What failed to load while it was away is asked for again
    // when this changes.
    platform::Observed<std::uint64_t> engineReturns{0};

    // ---- Navigation and queries (AppModelNavigation.cpp) -------------------------------------
    // Shows a section of the main window and closes the review.
    void select(Section newSection);
    // Selects a live track or an event for the inspector, or nothing.
    void select(const Selection& newSelection);
    void setInspectorExpanded(const std::string& group, bool expanded);
    // Asks for the settings window to come forward (on the tab in `settingsTab`).
    void requestSettingsWindow();

    std::optional<records::Event> event(const std::optional<std::string>& id) const;
    // The newest loaded event that owns the track.
    std::optional<records::Event> eventForTrack(const std::string& trackID) const;
    std::optional<records::Track> track(const std::optional<std::string>& id) const;
    std::optional<records::Source> source(const std::optional<std::string>& id) const;
    std::optional<records::Source> activeSource() const;
    std::optional<records::Scene> scene(const std::optional<std::string>& id) const;
    // The scene's label when present and not empty.
    std::optional<std::string> sceneLabel(const std::optional<std::string>& id) const;
    // The scene the memory screen shows.
    std::optional<std::string> currentSceneID() const;
    // Up to `limit` loaded events of the active source, newest first.
    std::vector<records::Event> recentEvents(std::size_t limit) const;
    std::int64_t eventsWithoutSourceCount() const;
    // The selected processor accepts no changes from this application.
    bool isReadOnly() const;
    // The selected processor is the trusted engine on this computer.
    bool engineIsLocal() const;
    // The stored profile `selectedProfileID` names, else the local profile.
    connection::ProcessorProfile selectedProfile() const;

    // ---- Engine writes ------------------------------------------------------------------------
    // The model's guarded write: on a read-only processor (with `requiresWrite`) only the read-only
    // warning; otherwise the busy key is held while `body` runs with the current client, and a
    // failure is reported with `context` while the client's generation is still current. Answers
    // whether `body` was scheduled; a refused write posts its warning and answers false. While `key`
    // is held (the same operation on the same target is under way) nothing is sent and the answer
    // is false, quietly: one press, one request.
    bool run(const std::string& key, const std::optional<std::string>& context, bool requiresWrite,
             GuardedOperation::Body body, GuardedOperation::Skipped whenSkipped = {});
    // The same for an operation that claimed its key before a wait of its own.
    bool run(BusyClaim claim, const std::optional<std::string>& context, bool requiresWrite,
             GuardedOperation::Body body, GuardedOperation::Skipped whenSkipped = {});
    // Claims `key` for a write a screen sends itself: nothing while the key is held. The key shows
    // in `busy` while any copy of the claim lives.
    std::optional<BusyClaim> claim(std::string key);
    // What the guarded runner works on: this model's busy keys, client, generation and notices.
    GuardedOperation::Host guardedHost();

    // ---- Applied settings (AppModelSettings.cpp) ---------------------------------------------
    // The scope a request sent now goes under: the current endpoint generation and active source.
    SettingScope currentScope() const;
    // Feeds the engine's current values into the applied settings.
    void syncAppliedSettings();
    void editRecordingEnabled(bool enabled);
    // Sends the recording switch's draft to the engine and applies the answer while its scope is
    // current; refused without a connection or on a read-only processor, with a warning notice.
    void applyRecordingEnabled();
    // Ends every applied-setting request whose scope is no longer the current one: its answer can
    // never count, so the setting goes back to the engine's values and can be sent again.
    void endStaleSettingFlights();

    // ---- Narrator and clip notifications (AppModelNotifications.cpp) -------------------------
    // The engine's alert settings ask for narrator lines to be spoken: an "alerts" section whose
    // narrator mode is exactly "voice". False while no settings have been read.
    bool narratorIsVoice() const;
    // Stops the narrator at once when it is speaking and the settings no longer ask for voice; after
    // the engine's settings are read or saved.
    void stopNarratorUnlessVoice();
    // The clip of event `id` was saved: posts its desktop notification with a keyframe, when
    // notifications are wanted and allowed. Returns at once.
    void announceSavedClip(const std::string& id);
    // Shows event `id` (a click on its notification): the events section with the event selected,
    // and its review when the event is loaded; otherwise the event is read from the engine.
    void revealEvent(const std::string& id);
    // Opens the review of event `id`: the review shows that event, which becomes the selection, with
    // its verdict draft seeded from the event's current verdict.
    void openReview(const std::string& id);

    // ---- Event stream (AppModelStreamHandling.cpp) ----------------------------------------------
    // One message of the event stream as its text, read and applied here.
    void handleSSE(const QString& event, const QByteArray& data);
    // One message of the event stream, already read into its record.
    void applyStreamRecord(records::StreamRecord&& record);
    // A "clip" message: the event's clip in place, and the announcement of a saved one.
    void applyClip(const records::ClipEnvelope& envelope);
    // Puts the event into `events`: in place of the loaded one with its id, else first (and counted).
    void upsert(const records::Event& incoming);
    // Re-reads one event and puts it in place while the generation is the same. Never fails.
    QCoro::Task<void> reloadEvent(std::string id);

    // ---- Engine link (AppModelConnection.cpp, AppModelRefresh.cpp, AppModelSwitching.cpp) -----
    static constexpr std::string_view processorEndpointMissingText =
        "Este motor não expõe /api/v1/processor: identidade e capacidades não foram informadas.";
    static constexpr std::string_view catalogFailureText = "O catálogo de eventos não pôde ser lido.";
    // The reason shown for a remote profile whose address is refused without a more precise one.
    static constexpr std::string_view invalidAddressText = "Endereço do processador inválido.";
    // Why a write is refused while the engine at the profile's address is not the paired one.
    static constexpr std::string_view withheldWriteWarning =
        "Outro processador respondeu neste endereço: alterações ficam bloqueadas até o perfil ser "
        "pareado de novo.";

    // Once, when the first window is shown: connects and starts the 6 s health tick.
    void start();
    // The connect sequence: health, identity, full refresh, linked servers, streams. Never fails.
    QCoro::Task<void> connect();
    // Checks the answering engine's identity against the profile in use.
    QCoro::Task<void> loadProcessor(std::shared_ptr<connection::APIClient> client);
    // State, sources and the first events page, then settings and provider. Never fails.
    QCoro::Task<void> refreshAll();
    // The servers linked into the engine, mirrored as profiles; throws a failed read.
    QCoro::Task<void> refreshLinkedProcessors();
    void observeLinkedProcessor(const records::LinkedProcessor& link);
    QCoro::Task<void> loadScenes(std::string sourceID);
    void selectProfile(const std::string& id);
    void refreshProfiles();
    void refreshSession();
    void reconnect();
    // The client's generation is the current one.
    bool isCurrent(const connection::APIClient& client) const;
    // What an await of the model's holds on: the model lives and `client`'s generation is current.
    platform::Guard whileCurrent(std::shared_ptr<connection::APIClient> client) const;
    // The stored token of the profile in use is kept out of every request (another engine answered).
    bool tokenWithheld() const;

    // The region editor's scene, and what runs once a region save of a scene succeeds or fails.
    platform::Observed<std::optional<std::string>> regionsSceneID;
    std::map<std::string, std::vector<std::function<void()>>> regionSaveSuccessWaiters;
    std::map<std::string, std::vector<std::function<void()>>> regionSaveFailureWaiters;

    // ---- Region editing (AppModelRegionEditing.cpp, AppModelRegionDrawing.cpp) ---------------
    // The sky and ground region editor over the live picture: its lifecycle, the polygon being
    // drawn and the pointer and key operations on the edit session.
    enum class RegionEditEndOutcome { closed, keptEditing, pending };
    platform::Observed<bool> regionEditing{false};
    platform::Observed<std::vector<QPointF>> regionDraft;
    platform::Observed<bool> regionDraftClosed{false};
    platform::Observed<std::optional<QPointF>> regionHover;
    platform::Observed<std::string> regionKind{"sky"};
    platform::Observed<std::string> regionLabel;
    platform::Observed<bool> regionDrawingNew{false};
    platform::Observed<std::optional<RegionEditSession>> regionEditSession;
    // The polygons as they were when the session was last built from the stored scene.
    platform::Observed<std::vector<EditablePolygon>> regionEditSessionSavedSnapshot;
    // The scene's regions exactly as the engine gave them when the session was built.
    std::vector<records::SceneRegion> regionEditEngineRegions;
    bool regionEditClosePending = false;
    std::function<void()> pendingRegionEditOnClosed;
    std::function<void()> pendingRegionEditOnSaveFailed;
    RegionPointerMachine regionPointerMachine;
    // Raised whenever an edit opens or ends, so that code that waited can tell it is another edit.
    std::uint64_t regionEditTurn = 0;
    static constexpr double regionCloseTolerance = 0.012;

    // The editor can be opened now.
    bool canEditRegions() const;
    // An open edit differs from what the engine last saved, or a save of its scene is in flight.
    bool hasUnresolvedRegionEditState() const;
    bool hasUnsavedRegionEdits() const;
    bool regionSaveInFlight() const;
    void beginRegionEdit();
    // Closes the editor, asking about unsaved edits; see `RegionEditEndOutcome`.
    RegionEditEndOutcome endRegionEdit(std::function<void()> onClosed = {},
                                       std::function<void()> onSaveFailed = {});
    // Closes the editor at once and drops unsaved edits.
    void forceEndRegionEdit();
    // Saves the open edit, then closes it and runs `onClosed`, or keeps it open and runs
    // `onSaveFailed` when the save fails.
    RegionEditEndOutcome saveThenCloseRegionEdit(std::function<void()> onClosed,
                                                 std::function<void()> onSaveFailed);
    // The list a save of the session sends: untouched regions as the engine gave them, edited ones
    // rebuilt from their polygons.
    std::vector<records::SceneRegion> regionsForSession() const;

    void beginDrawingNewRegion();
    void cancelDrawingNewRegion();
    void addRegionVertex(QPointF point);
    void closeRegionDraft(std::optional<QPointF> near, double tolerance);
    void undoRegionVertex();
    void cancelRegionDraft();
    bool canSaveRegionDraft() const;
    void saveRegionDraft();
    void regionPointerDown(QPointF point, int clickCount, const ViewScale& scale);
    void regionPointerDragged(QPointF point, const ViewScale& scale);
    void regionPointerReleased();
    void regionDeleteKeyPressed();
    void regionEscapePressed();
    void undoRegionEdit();
    bool canSaveRegionEdits() const;
    void saveRegionEdits();
    // The region editor's own changes of the session (rows, name field).
    void setRegionEnabledInSession(const std::string& regionID, bool enabled);
    void removeRegionInSession(const std::string& regionID);
    void renameSelectedRegion(const std::string& label);

private:
    enum class RegionEditExitChoice { save, discard, keepEditing };
    void rebuildRegionEditSession(const std::string& sceneID);
    RegionEditExitChoice confirmDiscardPendingRegionEdits();
    void resolveRegionEditClose(bool succeeded);
    // Applies `change` to a copy of the session and stores it back; nothing without a session.
    void changeRegionSession(const std::function<void(RegionEditSession&)>& change);

public:
    // A profile whose address answered with another engine's identity, until it is paired again.
    struct WithheldToken {
        std::string profileID;
        std::string origin;
        std::optional<std::string> confirmedProcessorID;
    };
    std::optional<WithheldToken> withheldToken;

    // ---- Sources, cameras, scenes, memory, paging and validation -------------------------------
    // (AppModelSources.cpp, AppModelCameras.cpp, AppModelScenes.cpp, AppModelMemory.cpp,
    // AppModelPaging.cpp, AppModelCalibration.cpp.) Writers run through `run` or its callback
    // variant; every answer counts only while the generation it was asked under is current.
    using ResultHandler = GuardedOperation::ResultHandler;

    // This application's camera permission as last settled; read only when the operator acts.
    platform::Observed<CameraPermission> cameraPermission{CameraPermission::notDetermined};
    // Reads and settles the camera permission; the device nodes of this computer unless replaced.
    std::shared_ptr<CameraAccess> cameraAccess = std::make_shared<SystemCameraAccess>();
    // A scene is being read for the region views (one flag for all scenes).
    platform::Observed<bool> regionsLoading{false};

    // Re-reads the source list; a failure changes nothing and says nothing.
    QCoro::Task<void> reloadSources();
    // The wizard's new source: posts it, re-reads the list, selects it and says so. `onResult` gets
    // nothing on success or the failure's text; it is not called once the processor changed.
    void addSource(const CameraWizardDraft& draft, ResultHandler onResult);
    // The wizard's edit of source `id`; refuses an incomplete change through `onResult` at once.
    void updateSource(const std::string& id, const CameraWizardDraft& draft, bool connectionChanged,
                      ResultHandler onResult);
    // Sends fields of source `id` unchanged and puts the answer in place.
    void patchSource(const std::string& id, boost::json::object fields);
    void deleteSource(const std::string& id);
    // Asks the engine to search its network for cameras; the answer or the failure lands in `discovery`.
    void discoverCameras();

    // The cameras the engine can open; a failure becomes a list that says so.
    QCoro::Task<void> loadCameras();
    // Has the engine open camera `deviceID` once, after the camera permission is settled; nothing
    // when the permission was refused or the processor changed.
    QCoro::Task<std::optional<records::ProbeResult>>
    probeCamera(std::string deviceID, std::optional<records::CameraOptions> options);
    // Has the engine open an address or file once ({"url": ...} or {"path": ...}); nothing when the
    // processor changed, a failed result when the request failed.
    QCoro::Task<std::optional<records::ProbeResult>> probeSource(boost::json::object body);

    // Reads scene `id` into both scene indexes; a failure is one error notice.
    QCoro::Task<void> loadScene(std::string sceneID);
    // The one writer of a scene's regions. `then` runs after a success that counts; `onFailure` after
    // any other end of a save that started, and when the processor changed before it could start.
    // The scene's waiters run once with the same outcome.
    void saveRegions(const std::string& sceneID, std::vector<records::SceneRegion> regions,
                     std::function<void()> then = {}, std::function<void()> onFailure = {});
    void setRegionEnabled(const std::string& sceneID, const std::string& regionID, bool enabled);
    // Saves the scene's regions without `regionID`; a scene not read yet is read first, so that no
    // other region of it is lost.
    void deleteRegion(const std::string& sceneID, const std::string& regionID);

    // Chooses the memory scene when none is chosen and reads its rules, reviews and context. A load
    // given a token ends quietly, without another request or change, once the token is cancelled.
    QCoro::Task<void> loadMemory(std::optional<TaskHandle::Token> token = std::nullopt);
    void patchPattern(const std::string& patternID, boost::json::object fields);
    void forgetPattern(const std::string& patternID);
    void createPattern(const std::string& sceneID, const std::string& kind, const std::string& label,
                       boost::json::object params, ResultHandler onResult = {});

    // The first page of the event catalog, `limit` clamped to 1...500.
    QCoro::Task<void> reloadEvents(std::int64_t limit);
    // Appends the next page of 300, skipping events already loaded.
    QCoro::Task<void> loadMoreEvents();

    void newScene(const std::string& sourceID, const std::string& label);
    void saveCalibration(const std::string& sourceID, boost::json::object values);
    QCoro::Task<void> loadValidationRuns();
    void startValidation(const std::string& path, bool fast, bool annotate);
    // Re-reads run `runID` of `validationRuns` and puts it in place. Only a run the engine named
    // ("id", "run_id", "job_id" or "path") is asked for; a failure is ignored.
    QCoro::Task<void> refreshValidationRun(std::string runID);

private:
    // Reads the run list; unnamed runs keep the identities of the runs held, `alsoHeld` first.
    QCoro::Task<void> readValidationRuns(std::vector<records::RawObject> alsoHeld);
    QCoro::Task<bool> settleCameraPermission(std::string action);
    QCoro::Task<std::optional<records::ProbeResult>> probe(boost::json::object body);
    void storeScene(const records::Scene& scene);
    void flushRegionSaveWaiters(const std::string& sceneID, bool succeeded);
    QCoro::Task<void> deleteRegionOfUnreadScene(std::string sceneID, std::string regionID);
    // Re-reads the sources after a scene change of `sourceID`; replaces the list only when it differs.
    QCoro::Task<bool> reloadScenesAndSources(std::shared_ptr<connection::APIClient> client,
                                             std::string sourceID);

public:
    // ---- Transport (AppModelCommands.cpp) --------------------------------------------------

    std::optional<std::string> previewTargetID() const;
    bool isObserving() const;
    bool isReplayPaused() const;
    bool isFastReplay() const;
    std::optional<double> replayDuration() const;
    std::optional<double> replayPosition() const;
    std::optional<std::string> previewActionBlockReason() const;
    std::optional<std::string> observeBlockReason() const;
    std::optional<std::string> replayPauseBlockReason() const;
    std::optional<std::string> replaySeekBlockReason() const;
    std::optional<std::string> markEventBlockReason() const;
    std::optional<std::string> previewPauseBlockReason() const;

    void startPreview();
    void toggleObserving();
    void stopCapture();
    void togglePreviewPause();
    void pauseReplay();
    void resumeReplay();
    void seekReplay(double seconds);
    void markEvent();
    void ackWake();
    void activateSource(const std::string& sourceID, const std::string& replayMode, double startOffsetS);

    std::string durationText(const std::optional<records::Event>& event) const;
    std::optional<double> liveDuration(const records::Event& event) const;

    // ---- Event actions, analysis, export, engine settings and detection tuning ---------------
    // (AppModelEventActions.cpp, AppModelAnalysis.cpp, AppModelExport.cpp,
    // AppModelEngineSettings.cpp, AppModelTuning.cpp)

    // Reads the event's revision history into `reviewsByEvent`. Never fails.
    QCoro::Task<void> loadReviews(std::string eventID);
    // Leaves the review for the events section and ends its clip playback; what was cached for the
    // event stays.
    void closeReview();

    // ---- Review playback and replay (AppModelReplay.cpp) -------------------------------------
    // The clip player of the event under review, at most one; shut down before every replacement.
    platform::Observed<std::shared_ptr<player::ReviewPlayback>> playback;
    platform::Observed<bool> playbackLoading{false};
    // While the clip downloads before playing: whole seconds since its last bytes arrived, once that
    // is `TransferStallWatch::notice` or more; none while bytes flow or no download runs.
    platform::Observed<std::optional<std::int64_t>> playbackDownloadStalledFor;
    platform::Observed<std::optional<std::string>> playbackError;
    std::int64_t playbackFetchID = 0;
    std::shared_ptr<std::stop_source> playbackFetchTask;
    platform::Observed<std::map<std::string, records::ReplayMetadata>> replayByEvent;
    platform::Observed<std::set<std::string>> replayUnavailable;
    platform::Observed<std::set<std::string>> replayLoading;
    platform::Observed<std::map<std::string, std::string>> replayTrackChoice;
    std::map<std::string, std::string> replayFocusKey;
    std::map<std::string, std::optional<double>> replayFocusValue;
    // How players decode their clips; tests put a scripted decoder here.
    player::ReviewPlayback::DecoderFactory playbackDecoders = player::ReviewPlayback::ffmpegDecoders();
    // Gives the event under review its clip player: downloaded first when the connection carries a
    // token, else streamed from the engine. Returns at once.
    void preparePlayback(const std::string& eventID);
    // Fetches the event's replay metadata once per event and connection. Returns at once.
    void loadReplayMetadata(const std::string& eventID);
    // The clip-time map, the replay tracks in display order, the followed track (none without one)
    // and the clip time at which that track is shown first. Each is built once for the data it
    // comes from and shared until that data changes, so that a view may ask on every frame.
    std::shared_ptr<const player::ClipTimeline> timeline(const std::string& eventID) const;
    std::shared_ptr<const std::vector<player::TrackReplay>> replayTracks(const std::string& eventID) const;
    std::shared_ptr<const player::TrackReplay> replayTrack(const std::string& eventID) const;
    std::optional<double> replayFocus(const std::string& eventID);

    // Asks the engine to consult the public context of the event and puts the answer in the catalog.
    void queryContext(const std::string& eventID);
    // Records the verdict draft of the event (or the empty verdict when there is none).
    void submitReview(const std::string& eventID);
    void revertReview(const std::string& eventID, std::int64_t revision);
    // Protects or releases the event's clip.
    void setProtected(const std::string& eventID, bool protect);
    // Deletes the event; the paging offset moves back by the events removed, so no page skips one.
    void deleteEvent(const std::string& eventID);

    // Starts an analysis of the event and follows its job until it ends (a poll every second, at
    // most 600).
    void requestAnalysis(const std::string& eventID);
    // Asks the engine to cancel the event's stored job; nothing when no job is stored.
    void cancelAnalysis(const std::string& eventID);
    static constexpr int analysisPollLimit = 600;

    // Asks for a folder, then copies the event's clip and (unless read-only) its sidecar into it,
    // never over an existing file, and sums the outcome up in `exportResult`.
    void exportEvent(const std::string& eventID);
    static constexpr std::int64_t readOnlyExportCap = 268'435'456;
    static constexpr std::int64_t exportCap = 8'589'934'592;
    static constexpr std::string_view exportingText = "Exportando…";

    // Sends a settings tab's partial patch; the answer replaces `engineSettings`.
    void saveSettings(records::SettingsPatch patch);
    // Changes the language-model provider; a typed key is sent, never kept.
    void saveProvider(records::ProviderConfig config);
    void testProvider();
    // Reads the engine's storage report into `storageReport`. Never fails.
    QCoro::Task<void> loadStorage();
    // Reads the language-model provider again into `providerConfig` and `providerStatus` (nothing on
    // a read-only processor). A failed read leaves both as they were. Never fails.
    QCoro::Task<void> loadProviders();

    // The detection-tuning draft; replaced by a fresh one whenever the recording switch is reset.
    platform::Observed<DetectionTuningDraft> detectionTuning;
    // Raised by each detection-tuning request sent; a re-read begun before one is not applied.
    std::int64_t detectionTuningRevision = 0;
    // The engine's floor mode lets the ground detection floor be tuned.
    bool groundTuningAvailable() const;
    // The draft holds a change that an apply would send.
    bool hasApplicableDetectionChanges() const;
    // Drafts back to the standard values, while connected, writable and not pending.
    void restoreDetectionDefaults();
    // Re-reads the engine settings into the drafts. Never fails.
    QCoro::Task<void> refreshDetectionTuning();
    // Sends the changed detection values.
    void applyDetectionTuning();

private:
    // Why a setting change may not be sent now, if it may not.
    std::optional<std::string> settingBlockedReason() const;
    // Identifies the latest export that showed "Exportando…".
    std::uint64_t exportTicket_ = 0;
    QCoro::Task<void> exportBody(std::shared_ptr<connection::APIClient> client, records::Event event,
                                 std::string folder, std::int64_t cap, std::uint64_t ticket);

public:
private:
    // One health call through `client`. `current`: the client's generation is still the model's
    // (otherwise nothing may be applied). While current, a failure gives its text; an answer is
    // stored in `health` and noted (`noteHealthy`) before this returns.
    struct HealthCheck {
        bool current = false;
        std::optional<std::string> failure;
    };
    QCoro::Task<HealthCheck> checkHealth(std::shared_ptr<connection::APIClient> client);
    QCoro::Task<void> healthTick();
    void noteHealthy(const records::Health& answer);
    // The address problem of a remote profile in use whose origin no longer parses.
    std::optional<std::string> addressProblem() const;
    // Stops both streams and marks them disconnected, which their `stop()` does not report.
    void stopStreams();
    void withholdToken(const connection::ProcessorProfile& profile);
    void syncActiveSource();
    QCoro::Task<void> resyncSources(std::shared_ptr<connection::APIClient> client, std::string active);
    void switchEndpoint(std::function<void()> applyChoice);
    void performSwitch(const std::function<void()>& applyChoice);
    void clearCatalogState();
    // Ends the clip download under way; its late result is recognised by the advanced fetch id.
    void cancelPlaybackFetch();
    void replacePlayback(std::shared_ptr<player::ReviewPlayback> next);
    QCoro::Task<void> fetchClip(std::int64_t fetchID, std::shared_ptr<connection::APIClient> client,
                                std::string eventID, std::filesystem::path destination,
                                std::shared_ptr<std::stop_source> stop,
                                std::shared_ptr<std::atomic<std::int64_t>> received);
    // Ends the watch on the download's bytes and forgets its stall.
    void endPlaybackDownloadWatch();
    std::unique_ptr<player::TransferStallWatch> playbackDownloadWatch_;
    QCoro::Task<void> fetchReplay(std::shared_ptr<connection::APIClient> client, std::string eventID);
    QCoro::Task<void> loadReviewContext(std::shared_ptr<connection::APIClient> client, std::string eventID);
    void rebuildSession();
    void performReconnect();
    void connectSoon();
    void resetPreviewForActiveSourceChange();

    // Reads the engine's state again after a command; true when it was read for the current connection
    // and taken (the model then still lives).
    QCoro::Task<bool> refreshStateAfterCommand(std::shared_ptr<connection::APIClient> client);
    void postCommand(std::string key, std::string context, std::string path);
    bool activeSourceIsFile() const;
    static std::optional<std::string> pausedCaptureMarkReason(const std::optional<std::string>& captureState,
                                                              const std::optional<bool>& paused);
    QCoro::Task<void> activation(BusyClaim held, std::string sourceID, std::string replayMode,
                                 double startOffsetS);
    QCoro::Task<std::optional<std::string>> resolvedKind(std::string sourceID);
    void performActivation(BusyClaim held, const std::string& sourceID, const std::string& replayMode,
                           double startOffsetS);

    // The request builders' snapshot of the current client and preview preferences.
    void publishStreamSnapshot();
    // After every assignment of `connection` and `state`.
    void connectionOrStateAssigned();
    // Marks read the engine's warnings whose cause the engine's state shows gone.
    void settlePastWarnings();
    // Arms the next look at the streams' silence for when it could have lasted its limit.
    void armSilenceCheck(platform::Duration delay);
    void checkStreamSilence();
    QCoro::Task<void> probeSilentEngine();
    // Drops both stream connections and opens them again (those that run).
    void renewStreams();
    std::optional<platform::Timer> silenceTimer_;
    platform::MonotonicTime lastStreamActivityAt_{};
    // The last health request of the silence check has not ended yet.
    bool silenceProbeInFlight_ = false;
    // Hands the watch's verdict to the sleep guard and mirrors it in `keepingMacAwake` and
    // `sleepGuardRefused`.
    void syncSleepGuard();
    // The local launch.
    void setLaunchPhase(LaunchPhase phase, bool acceptsLateHealth = false);
    QCoro::Task<void> launchBundled(platform::WallTime began, TaskHandle::Token token);
    void beginLaunchTask(platform::WallTime began,
                         std::function<local_engine::EngineLauncher::LaunchOutcome()> launcher);
    QCoro::Task<void> runLaunch(std::function<local_engine::EngineLauncher::LaunchOutcome()> launcher,
                                platform::WallTime began, TaskHandle::Token token);
    void startLaunchTicker(platform::WallTime from);
    QCoro::Task<void> runLaunchTicker(platform::WallTime from, TaskHandle::Token token);
    QCoro::Task<void> handleLaunchOutcome(local_engine::EngineLauncher::LaunchOutcome outcome,
                                          platform::WallTime began, TaskHandle::Token token);
    QCoro::Task<void> awaitEngineHealth(std::optional<std::string> expected, platform::WallTime began,
                                        TaskHandle::Token token);
    void finishLaunch(const records::Health& answer, const std::optional<std::string>& expected);
    // A health answer of the current connection belongs to the engine the launch started.
    bool launchAnswerCounts() const;
    // Follows the link with the launched engine once it runs: `launchedEngineLost`.
    void followLaunchedEngine();
    // At start-up in the public edition: launches the shipped engine after a moment.
    void scheduleAutomaticLaunch();

    // The shutdown, once asked: re-checked against the generation the operator saw.
    void shutdownEngine(const local_engine::EngineShutdownAuthorization& authorization);
    bool shutdownStillAllowed(const connection::EndpointGeneration& generation) const;
    // The built-in local profile at the default local origin.
    static connection::ProcessorProfile builtInLocalProfile();

    // A new API client on the model's clock, remembered so that its calls end with the model.
    std::shared_ptr<connection::APIClient> issueClient(QUrl baseURL, std::optional<std::string> token,
                                                       connection::EndpointGeneration generation,
                                                       bool readOnly);
    // The clients the model made that may still be held by a waiting task.
    std::vector<std::weak_ptr<connection::APIClient>> issuedClients_;

    // The task that runs the launcher and waits for health; the endpoint generation it began under;
    // whether a failed launch may still end as running (a launcher failure, or a wait that timed out).
    TaskHandle launchTask_;
    std::optional<connection::EndpointGeneration> launchGeneration_;
    bool launchAcceptsLateHealth_ = false;
    std::optional<platform::Timer> automaticLaunch_;
    notices::ToastQueue toasts_;
    // The notice of each operation's last failure (by busy key), taken off the screen when the same
    // operation next succeeds.
    std::map<std::string, QUuid> failureToasts_;
    platform::Subscription apiWatch_;
    platform::Subscription prefsWatch_;
    platform::Subscription stateWatch_;
    platform::Subscription processorWatch_;
    // Whether the engine answered when last looked at, and the watches that look (`engineReturns`).
    bool engineWasAnswering_ = false;
    platform::Subscription connectionWatch_;
    platform::Subscription silenceWatch_;
    void noteEngineReach();
    // The clip of the event under review failed (its transfer or its player): it is fetched again.
    void retryFailedReviewClip();

    // What the replay queries built, per event, with what they were built from.
    struct ReplayCache {
        std::uint64_t replayVersion = 0;
        std::optional<records::ClipInfo> clip;
        std::shared_ptr<const player::ClipTimeline> timeline;
        std::uint64_t tracksVersion = 0;
        std::optional<std::string> primaryTrack;
        std::shared_ptr<const std::vector<player::TrackReplay>> tracks;
    };
    mutable std::map<std::string, ReplayCache> replayCache_;
    // Raised at every change of `replayByEvent` and `tracksByEvent`.
    std::uint64_t replayVersion_ = 1;
    std::uint64_t tracksVersion_ = 1;
    platform::Subscription replayWatch_;
    platform::Subscription tracksWatch_;
};

} // namespace orvane::app
