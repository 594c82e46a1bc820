/*
 * Carries the settings as nested plain structs with no logic of their own, so a reader has to walk
 * down from EngineSettings through its sections to the single values. Each field at each level is
 * a std::optional, which keeps "not given" apart from a given false, 0 or empty string. The
 * Boost.Describe list after each struct makes its fields known to generic code, so struct and list
 * must change together. The server section differs in holding two sets of values, the wanted ones
 * and those in force.
 */
#pragma once
// The engine's configuration as it reports it (GET and PUT /settings), in seven optional sections.

#include "records/Provider.h"

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::records {

struct StorageSettings {
    std::optional<double> budgetMb;
    std::optional<double> minFreeMb;
    std::optional<std::string> clipsDir;
    std::optional<bool> pruneWorstFirst;
    std::optional<bool> autoPruneEvents;
};
// The empty parentheses say there are no base classes. The field list is kept by hand: a name that
// is not a member fails to compile, but a member left out compiles and stays invisible to code
// that walks the descriptors.
BOOST_DESCRIBE_STRUCT(StorageSettings, (), (budgetMb, minFreeMb, clipsDir, pruneWorstFirst, autoPruneEvents))

// Which events earn a video file.
struct ClipPolicySettings {
    std::optional<bool> enabled;
    std::optional<double> minNetDisplacementPx;
    std::optional<double> minPathLengthPx;
    std::optional<double> minMeanSpeedPxS;
    std::optional<double> minPathNetDisplacementPx;
    std::optional<bool> recordTransients;
    std::optional<bool> recordNewStaticLights;
    std::optional<double> staticSiteRadiusPx;
    std::optional<std::int64_t> clipsPerStaticSite;
    std::optional<bool> lateStartEnabled;
};
BOOST_DESCRIBE_STRUCT(ClipPolicySettings, (),
                      (enabled, minNetDisplacementPx, minPathLengthPx, minMeanSpeedPxS,
                       minPathNetDisplacementPx, recordTransients, recordNewStaticLights, staticSiteRadiusPx,
                       clipsPerStaticSite, lateStartEnabled))

// The rolling history of the camera.
struct ContinuousSettings {
    std::optional<bool> enabled;
    std::optional<double> retentionHours;
    std::optional<double> maxMb;
};
BOOST_DESCRIBE_STRUCT(ContinuousSettings, (), (enabled, retentionHours, maxMb))

struct RecordingSettings {
    std::optional<bool> enabled;
    std::optional<double> preRollS;
    std::optional<double> postRollS;
    // A present recording section does not imply a present policy; test both optionals before
    // reading, since dereferencing an empty one is undefined behaviour.
    std::optional<ClipPolicySettings> clipPolicy;
    std::optional<ContinuousSettings> continuous;
};
BOOST_DESCRIBE_STRUCT(RecordingSettings, (), (enabled, preRollS, postRollS, clipPolicy, continuous))

struct DetectionSettings {
    std::optional<double> minTrackDurationS;
    std::optional<double> maxGapS;
    std::optional<double> momentSilenceS;
    std::optional<bool> detectFixedPoints;
    std::optional<bool> detectDarkObjects;
    // Plain text, so the type accepts any string and an unknown word is not caught here.
    std::optional<std::string> sensitivity;
    std::optional<bool> protectSlowLights;
    std::optional<double> floorSky;
    std::optional<double> floorGround;
    std::optional<std::int64_t> skyReserve;
};
BOOST_DESCRIBE_STRUCT(DetectionSettings, (),
                      (minTrackDurationS, maxGapS, momentSilenceS, detectFixedPoints, detectDarkObjects,
                       sensitivity, protectSlowLights, floorSky, floorGround, skyReserve))

struct PublicContextSettings {
    std::optional<bool> enabled;
    std::optional<bool> adsbEnabled;
    std::optional<bool> satellitesEnabled;
    std::optional<bool> shareSiteCoordinates;
    std::optional<bool> shareCoarseArea;
    std::optional<bool> autoContext;
};
BOOST_DESCRIBE_STRUCT(PublicContextSettings, (),
                      (enabled, adsbEnabled, satellitesEnabled, shareSiteCoordinates, shareCoarseArea,
                       autoContext))

struct AlertSettings {
    std::optional<bool> sound;
    // "off", "text" or "voice"; lines are spoken only for exactly "voice".
    std::optional<std::string> narrator;
    // "relevant_change" or "every_event".
    std::optional<std::string> narratorFrequency;
};
BOOST_DESCRIBE_STRUCT(AlertSettings, (), (sound, narrator, narratorFrequency))

// The listener values in force; read from answers only.
struct ServerEffective {
    std::optional<std::string> bindHost;
    std::optional<std::int64_t> port;
    std::optional<bool> authRequired;
    std::optional<bool> restartRequired;
};
BOOST_DESCRIBE_STRUCT(ServerEffective, (), (bindHost, port, authRequired, restartRequired))

// The listener the engine is to use from its next start.
struct ServerSettings {
    std::optional<bool> lanMode;
    std::optional<std::string> bindHost;
    std::optional<std::int64_t> port;
    // Nested so that both sets can be compared: port 9000 here with effective->port 8000 means the
    // change still waits for a restart. Leave it empty in a record that is to be sent.
    std::optional<ServerEffective> effective;
};
BOOST_DESCRIBE_STRUCT(ServerSettings, (), (lanMode, bindHost, port, effective))

struct EngineSettings {
    // std::optional needs a complete type, so each section struct must be defined above this one,
    // and ProviderConfig comes from its own header.
    std::optional<StorageSettings> storage;
    std::optional<RecordingSettings> recording;
    std::optional<DetectionSettings> detection;
    std::optional<PublicContextSettings> publicContext;
    std::optional<AlertSettings> alerts;
    std::optional<ServerSettings> server;
    std::optional<ProviderConfig> provider;
};
BOOST_DESCRIBE_STRUCT(EngineSettings, (),
                      (storage, recording, detection, publicContext, alerts, server, provider))

} // namespace orvane::records
