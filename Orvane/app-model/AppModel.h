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
// `link.connection` or `link.state`, changed or not, runs the model's change hook.
//
// The state is held in parts by subject (LinkState.h, CatalogState.h, …), each with the interface
// of its operations; a screen takes the `ModelView` of the parts it shows and never this
// header. The operations are spread over several files by subject: creation and stream wiring here, notices,
// live frames, navigation and queries, and applied settings each in their own AppModel*.cpp.

#include "app-model/AppModelTypes.h"
#include "app-model/AppliedSetting.h"
#include "app-model/BusyOperations.h"
#include "app-model/BusyState.h"
#include "app-model/CameraPermission.h"
#include "app-model/CameraWizardDraft.h"
#include "app-model/CatalogState.h"
#include "app-model/ClientPrefs.h"
#include "app-model/DetectionTuningDraft.h"
#include "app-model/EventList.h"
#include "app-model/EventListChanges.h"
#include "app-model/GuardedOperation.h"
#include "app-model/LaunchState.h"
#include "app-model/LinkState.h"
#include "app-model/LiveCrop.h"
#include "app-model/LocalCaptureWatch.h"
#include "app-model/MemoryState.h"
#include "app-model/ModelDialogs.h"
#include "app-model/ModelView.h"
#include "app-model/NavigationState.h"
#include "app-model/NoticesState.h"
#include "app-model/ObservedMembers.h"
#include "app-model/PictureState.h"
#include "app-model/RegionEditSession.h"
#include "app-model/RegionEditingState.h"
#include "app-model/ReviewState.h"
#include "app-model/SettingScope.h"
#include "app-model/SettingsState.h"
#include "app-model/StationState.h"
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
#include "records/Declarations.h"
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
#include "records/Track.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <deque>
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

// What the model's own machinery is built from. A base of its own, so that it exists before the state
// parts (a base is built before any member).
struct AppModelBasis {
    AppModelBasis(platform::Clock& clock, std::shared_ptr<connection::KeyValueStore> defaults)
        : clock_(clock)
        , defaults_(std::move(defaults)) {}

    platform::Clock& clock_;
    std::shared_ptr<connection::KeyValueStore> defaults_;
    // The context of the model's timers and the liveness check of its callbacks.
    QObject lifetime_;
    std::shared_ptr<StreamRequests> streamRequests_ = std::make_shared<StreamRequests>();
};

