// Each record's equality and hash, defined once here from the rules of "records/Record.h"; every
// other file sees only their declarations ("records/Equality.h"). A record that is compared or
// hashed is listed here; wrappers are not comparable and are not.

#include "records/AnalysisJob.h"
#include "records/AnalysisRef.h"
#include "records/AnalysisStatus.h"
#include "records/Calibration.h"
#include "records/CalibrationReview.h"
#include "records/CameraDiscovery.h"
#include "records/CameraList.h"
#include "records/CaptureStatus.h"
#include "records/ClipInfo.h"
#include "records/ContinuousPage.h"
#include "records/DetectionStatus.h"
#include "records/EngineSettings.h"
#include "records/EngineState.h"
#include "records/Event.h"
#include "records/EventContext.h"
#include "records/Health.h"
#include "records/Hypothesis.h"
#include "records/Keyframe.h"
#include "records/MemoryStatus.h"
#include "records/OverlayPayload.h"
#include "records/OverlayStars.h"
#include "records/Pattern.h"
#include "records/PatternMatch.h"
#include "records/ProbeResult.h"
#include "records/ProcessorIdentity.h"
#include "records/Provider.h"
#include "records/ProviderStatus.h"
#include "records/PublicContextStatus.h"
#include "records/Qualification.h"
#include "records/Record.h"
#include "records/RecordingStatus.h"
#include "records/ReplayMetadata.h"
#include "records/ReviewRevision.h"
#include "records/Scene.h"
#include "records/SceneContext.h"
#include "records/SceneRegion.h"
#include "records/SceneReviewItem.h"
#include "records/Site.h"
#include "records/Source.h"
#include "records/SourceDevice.h"
#include "records/StorageStatus.h"
#include "records/StreamMessages.h"
#include "records/TimeCalibrationState.h"
#include "records/TimeRef.h"
#include "records/Track.h"
#include "records/TrackFeatures.h"

