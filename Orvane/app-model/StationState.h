#pragma once
// The station: the sources and their scenes, camera discovery and the camera list, the camera
// permission, validation runs, the region views' scene and the camera wizard sheet; with the
// operations on sources, scenes, calibration, regions and validation.

#include "app-model/CameraPermission.h"
#include "app-model/CameraWizardDraft.h"
#include "app-model/ResultHandler.h"
#include "platform/Observed.h"
#include "platform/OptionalBox.h"
#include "records/CameraDiscovery.h"
#include "records/CameraList.h"
#include "records/Declarations.h"
#include "records/ProbeResult.h"
#include "records/RawObject.h"
#include "records/Scene.h"

#include <boost/json/object.hpp>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

namespace orvane::app {

// Its special members are defined where a source is complete, so that a file naming the station needs
// no more of a source than its name.
struct StationState {
    StationState();
    StationState(const StationState&) = delete;
    StationState& operator=(const StationState&) = delete;
    ~StationState();

    // The camera wizard sheet, asked for by the source lists' add and edit buttons: shown while
    // `showCameraWizard` is true, editing `cameraWizardSource` when that holds a source (boxed, as
    // an optional source would need the source's whole definition here).
    platform::Observed<bool> showCameraWizard{false};
    platform::Observed<platform::OptionalBox<records::Source>> cameraWizardSource;
    platform::Observed<std::optional<records::DiscoveryResult>> discovery;
    platform::Observed<bool> discovering{false};
    platform::Observed<std::optional<records::CameraList>> cameras;
    platform::Observed<bool> camerasLoading{false};
    platform::Observed<std::vector<records::Source>> sources;
    platform::Observed<std::map<std::string, std::vector<records::Scene>>> scenesBySource;
    platform::Observed<std::vector<records::RawObject>> validationRuns;
    platform::Observed<std::map<std::string, records::Scene>> scenesByID;
    // The region editor's scene.
    platform::Observed<std::optional<std::string>> regionsSceneID;
    // This application's camera permission as last settled; read only when the operator acts.
    platform::Observed<CameraPermission> cameraPermission{CameraPermission::notDetermined};
    // A scene is being read for the region views (one flag for all scenes).
    platform::Observed<bool> regionsLoading{false};
};

class StationOperations {
public:
    virtual std::optional<records::Source> source(const std::optional<std::string>& id) const = 0;
    virtual std::optional<records::Source> activeSource() const = 0;
    virtual std::optional<records::Scene> scene(const std::optional<std::string>& id) const = 0;
    // The scene's label when present and not empty.
    virtual std::optional<std::string> sceneLabel(const std::optional<std::string>& id) const = 0;
    virtual QCoro::Task<void> loadScenes(std::string sourceID) = 0;
    // Re-reads the source list; a failure changes nothing and says nothing.
    virtual QCoro::Task<void> reloadSources() = 0;
    // The wizard's new source: posts it, re-reads the list, selects it and says so. `onResult` gets
    // nothing on success or the failure's text; it is not called once the processor changed.
    virtual void addSource(const CameraWizardDraft& draft, ResultHandler onResult) = 0;
    // The wizard's edit of source `id`; refuses an incomplete change through `onResult` at once.
    virtual void updateSource(const std::string& id, const CameraWizardDraft& draft, bool connectionChanged,
                              ResultHandler onResult) = 0;
    // Sends fields of source `id` unchanged and puts the answer in place.
    virtual void patchSource(const std::string& id, boost::json::object fields) = 0;
    // A change of source `id` found already held by the engine, and so not sent: the failures its
    // earlier sends reported are mended (their toasts go and the bell no longer counts them).
    virtual void heldSourceChange(const std::string& id) = 0;
    virtual void deleteSource(const std::string& id) = 0;
    // Asks the engine to search its network for cameras; the answer or the failure lands in `discovery`.
    virtual void discoverCameras() = 0;
    // The cameras the engine can open; a failure becomes a list that says so.
    virtual QCoro::Task<void> loadCameras() = 0;
    // Has the engine open camera `deviceID` once, after the camera permission is settled; nothing
    // when the permission was refused or the processor changed.
    virtual QCoro::Task<std::optional<records::ProbeResult>>
    probeCamera(std::string deviceID, std::optional<records::CameraOptions> options) = 0;
    // Has the engine open an address or file once ({"url": ...} or {"path": ...}); nothing when the
    // processor changed, a failed result when the request failed.
    virtual QCoro::Task<std::optional<records::ProbeResult>> probeSource(boost::json::object body) = 0;
    // Reads scene `id` into both scene indexes; a failure is one error notice.
    virtual QCoro::Task<void> loadScene(std::string sceneID) = 0;
    // The one writer of a scene's regions. `then` runs after a success that counts; `onFailure` after
    // any other end of a save that started, and when the processor changed before it could start.
    // The scene's waiters run once with the same outcome.
    virtual void saveRegions(const std::string& sceneID, std::vector<records::SceneRegion> regions,
                             std::function<void()> then = {}, std::function<void()> onFailure = {}) = 0;
    virtual void setRegionEnabled(const std::string& sceneID, const std::string& regionID, bool enabled) = 0;
    // Saves the scene's regions without `regionID`; a scene not read yet is read first, so that no
    // other region of it is lost.
    virtual void deleteRegion(const std::string& sceneID, const std::string& regionID) = 0;
    // Asks the operator first ("Excluir “…”?", naming the region) and deletes the saved region only
    // on "Excluir", while the same engine is followed and the scene still holds it.
    virtual void confirmDeleteRegion(const std::string& sceneID, const std::string& regionID) = 0;
    virtual void newScene(const std::string& sourceID, const std::string& label) = 0;
    virtual void saveCalibration(const std::string& sourceID, boost::json::object values) = 0;
    virtual QCoro::Task<void> loadValidationRuns() = 0;
    virtual void startValidation(const std::string& path, bool fast, bool annotate) = 0;
    virtual QCoro::Task<void> refreshValidationRun(std::string runID) = 0;

    // ---- The writes screens make, each in place of setting a member
    // Opens the camera wizard sheet: for a new source without one, else editing `source`.
    virtual void openCameraWizard(std::optional<records::Source> source) = 0;
    virtual void closeCameraWizard() = 0;
    // The camera permission as the wizard settled it.
    virtual void noteCameraPermission(CameraPermission permission) = 0;

    // ---- What screens reach of the model's own workings
    // Reads and settles the camera permission.
    virtual std::shared_ptr<CameraAccess> cameraAccessor() const = 0;

protected:
    ~StationOperations() = default;
};

} // namespace orvane::app