class AppModel final : private AppModelBasis,
                       public LinkOperations,
                       public LaunchOperations,
                       public NoticesOperations,
                       public NavigationOperations,
                       public CatalogOperations,
                       public StationOperations,
                       public PictureOperations,
                       public ReviewOperations,
                       public SettingsOperations,
                       public RegionEditingOperations,
                       public MemoryOperations,
                       public BusyOperations {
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
    using RegionEditEndOutcome = app::RegionEditEndOutcome;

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

    // The state by subject (`model.catalog.events`). Declared before every other member: built right
    // after the basis, they end after everything that watches them (the subscriptions, the toasts).
    LinkState link;
    LaunchState launch;
    NoticesState noticeBoard;
    NavigationState navigation;
    CatalogState catalog;
    StationState station;
    PictureState picture;
    ReviewState review;
    // Built from the preferences the basis's store holds.
    SettingsState settings;
    RegionEditingState regionEditor;
    MemoryState memory;
    BusyState busyKeys;

    // What a screen takes: the parts to read and the operations to call.
    ModelView view();

    // ---- Link and processor ------------------------------------------------------------------
    const std::unique_ptr<connection::ProcessorStore> store;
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
    // The elapsed-seconds task; not observed.
    TaskHandle launchTicker;

    void launchLocalEngine() override;
    bool canLaunchLocalEngine() const override;
    std::optional<std::string> launchBlockReason() const override;
    std::optional<std::string> launchMessage() const override;
    bool launchedEngineGone() const override;
    bool launchComing() const override;
    void chooseRepoRoot(bool thenLaunch) override;
    // Equal folders once standardized with their links resolved.
    static bool samePath(const std::string& a, const std::string& b);

    // ---- Engine shutdown (AppModelShutdown.cpp) ---------------------------------------------
    bool canShutdownEngine() const override;
    void confirmShutdownEngine() override;

    // ---- Sleep (AppModelSleep.cpp) -----------------------------------------------------------
    // Whether the engine on this computer answers and its capture state; written by the change hook
    // while the local engine is selected, else by the probe.
    LocalCaptureWatch localCaptureWatch;
    // Holds the idle inhibition while the watch says the local engine captures.
    local_engine::SleepGuard sleepGuard;
    // A probe of the local engine is under way.
    bool localSleepProbeInFlight = false;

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

    // ---- Navigation and selection ------------------------------------------------------------

    // ---- Engine catalog (per engine) ---------------------------------------------------------

    // ---- Applied settings --------------------------------------------------------------------

    // ---- Live picture and live crop ----------------------------------------------------------

    // ---- Review ------------------------------------------------------------------------------

    // ---- Busy keys ---------------------------------------------------------------------------

    // ---- Notices (AppModelNotices.cpp) -------------------------------------------------------
    void notify(const std::string& text, notices::NoticeLevel level = notices::NoticeLevel::info,
                const std::optional<std::string>& code = std::nullopt) override;
    QUuid report(const std::exception& error,
                 const std::optional<std::string>& context = std::nullopt) override;
    void tellOutcome(const std::string& text) override;
    void hideToast(const QUuid& id) override;
    void dismissNotice(const QUuid& id) override;
    void clearNotices() override;
    void markNoticesRead() override;
    void setSound(bool on) override;
    void setNotificationsEnabled(bool on) override;
    void setMenuBarEnabled(bool on) override;

    // ---- Live frames (AppModelLiveFrames.cpp) ------------------------------------------------
    // A frame of the live preview, on the main thread, with what the frames it replaced carried.
    void handleFrame(const connection::PreviewFrame& frame, const connection::PreviewCarry& carried = {});
    // Keeps, renews or drops the live crop of the live profile track with this frame.
    void updateLiveCrop(const connection::PreviewFrame& frame);
    void clearLiveCrop() override;
    std::optional<std::string> liveProfileTrackID() const override;
    bool liveCropMatchesSelection() const override;
    std::int64_t measuredTargetCount() const override;
    // Whether the engine still renews what it reports of the live sky.
    bool liveFiguresRenewed() const;
    std::optional<double> displayFpsProc() const override;
    std::optional<double> lastFrameAge() const override;
    std::optional<double> frozenPictureAge() const override;

    // ---- Silent streams (AppModelStreamSilence.cpp) ------------------------------------------
    // How long both streams may bring nothing while connected before the engine is asked, and how
    // long that one health request may take before the engine counts as not answering.
    static constexpr std::chrono::seconds streamSilenceLimit{5};
    static constexpr std::chrono::seconds silenceProbeTimeout{1};
    // A message or a frame arrived: the streams are alive.
    void noteStreamActivity();
    bool engineAnswers() const override;
    void rereadWhenEngineAnswers(const QObject* owner, std::function<void()> reread) override;
    // The engine answered: the re-reads waiting for it run on the next turn.
    void noteEngineAnswered();
    struct WaitingReread {
        QPointer<const QObject> owner;
        std::function<void()> reread;
    };
    std::vector<WaitingReread> rereadsWaiting_;
    // After a settings write that got no answer: the engine's settings are read again once it
    // answers, and a value it took after all is shown as its own, without the failure.
    void rereadSettingsWhenEngineAnswers();
    // Set from a settings write that got no answer until no failed value waits to be settled: every
    // readback of the engine's settings meanwhile settles what it shows taken (the read after the
    // write may reach the engine before the write itself does).
    bool settingsWriteUnanswered_ = false;
    // Settings tabs' saves that got no answer: the next read of the settings tells whether the engine
    // took them, and when it took them all their failure is settled.
    std::vector<records::SettingsPatch> unansweredSettingsSaves_;
    void settleUnansweredSettingWrites();
    // The error notice of a settings write that got no answer, with whether all it sent shows taken
    // now and whether some of it still waits to be found applied or not: the notice of a write the
    // engine took after all leaves the screen and the bell's count, as its failure line goes.
    struct UnansweredWriteNotice {
        QUuid notice;
        std::function<bool()> taken;
        std::function<bool()> waiting;
    };
    std::vector<UnansweredWriteNotice> unansweredWriteNotices_;
    void noteUnansweredWrite(const QUuid& notice, std::function<bool()> taken, std::function<bool()> waiting);
    // Whether a write that got no answer may have been applied all the same (a transport failure:
    // time-out, broken connection), so that what it touched must be read again.
    static bool mayHaveBeenApplied(const std::exception& error);

    // ---- Navigation and queries (AppModelNavigation.cpp) -------------------------------------
    void select(Section newSection) override;
    void select(const Selection& newSelection) override;
    void setInspectorExpanded(const std::string& group, bool expanded) override;
    void requestSettingsWindow() override;

    std::optional<records::Event> event(const std::optional<std::string>& id) const override;
    std::optional<records::Event> eventForTrack(const std::string& trackID) const override;
    std::optional<records::Track> track(const std::optional<std::string>& id) const override;
    std::optional<records::Source> source(const std::optional<std::string>& id) const override;
    std::optional<records::Source> activeSource() const override;
    std::optional<records::Scene> scene(const std::optional<std::string>& id) const override;
    std::optional<std::string> sceneLabel(const std::optional<std::string>& id) const override;
    std::optional<std::string> currentSceneID() const override;
    std::vector<records::Event> recentEvents(std::size_t limit) const override;
    std::int64_t eventsWithoutSourceCount() const override;
    bool isReadOnly() const override;
    bool engineIsLocal() const override;
    connection::ProcessorProfile selectedProfile() const override;

    // ---- Engine writes ------------------------------------------------------------------------
    bool run(const std::string& key, const std::optional<std::string>& context, bool requiresWrite,
             GuardedOperation::Body body, GuardedOperation::Unrun whenNotRun = {}) override;
    bool run(BusyClaim claim, const std::optional<std::string>& context, bool requiresWrite,
             GuardedOperation::Body body, GuardedOperation::Unrun whenNotRun = {}) override;
    std::optional<BusyClaim> claim(std::string key) override;
    // What the guarded runner works on: this model's busy keys, client, generation and notices.
    GuardedOperation::Host guardedHost();

    // ---- Applied settings (AppModelSettings.cpp) ---------------------------------------------
    // The scope a request sent now goes under: the current endpoint generation and active source.
    SettingScope currentScope() const;
    // Feeds the engine's current values into the applied settings.
    void syncAppliedSettings();
    void editRecordingEnabled(bool enabled) override;
    void applyRecordingEnabled() override;
    // Ends every applied-setting request whose scope is no longer the current one: its answer can
    // never count, so the setting goes back to the engine's values and can be sent again.
    void endStaleSettingFlights();

    // ---- Narrator and clip notifications (AppModelNotifications.cpp) -------------------------
    bool narratorIsVoice() const override;
    // Stops the narrator at once when it is speaking and the settings no longer ask for voice; after
    // the engine's settings are read or saved.
    void stopNarratorUnlessVoice();
    // The clip of event `id` was saved: posts its desktop notification with a keyframe, when
    // notifications are wanted and allowed. Returns at once.
    void announceSavedClip(const std::string& id);
    void revealEvent(const std::string& id) override;
    void openReview(const std::string& id) override;

    // ---- Event stream (AppModelStreamHandling.cpp) ----------------------------------------------
    // One message of the event stream as its text, read and applied here.
    void handleSSE(const QString& event, const QByteArray& data);
    // One message of the event stream, already read into its record.
    void applyStreamRecord(records::StreamRecord&& record);
    // A "clip" message: the event's clip in place, and the announcement of a saved one.
    void applyClip(const records::ClipEnvelope& envelope);
    // Puts the event into `events`: in place of the loaded one with its id, else first (and counted).
    void upsert(const records::Event& incoming);
    QCoro::Task<void> reloadEvent(std::string id) override;

private:
    // Events deleted here while this engine is reached, the latest last. The stream may still tell
    // one of them after the deletion was answered (a message the engine sent before it, on the
    // stream's own connection): it stays gone. Bounded; emptied with the catalogue.
    static constexpr std::size_t deletedHereBound = 256;
    std::deque<std::string> deletedHere_;

public:
    // ---- Engine link (AppModelConnection.cpp, AppModelRefresh.cpp, AppModelSwitching.cpp) -----
    static constexpr std::string_view processorEndpointMissingText =
        "Este motor não expõe /api/v1/processor: identidade e capacidades não foram informadas.";
    static constexpr std::string_view catalogFailureText = "O catálogo de eventos não pôde ser lido.";
    // The reason shown for a remote profile whose address is refused without a more precise one.
    static constexpr std::string_view invalidAddressText = "Endereço do processador inválido.";

    void start() override;
    // The connect sequence: health, identity, full refresh, linked servers, streams. Never fails.
    QCoro::Task<void> connect();
    // Checks the answering engine's identity against the profile in use.
    QCoro::Task<void> loadProcessor(std::shared_ptr<connection::APIClient> client);
    // State, sources and the first events page, then settings and provider. Never fails.
    QCoro::Task<void> refreshAll();
    QCoro::Task<void> refreshLinkedProcessors() override;
    void observeLinkedProcessor(const records::LinkedProcessor& link) override;
    QCoro::Task<void> loadScenes(std::string sourceID) override;
    void selectProfile(const std::string& id) override;
    void refreshProfiles() override;
    void refreshSession() override;
    void reconnect() override;
    bool isCurrent(const connection::APIClient& client) const override;
    // What an await of the model's holds on: the model lives and `client`'s generation is current.
    platform::Guard whileCurrent(std::shared_ptr<connection::APIClient> client) const;
    bool tokenWithheld() const override;

    std::map<std::string, std::vector<std::function<void()>>> regionSaveSuccessWaiters;
    std::map<std::string, std::vector<std::function<void()>>> regionSaveFailureWaiters;

    // ---- Region editing (AppModelRegionEditing.cpp, AppModelRegionDrawing.cpp) ---------------
    // The scene's regions exactly as the engine gave them when the session was built.
    std::vector<records::SceneRegion> regionEditEngineRegions;
    bool regionEditClosePending = false;
    std::function<void()> pendingRegionEditOnClosed;
    std::function<void()> pendingRegionEditOnSaveFailed;
    RegionPointerMachine regionPointerMachine;
    // Raised whenever an edit opens or ends, so that code that waited can tell it is another edit.
    std::uint64_t regionEditTurn = 0;
    // The scene the engine showed when the open editor's scene was last found not shown: the question
    // is asked once per such change, on a turn of its own.
    std::optional<std::optional<std::string>> regionSceneLeftFor;
    bool regionSceneQuestionQueued = false;

    bool canEditRegions() const override;
    std::optional<std::string> regionEditBlockReason(std::string_view noSceneReason) const override;
    bool hasUnresolvedRegionEditState() const override;
    bool hasUnsavedRegionEdits() const override;
    bool hasUnsavedRegionDraft() const override;
    bool regionSaveInFlight() const override;
    bool regionEditSceneShown() const override;
    void beginRegionEdit() override;
    RegionEditEndOutcome endRegionEdit(std::function<void()> onClosed = {},
                                       std::function<void()> onSaveFailed = {}) override;
    void forceEndRegionEdit() override;
    RegionEditEndOutcome saveThenCloseRegionEdit(std::function<void()> onClosed,
                                                 std::function<void()> onSaveFailed) override;
    // The list a save of the session sends: untouched regions as the engine gave them, edited ones
    // rebuilt from their polygons.
    std::vector<records::SceneRegion> regionsForSession() const;

    void beginDrawingNewRegion() override;
    void cancelDrawingNewRegion() override;
    void addRegionVertex(QPointF point) override;
    void closeRegionDraft(std::optional<QPointF> near, double tolerance) override;
    void undoRegionVertex() override;
    void cancelRegionDraft() override;
    bool canSaveRegionDraft() const override;
    void saveRegionDraft() override;
    void regionPointerDown(QPointF point, int clickCount, const ViewScale& scale) override;
    void regionPointerDragged(QPointF point, const ViewScale& scale) override;
    void regionPointerReleased() override;
    void regionDeleteKeyPressed() override;
    void regionEscapePressed() override;
    void undoRegionEdit() override;
    bool canSaveRegionEdits() const override;
    void saveRegionEdits() override;
    void setRegionEnabledInSession(const std::string& regionID, bool enabled) override;
    void removeRegionInSession(const std::string& regionID) override;
    void renameSelectedRegion(const std::string& label) override;
    void selectRegionInSession(const std::optional<std::string>& regionID) override;
    bool nudgeSelectedRegion(QPointF offset) override;
    void stepRegionPoint(bool forward) override;
    QPointF moveRegionKeyPoint(QPointF offset) override;
    bool addRegionVertexAtKeyPoint() override;

private:
    enum class RegionEditExitChoice { save, discard, keepEditing };
    void rebuildRegionEditSession(const std::string& sceneID);
    // The drawn shape as the region a save sends, named as "Salvar área" names it; nothing with fewer
    // than 3 points. `before` is the number of regions it joins. Throws when no id can be made.
    std::optional<records::SceneRegion> regionFromDraft(std::size_t before) const;
    // Told at every change of the engine state: an open editor whose scene is no longer the shown
    // one asks, on the next turn, whether to save or discard.
    void noteRegionSceneShown();
    void askAboutRegionSceneLeft();
    RegionEditExitChoice confirmDiscardPendingRegionEdits();
    void resolveRegionEditClose(bool succeeded);
    // Applies `change` to a copy of the session and stores it back; nothing without a session.
    void changeRegionSession(const std::function<void(RegionEditSession&)>& change);

public:
    // ---- Sources, cameras, scenes, memory, paging and validation -------------------------------
    // (AppModelSources.cpp, AppModelCameras.cpp, AppModelScenes.cpp, AppModelMemory.cpp,
    // AppModelPaging.cpp, AppModelCalibration.cpp.) Writers run through `run` or its callback
    // variant; every answer counts only while the generation it was asked under is current.
    using ResultHandler = GuardedOperation::ResultHandler;

    // Reads and settles the camera permission; the device nodes of this computer unless replaced.
    std::shared_ptr<CameraAccess> cameraAccess = std::make_shared<SystemCameraAccess>();

    QCoro::Task<void> reloadSources() override;
    void addSource(const CameraWizardDraft& draft, ResultHandler onResult) override;
    void updateSource(const std::string& id, const CameraWizardDraft& draft, bool connectionChanged,
                      ResultHandler onResult) override;
    void patchSource(const std::string& id, boost::json::object fields) override;
    void heldSourceChange(const std::string& id) override;
    void deleteSource(const std::string& id) override;
    void discoverCameras() override;

    QCoro::Task<void> loadCameras() override;
    QCoro::Task<std::optional<records::ProbeResult>>
    probeCamera(std::string deviceID, std::optional<records::CameraOptions> options) override;
    QCoro::Task<std::optional<records::ProbeResult>> probeSource(boost::json::object body) override;

    QCoro::Task<void> loadScene(std::string sceneID) override;
    void saveRegions(const std::string& sceneID, std::vector<records::SceneRegion> regions,
                     std::function<void()> then = {}, std::function<void()> onFailure = {}) override;
    void setRegionEnabled(const std::string& sceneID, const std::string& regionID, bool enabled) override;
    void deleteRegion(const std::string& sceneID, const std::string& regionID) override;
    void confirmDeleteRegion(const std::string& sceneID, const std::string& regionID) override;

    QCoro::Task<void> loadMemory(std::optional<TaskHandle::Token> token = std::nullopt) override;
    void patchPattern(const std::string& patternID, boost::json::object fields) override;
    void forgetPattern(const std::string& patternID) override;
    void createPattern(const std::string& sceneID, const std::string& kind, const std::string& label,
                       boost::json::object params, ResultHandler onResult = {}) override;

    QCoro::Task<void> reloadEvents(std::int64_t limit) override;
    QCoro::Task<void> loadMoreEvents() override;

    void newScene(const std::string& sourceID, const std::string& label) override;
    void saveCalibration(const std::string& sourceID, boost::json::object values) override;
    QCoro::Task<void> loadValidationRuns() override;
    void startValidation(const std::string& path, bool fast, bool annotate) override;
    // Re-reads run `runID` of `validationRuns` and puts it in place. Only a run the engine named
    // ("id", "run_id", "job_id" or "path") is asked for; a failure is ignored.
    QCoro::Task<void> refreshValidationRun(std::string runID) override;

private:
    // Reads the run list; unnamed runs keep the identities of the runs held, `alsoHeld` first.
    QCoro::Task<void> readValidationRuns(std::vector<records::RawObject> alsoHeld);
    QCoro::Task<bool> settleCameraPermission(std::string action);
    QCoro::Task<std::optional<records::ProbeResult>> probe(boost::json::object body);
    void storeScene(const records::Scene& scene);
    void flushRegionSaveWaiters(const std::string& sceneID, bool succeeded);
    QCoro::Task<void> deleteRegionOfUnreadScene(std::string sceneID, std::string regionID);
    // A save of the scene's regions that got no answer: at the engine's next answer the scene is read
    // again, so that its rows show what the engine holds; when that is what was sent, the save's
    // failure notice goes (and an editor still on those edits counts them saved).
    void rereadRegionsWhenEngineAnswers(const std::string& sceneID, std::vector<records::SceneRegion> sent);
    QCoro::Task<void> rereadUnansweredRegions(std::string sceneID, std::vector<records::SceneRegion> sent);
    // Re-reads the sources after a scene change of `sourceID`; replaces the list only when it differs.
    QCoro::Task<bool> reloadScenesAndSources(std::shared_ptr<connection::APIClient> client,
                                             std::string sourceID);

public:
    // ---- Transport (AppModelCommands.cpp) --------------------------------------------------

    std::optional<std::string> previewTargetID() const override;
    bool isObserving() const override;
    bool isReplayPaused() const override;
    bool isFastReplay() const override;
    std::optional<double> replayDuration() const override;
    std::optional<double> replayPosition() const override;
    std::optional<std::string> previewActionBlockReason() const override;
    std::optional<std::string> observeBlockReason() const override;
    std::optional<std::string> replayPauseBlockReason() const override;
    std::optional<std::string> replaySeekBlockReason() const override;
    std::optional<std::string> markEventBlockReason() const override;
    std::optional<std::string> previewPauseBlockReason() const override;

    void startPreview() override;
    void toggleObserving() override;
    void stopCapture() override;
    void togglePreviewPause() override;
    void pauseReplay() override;
    void resumeReplay() override;
    void seekReplay(double seconds) override;
    void markEvent() override;
    void ackWake() override;
    void activateSource(const std::string& sourceID, const std::string& replayMode,
                        double startOffsetS) override;

    std::string durationText(const std::optional<records::Event>& event) const override;
    std::string durationText(const records::Event& event) const override;
    std::optional<double> liveDuration(const records::Event& event) const override;

    // ---- Event actions, analysis, export, engine settings and detection tuning ---------------
    // (AppModelEventActions.cpp, AppModelAnalysis.cpp, AppModelExport.cpp,
    // AppModelEngineSettings.cpp, AppModelTuning.cpp)

    QCoro::Task<void> loadReviews(std::string eventID) override;
    void closeReview() override;

    // ---- Review playback and replay (AppModelReplay.cpp) -------------------------------------
    std::int64_t playbackFetchID = 0;
    std::shared_ptr<std::stop_source> playbackFetchTask;
    std::map<std::string, std::string> replayFocusKey;
    std::map<std::string, std::optional<double>> replayFocusValue;
    // How players decode their clips; tests put a scripted decoder here.
    player::ReviewPlayback::DecoderFactory playbackDecoders = player::ReviewPlayback::ffmpegDecoders();
    void preparePlayback(const std::string& eventID) override;
    void loadReplayMetadata(const std::string& eventID) override;
    std::shared_ptr<const player::ClipTimeline> timeline(const std::string& eventID) const override;
    std::shared_ptr<const std::vector<player::TrackReplay>>
    replayTracks(const std::string& eventID) const override;
    std::shared_ptr<const player::TrackReplay> replayTrack(const std::string& eventID) const override;
    std::optional<double> replayFocus(const std::string& eventID) override;

    void queryContext(const std::string& eventID) override;
    void submitReview(const std::string& eventID) override;
    void revertReview(const std::string& eventID, std::int64_t revision) override;
    void setProtected(const std::string& eventID, bool protect) override;
    void deleteEvent(const std::string& eventID) override;

    void requestAnalysis(const std::string& eventID) override;
    void cancelAnalysis(const std::string& eventID) override;
    static constexpr int analysisPollLimit = 600;

    void exportEvent(const std::string& eventID) override;
    static constexpr std::int64_t readOnlyExportCap = 268'435'456;
    static constexpr std::int64_t exportCap = 8'589'934'592;

    void saveSettings(records::SettingsPatch patch) override;
    void saveProvider(records::ProviderConfig config) override;
    void testProvider() override;
    QCoro::Task<void> loadStorage() override;
    QCoro::Task<void> loadProviders() override;

    // Raised by each detection-tuning request sent; a re-read begun before one is not applied.
    std::int64_t detectionTuningRevision = 0;
    bool groundTuningAvailable() const override;
    bool hasApplicableDetectionChanges() const override;
    void restoreDetectionDefaults() override;
    QCoro::Task<void> refreshDetectionTuning() override;
    void applyDetectionTuning() override;

private:
    // Why a setting change may not be sent now, if it may not.
    std::optional<std::string> settingBlockedReason() const;
    // Identifies the latest export that showed "Exportando…".
    std::uint64_t exportTicket_ = 0;
    QCoro::Task<void> exportBody(std::shared_ptr<connection::APIClient> client, records::Event event,
                                 std::string folder, std::int64_t cap, std::uint64_t ticket);

    // ---- Writes the screens ask for (each beside the part's other operations) ------------------
    connection::EndpointGeneration currentGeneration() const override;
    std::shared_ptr<ModelDialogs> modelDialogs() const override;
    connection::ProcessorStore& processorStore() override;
    connection::PreviewStream& previewStream() override;
    notices::NarratorSpeaker& narrator() override;
    notices::EventNotifier& clipNotifier() override;
    void bringMainWindowForward() override;
    std::shared_ptr<CameraAccess> cameraAccessor() const override;
    void setShowNoticeCenter(bool open) override;
    void setShowInspector(bool shown) override;
    void setSettingsTab(SettingsTab tab) override;
    void requestProfileEditor(std::optional<std::string> profileID) override;
    void setSelection(Selection chosen) override;
    void setInspectorPinnedToRecent(bool pinned) override;
    void setEventsSourceFilter(std::optional<std::string> sourceID) override;
    void selectSource(std::optional<std::string> sourceID) override;
    void selectRun(std::optional<std::string> runID) override;
    void selectPattern(std::optional<std::string> patternID) override;
    void setStationTab(StationTab tab) override;
    void setMemoryTab(MemoryTab tab) override;
    void setMemorySearch(std::string text) override;
    void setMemorySceneID(std::optional<std::string> sceneID) override;
    void storeEventTracks(const std::string& eventID, std::vector<records::Track> tracks) override;
    void openCameraWizard(std::optional<records::Source> source) override;
    void closeCameraWizard() override;
    void noteCameraPermission(CameraPermission permission) override;
    void editReviewDraft(const std::string& eventID, ReviewDraft draft) override;
    void setUseLLMForAnalysis(bool on) override;
    void chooseReplayTrack(const std::string& eventID, const std::string& trackID) override;
    void editPrefs(const std::function<void(ClientPrefs&)>& change) override;
    void savePrefs() override;
    void editDetectionTuning(const std::function<void(DetectionTuningDraft&)>& change) override;
    void setRegionHover(std::optional<QPointF> point) override;
    void setRegionKind(std::string kind) override;
    void setRegionLabel(std::string label) override;

private:
    // One health call through `client`, answered as it stands for the client's generation (stale once
    // that is no longer the model's: nothing may then be applied). An answer is stored in `health`
    // and noted (`noteHealthy`), and a refused token in the processor's status, before this returns.
    QCoro::Task<platform::Guarded<records::Health>>
    checkHealth(std::shared_ptr<connection::APIClient> client);
    // What tells the engine that answered the last connect from another one started at the same
    // address since: its instance and its data folder, as its health answer gave them (either may
    // be missing).
    struct EngineInstance {
        std::optional<std::string> instanceID;
        std::optional<std::string> dataDir;
    };
    std::optional<EngineInstance> connectedInstance_;
    // The health answer comes from another run of an engine than the one the last connect found.
    bool answersAnotherInstance(const records::Health& answer) const;
    // The event stream's next connection is the one a connect opened; any later one is the stream
    // coming back by itself after a drop, maybe to another engine.
    bool streamOpenedByConnect_ = false;
    void noteEventStreamConnected(bool connected);
    QCoro::Task<void> healthTick();
    void noteHealthy(const records::Health& answer);
    // The address problem of a remote profile in use whose origin no longer parses.
    std::optional<std::string> addressProblem() const;
    // Stops both streams and marks them disconnected, which their `stop()` does not report.
    void stopStreams();
    void withholdToken(const connection::ProcessorProfile& profile);
    void syncActiveSource();
    QCoro::Task<void> resyncSources(std::shared_ptr<connection::APIClient> client, std::string active);
    // The connection is the selected profile's, at its address, and the processor that answered
    // on it is the one the profile names.
    bool followsConfirmedProcessor() const;
    void switchEndpoint(std::function<void()> applyChoice);
    void performSwitch(const std::function<void()>& applyChoice);
    void clearCatalogState();
    // Drops what was read of the engine (catalogue, sources, scenes, review, live picture), not the
    // link itself: clearing the catalogue state does this, and so does a connect that finds another
    // engine answering where the previous one was.
    void clearEngineData();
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
    std::map<std::string, std::vector<QUuid>> failureToasts_;
    // Tells `error` and keeps its notice under `key`, for `settleFailures(key)` to take away.
    void reportUnder(const std::string& key, const std::exception& error,
                     const std::optional<std::string>& context);
    // Takes the notices of the operation's failures off the screen and out of the bell's count.
    void settleFailures(const std::string& key);
    // Posts the information notice of an outcome of the operator's own request; when the notice
    // rules give it no toast (a routine repeat) and none of it is shown, it is still told as a
    // quiet outcome.
    void notifyOutcome(const std::string& text);

    platform::Subscription apiWatch_;
    platform::Subscription prefsWatch_;
    // The last write of the client preferences failed (its notice was posted).
    bool prefsUnsaved_ = false;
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
