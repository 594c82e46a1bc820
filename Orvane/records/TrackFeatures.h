#pragma once
// The measured features of a track, or of an event as a whole. Brightness levels are on the
// picture's 0 to 255 scale; units follow the name suffixes.

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::records {

struct TrackFeatures {
    std::optional<double> durationS;
    std::optional<double> pathLengthPx;
    std::optional<double> meanSpeedPxS;
    std::optional<double> speedCv;
    std::optional<double> linearityR2;
    std::optional<double> headingDeg;
    std::optional<double> headingChangeDeg;
    std::optional<double> blinkRatio;
    std::optional<double> blinkPeriodS;
    std::optional<double> peakBrightness;
    std::optional<double> brightnessCv;
    std::optional<double> meanElongation;
    std::optional<std::int64_t> streakFrames;
    std::optional<std::string> colorHint;
    std::optional<std::string> imageSpeedNote;
    std::optional<std::string> polarity;
    std::optional<double> darkFraction;
    std::optional<double> meanLocalBackground;
    std::optional<double> meanSkyRatio;
    std::optional<double> apparentSizePx;
    std::optional<double> meanEdgeSharpness;
    std::optional<std::string> morphologyNote;
    std::optional<std::int64_t> shapeObservations;
    std::optional<std::int64_t> shapeResolved;
    std::optional<std::int64_t> shapeBlurred;
    std::optional<double> shapeResolvedFraction;
    std::optional<double> shapeBlurredFraction;
    std::optional<double> shapeAspectRatio;
    std::optional<double> shapeVariation;
    std::optional<double> shapeFillVariation;
    std::optional<double> shapeMaxGapS;
    std::optional<std::string> shapeLabel;
    std::optional<std::string> appearanceLabel;
};
BOOST_DESCRIBE_STRUCT(TrackFeatures, (),
                      (durationS, pathLengthPx, meanSpeedPxS, speedCv, linearityR2, headingDeg,
                       headingChangeDeg, blinkRatio, blinkPeriodS, peakBrightness, brightnessCv,
                       meanElongation, streakFrames, colorHint, imageSpeedNote, polarity, darkFraction,
                       meanLocalBackground, meanSkyRatio, apparentSizePx, meanEdgeSharpness, morphologyNote,
                       shapeObservations, shapeResolved, shapeBlurred, shapeResolvedFraction,
                       shapeBlurredFraction, shapeAspectRatio, shapeVariation, shapeFillVariation,
                       shapeMaxGapS, shapeLabel, appearanceLabel))

// The appearance text worth showing: `appearanceLabel` trimmed of white space, or nothing when it
// is absent, empty after trimming, or "forma indisponível" (no appearance was measured).
std::optional<std::string> measuredAppearance(const TrackFeatures& features);

// The short badge derived from the beginning of the appearance text.
enum class AppearanceBadge {
    darkSilhouette, // begins with "silhueta escura"
    brightPoint,    // begins with "ponto claro"
    mixedContrast,  // begins with "contraste misto"
};
// Compares the trimmed, lower-cased appearance text with the three beginnings; nothing when no
// appearance was measured or none of them matches.
std::optional<AppearanceBadge> appearanceBadge(const TrackFeatures& features);

} // namespace orvane::records
