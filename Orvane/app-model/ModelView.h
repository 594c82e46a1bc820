#pragma once
// What a screen is given of the application model: the state parts it reads, read-only, and the
// operations it calls, one interface per subject. The rule: a screen takes this view (or only the
// parts it needs), includes the part headers it reads (app-model/CatalogState.h and the like) and
// never app-model/AppModel.h; it changes the model only through the operations, never by writing a
// member. This header names the parts without including them, so that taking a view costs nothing.

namespace orvane::app {

struct LinkState;
struct LaunchState;
struct NoticesState;
struct NavigationState;
struct CatalogState;
struct StationState;
struct PictureState;
struct ReviewState;
struct SettingsState;
struct RegionEditingState;
struct MemoryState;
struct BusyState;
class LinkOperations;
class LaunchOperations;
class NoticesOperations;
class NavigationOperations;
class CatalogOperations;
class StationOperations;
class PictureOperations;
class ReviewOperations;
class SettingsOperations;
class RegionEditingOperations;
class MemoryOperations;
class BusyOperations;

// Built by `AppModel::view()`; it refers to the model, which outlives every screen.
struct ModelView {
    // The link with the engine, its processor, health and state.
    const LinkState& link;
    LinkOperations& linkOps;
    // The local engine's launch and the sleep guard.
    const LaunchState& launch;
    LaunchOperations& launchOps;
    // Notices and toasts.
    const NoticesState& noticeBoard;
    NoticesOperations& noticesOps;
    // Sections, tabs, selection and the selected ids.
    const NavigationState& navigation;
    NavigationOperations& navigationOps;
    // The event catalogue.
    const CatalogState& catalog;
    CatalogOperations& catalogOps;
    // Sources, scenes, cameras, calibration and validation.
    const StationState& station;
    StationOperations& stationOps;
    // The live picture and the transport.
    const PictureState& picture;
    PictureOperations& pictureOps;
    // The review of an event and its clip player.
    const ReviewState& review;
    ReviewOperations& reviewOps;
    // Preferences, engine settings and detection tuning.
    const SettingsState& settings;
    SettingsOperations& settingsOps;
    // The region editor over the live picture.
    const RegionEditingState& regionEditor;
    RegionEditingOperations& regionEditorOps;
    // The memory screen's scene: rules, reviews, context.
    const MemoryState& memory;
    MemoryOperations& memoryOps;
    // The operations under way, and the guarded runner.
    const BusyState& busyKeys;
    BusyOperations& busyOps;
};

} // namespace orvane::app