namespace orvane::records {

// Explicit instantiation definitions: each use makes the compiler emit the bodies of `operator==`
// and `hashRecord` for `T` in this file's object code, so a file that sees only the declarations
// has something to link against. Leaving out a record that another file compares therefore shows
// up when linking, not when compiling that file. `T` must be a complete type here, which is why
// the record headers are included above, and the macro must be used inside this namespace, since
// an explicit instantiation has to stand in a namespace that encloses its template. The expansion
// ends with its own semicolon, so the uses below carry none.
#define ORVANE_RECORD_COMPARISON(T)                                                                          \
    template bool operator==(const T&, const T&);                                                            \
    template std::size_t hashRecord(const T&);

// One line per type, and a type must not appear twice, because a program may hold only one
// explicit instantiation definition of the same specialization. The order is free: if one record's
// comparison already needed that of another, the later line for that other is still valid. A
// nested record such as `ProbeResult::Geometry` needs its own line beside its outer one. Wrappers
// stay out: `ContinuousPage` declares `Wrapper` and is absent, while the `ContinuousSegment` and
// `ContinuousStatus` it holds are both listed. A new record needs its header included above and a
// line here.
ORVANE_RECORD_COMPARISON(SimilarReviewed)
ORVANE_RECORD_COMPARISON(DeterministicResult)
ORVANE_RECORD_COMPARISON(LLMResult)
ORVANE_RECORD_COMPARISON(AnalysisResult)
ORVANE_RECORD_COMPARISON(AnalysisJob)
ORVANE_RECORD_COMPARISON(AnalysisRef)
ORVANE_RECORD_COMPARISON(AnalysisStatus)
ORVANE_RECORD_COMPARISON(StarReview)
ORVANE_RECORD_COMPARISON(Calibration)
ORVANE_RECORD_COMPARISON(StarResidual)
ORVANE_RECORD_COMPARISON(CalibrationReviewResult)
ORVANE_RECORD_COMPARISON(DiscoveryCandidate)
ORVANE_RECORD_COMPARISON(DiscoveryResult)
ORVANE_RECORD_COMPARISON(CameraDevice)
ORVANE_RECORD_COMPARISON(CameraList)
ORVANE_RECORD_COMPARISON(CaptureStatus)
ORVANE_RECORD_COMPARISON(ClipInfo)
ORVANE_RECORD_COMPARISON(ContinuousSegment)
ORVANE_RECORD_COMPARISON(ContinuousStatus)
ORVANE_RECORD_COMPARISON(DetectionStatus)
ORVANE_RECORD_COMPARISON(StorageSettings)
ORVANE_RECORD_COMPARISON(ClipPolicySettings)
ORVANE_RECORD_COMPARISON(ContinuousSettings)
ORVANE_RECORD_COMPARISON(RecordingSettings)
ORVANE_RECORD_COMPARISON(DetectionSettings)
ORVANE_RECORD_COMPARISON(PublicContextSettings)
ORVANE_RECORD_COMPARISON(AlertSettings)
ORVANE_RECORD_COMPARISON(ServerEffective)
ORVANE_RECORD_COMPARISON(ServerSettings)
ORVANE_RECORD_COMPARISON(EngineSettings)
ORVANE_RECORD_COMPARISON(WakeNotice)
ORVANE_RECORD_COMPARISON(EngineState)
ORVANE_RECORD_COMPARISON(Event)
ORVANE_RECORD_COMPARISON(EventContext)
ORVANE_RECORD_COMPARISON(EngineBuildInfo)
ORVANE_RECORD_COMPARISON(Hypothesis)
ORVANE_RECORD_COMPARISON(Keyframe)
ORVANE_RECORD_COMPARISON(MemoryStatus)
ORVANE_RECORD_COMPARISON(OverlayTrack)
ORVANE_RECORD_COMPARISON(OverlayRegion)
ORVANE_RECORD_COMPARISON(OverlayPayload)
ORVANE_RECORD_COMPARISON(OverlayStar)
ORVANE_RECORD_COMPARISON(OverlayStars)
ORVANE_RECORD_COMPARISON(Pattern)
ORVANE_RECORD_COMPARISON(PatternMatch)
ORVANE_RECORD_COMPARISON(ProbeResult::Geometry)
ORVANE_RECORD_COMPARISON(ProbeResult)
ORVANE_RECORD_COMPARISON(ProcessorCapabilities)
ORVANE_RECORD_COMPARISON(ProcessorAccess)
ORVANE_RECORD_COMPARISON(ProcessorIdentity)
ORVANE_RECORD_COMPARISON(ProviderConfig)
ORVANE_RECORD_COMPARISON(ProviderCapabilities)
ORVANE_RECORD_COMPARISON(ProviderStatus)
ORVANE_RECORD_COMPARISON(AutoContextQueueStatus)
ORVANE_RECORD_COMPARISON(PublicContextStatus)
ORVANE_RECORD_COMPARISON(RegionContext)
ORVANE_RECORD_COMPARISON(Qualification)
ORVANE_RECORD_COMPARISON(RecordingStatus)
ORVANE_RECORD_COMPARISON(ReplayClip)
ORVANE_RECORD_COMPARISON(ReplayMeasurementFrame)
ORVANE_RECORD_COMPARISON(ReplayGap)
ORVANE_RECORD_COMPARISON(ReplayTimeMap)
ORVANE_RECORD_COMPARISON(ReplayMetadata)
ORVANE_RECORD_COMPARISON(ReviewRevision)
ORVANE_RECORD_COMPARISON(Scene)
ORVANE_RECORD_COMPARISON(SceneContext)
ORVANE_RECORD_COMPARISON(SceneRegion)
ORVANE_RECORD_COMPARISON(SceneReviewItem)
ORVANE_RECORD_COMPARISON(Site)
ORVANE_RECORD_COMPARISON(CameraOptions)
ORVANE_RECORD_COMPARISON(SourceOptions)
ORVANE_RECORD_COMPARISON(TimeCalibration)
ORVANE_RECORD_COMPARISON(Source)
ORVANE_RECORD_COMPARISON(SourceDevice)
ORVANE_RECORD_COMPARISON(StorageStatus)
ORVANE_RECORD_COMPARISON(AlertMessage)
ORVANE_RECORD_COMPARISON(TimeCalibrationState)
ORVANE_RECORD_COMPARISON(TimeRef)
ORVANE_RECORD_COMPARISON(TrackObservation)
ORVANE_RECORD_COMPARISON(Track)
ORVANE_RECORD_COMPARISON(TrackFeatures)

#undef ORVANE_RECORD_COMPARISON

} // namespace orvane::records
