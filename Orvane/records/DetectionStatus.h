#pragma once
// The detection section of the engine state: the detector's floors in the sky and ground areas, how it
// separates them, its sky reserve and how many lights it measured.

#include "records/EngineSettings.h"

#include <boost/describe/class.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace orvane::records {

struct DetectionStatus {
    std::optional<double> floorSky;
    std::optional<double> floorGround;
    // "faixa_unica", "degrau", "degrau_ext", "horizonte_estimado".
    std::optional<std::string> floorMode;
    std::optional<std::string> floorReason;
    std::optional<std::int64_t> floorRegionsVersion;
    std::optional<double> floorHorizonY;
    std::optional<bool> sensitivityIgnored;
    std::optional<std::int64_t> skyReserve;
    std::optional<std::int64_t> maxCandidates;
    std::optional<std::int64_t> nObservations;
    std::optional<std::int64_t> nRaw;
    // Keys as sent; "ceu" is the sky band.
    std::optional<std::map<std::string, std::int64_t>> nObservationsByBand;
};
BOOST_DESCRIBE_STRUCT(DetectionStatus, (),
                      (floorSky, floorGround, floorMode, floorReason, floorRegionsVersion, floorHorizonY,
                       sensitivityIgnored, skyReserve, maxCandidates, nObservations, nRaw,
                       nObservationsByBand))

// A floor as a whole number, halves away from zero; absent when it is not finite or lies outside the
// 64-bit range.
std::optional<std::int64_t> roundedFloor(double floor);

// The ground floor in force: the detector's reported floor when present and representable, else the
// ground floor of the engine settings, both rounded; unknown otherwise.
std::optional<std::int64_t> effectiveGroundFloor(const std::optional<DetectionStatus>& detection,
                                                 const std::optional<EngineSettings>& settings);

// Ground tuning needs a detection section whose mode separates sky and ground by a step.
bool groundTuningAvailable(const std::optional<DetectionStatus>& detection);

} // namespace orvane::records
