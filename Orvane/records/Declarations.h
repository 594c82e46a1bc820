#pragma once
// Declarations of the records the engine's API answers with or is sent, for a header that only names
// them (in a function's declaration, behind a pointer or a reference). A file that builds, reads or
// copies one includes the record's own header.

namespace orvane::records {

struct AnalysisJob;
struct CalibrationReviewResult;
struct CameraList;
struct CameraOptions;
struct DiscoveryResult;
struct EngineSettings;
struct EngineState;
struct Event;
struct EventsPage;
struct Health;
struct LinkedProcessor;
struct Pattern;
struct ProbeResult;
struct ProcessorIdentity;
struct ProviderConfig;
struct ProvidersResponse;
class RawObject;
struct ReplayMetadata;
struct ReviewRevision;
struct Scene;
struct SceneContext;
struct SceneRegion;
struct SceneReviewItem;
struct ServerShare;
struct ServerShares;
struct SettingsPatch;
struct Source;
struct SourceOptions;
struct TimeCalibration;
struct TimeCalibrationResponse;
struct Track;

} // namespace orvane::records
