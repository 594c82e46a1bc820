#pragma once
// A capture source of the engine: one video input it can open (a local camera, a network stream, an
// online link or a video file), with its capture options, its declared time calibration and its device.

#include "records/SourceDevice.h"

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::records {

// The frame size and rate asked of a local camera; absent width and height stand for the camera's own
// format, an absent fps for its own rate.
struct CameraOptions {
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::optional<double> fps;
};
BOOST_DESCRIBE_STRUCT(CameraOptions, (), (width, height, fps))

struct SourceOptions {
    std::optional<bool> loopFile;
    std::optional<double> preferredFps;
    std::optional<CameraOptions> camera;
    std::optional<bool> resumeOnStart;
};
BOOST_DESCRIBE_STRUCT(SourceOptions, (), (loopFile, preferredFps, camera, resumeOnStart))

// The time calibration the operator declared for a live source, as the engine stores it.
struct TimeCalibration {
    std::optional<double> latencyS;
    std::optional<double> uncertaintyS;
    std::optional<std::string> measuredAt;
    std::optional<std::string> validUntil;
    std::optional<std::string> method;
    std::optional<std::string> note;
    std::optional<std::int64_t> version;
};
BOOST_DESCRIBE_STRUCT(TimeCalibration, (),
                      (latencyS, uncertaintyS, measuredAt, validUntil, method, note, version))

struct Source {
    std::string id;
    std::optional<std::string> label;
    std::optional<std::string> kind;
    std::optional<std::string> urlMasked;
    std::optional<std::string> path;
    std::optional<std::string> captureStartUtc;
    std::optional<std::string> timeOrigin;
    std::optional<std::string> sceneId;
    std::optional<std::int64_t> calibrationVersion;
    std::optional<std::string> createdAt;
    std::optional<std::string> updatedAt;
    std::optional<SourceOptions> options;
    std::optional<TimeCalibration> timeCalibration;
    std::optional<SourceDevice> device;

    // Where the source reads from: `path` (even when empty), else `urlMasked` (even when empty), else
    // the device's display name, else an em dash.
    std::string locationText() const;
};
BOOST_DESCRIBE_STRUCT(Source, (),
                      (id, label, kind, urlMasked, path, captureStartUtc, timeOrigin, sceneId,
                       calibrationVersion, createdAt, updatedAt, options, timeCalibration, device))

} // namespace orvane::records
