#pragma once
// The map between clip time (seconds from the clip's first frame as the player shows it) and the
// source media time in which every measurement is stamped, built from the engine's replay
// description and the event's clip information.
//
// A clip that keeps the source's own timing maps by a constant offset (`originalCut`); a clip that
// was re-recorded at a fixed rate maps through one validated row per clip frame (`frameIndex`). When
// neither works the timeline carries the reason, and every query answers with it. Plain values, built
// afresh at every query; nothing here fails or logs.

#include "records/ClipInfo.h"
#include "records/ReplayMetadata.h"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace orvane::player {

using records::ReplayGap;
using records::ReplayUnavailable;

// What a clip time shows: the source instant on screen, or why it cannot be told.
struct ClipInstant {
    struct Mapped {
        double pts = 0;                         // source media time on screen
        std::optional<std::int64_t> frameIndex; // the clip frame shown; none for an original cut
        std::optional<std::int64_t> sourceSeq;  // the source frame whose picture is shown
        bool duplicated = false;
        bool gapAfter = false; // a gap of the time map is attached to this frame
        bool operator==(const Mapped&) const = default;
    };
    std::variant<Mapped, ReplayUnavailable> value;

    static ClipInstant mapped(double pts, std::optional<std::int64_t> frameIndex = std::nullopt,
                              std::optional<std::int64_t> sourceSeq = std::nullopt, bool duplicated = false,
                              bool gapAfter = false) {
        return ClipInstant{Mapped{pts, frameIndex, sourceSeq, duplicated, gapAfter}};
    }
    static ClipInstant unavailable(ReplayUnavailable reason) { return ClipInstant{reason}; }

    const Mapped* mappedValue() const { return std::get_if<Mapped>(&value); }
    std::optional<ReplayUnavailable> unavailableReason() const {
        if (const auto* reason = std::get_if<ReplayUnavailable>(&value)) {
            return *reason;
        }
        return std::nullopt;
    }
    bool operator==(const ClipInstant&) const = default;
};

// The clip time at which a source instant can be seen, or where it lies instead.
struct ClipSeekTarget {
    enum class Case { time, beforeClip, afterClip, unavailable };
    Case kind = Case::unavailable;
    double seconds = 0;                                    // with `time`: never negative
    ReplayUnavailable reason = ReplayUnavailable::unknown; // with `unavailable`

    static ClipSeekTarget time(double seconds) { return {Case::time, seconds, ReplayUnavailable::unknown}; }
    static ClipSeekTarget beforeClip() { return {Case::beforeClip, 0, ReplayUnavailable::unknown}; }
    static ClipSeekTarget afterClip() { return {Case::afterClip, 0, ReplayUnavailable::unknown}; }
    static ClipSeekTarget unavailable(ReplayUnavailable why) { return {Case::unavailable, 0, why}; }
    bool operator==(const ClipSeekTarget&) const = default;
};

class ClipTimeline {
public:
    struct Kind {
        enum class Case { unavailable, originalCut, frameIndex };
        Case kind = Case::unavailable;
        ReplayUnavailable reason = ReplayUnavailable::unknown; // with `unavailable` only

        static Kind unavailable(ReplayUnavailable why) { return {Case::unavailable, why}; }
        static Kind originalCut() { return {Case::originalCut, ReplayUnavailable::unknown}; }
        static Kind frameIndex() { return {Case::frameIndex, ReplayUnavailable::unknown}; }
        bool isUsable() const { return kind != Case::unavailable; }
        bool operator==(const Kind& other) const {
            return kind == other.kind && (kind != Case::unavailable || reason == other.reason);
        }
    };

    struct Frame {
        std::int64_t index = 0;
        double pts = 0;
        bool duplicated = false;
        std::optional<std::int64_t> sourceSeq; // always none on a duplicated frame
        bool operator==(const Frame&) const = default;
    };

    static constexpr std::int64_t maxFrameIndex = 10'000'000;
    static constexpr std::int64_t maxSourceSeq = 1'000'000'000;
    static constexpr double maxFps = 1000;

    // Never fails: an impossible map is a timeline of kind `unavailable`.
    static ClipTimeline make(const std::optional<records::ReplayMetadata>& metadata,
                             const std::optional<records::ClipInfo>& clip);

    // The frame on screen at clip time `t`: frame n shows from n / fps to (n + 1) / fps. The frame
    // number is floor(t * fps + 1e-3), so a frame's own display time, which lies on the boundary of
    // its interval, finds that frame despite rounding in t.
    ClipInstant instant(double clipTime) const;
    // Where a source instant can be seen: on a frame-indexed clip the middle of the chosen frame.
    ClipSeekTarget clipTime(double sourcePTS) const;
    // 0.6 / fps, or 0.024 s without a frame rate.
    double markerTolerance() const;

    const Kind& kind() const { return kind_; }
    double clipStartPTS() const { return clipStartPTS_; }
    double fps() const { return fps_; }
    const std::vector<Frame>& frames() const { return frames_; }
    const std::vector<ReplayGap>& gaps() const { return gaps_; }
    bool truncated() const { return truncated_; }

    bool operator==(const ClipTimeline&) const = default;

private:
    static std::optional<std::vector<Frame>> validated(const std::vector<std::vector<double>>& rows);
    std::optional<std::size_t> position(std::int64_t index) const;
    std::optional<std::int64_t> duplicatedIdentity(std::size_t position) const;
    bool hasGapAfter(std::int64_t index) const;

    Kind kind_ = Kind::unavailable(ReplayUnavailable::clipUnavailable);
    double clipStartPTS_ = 0;
    double fps_ = 0;
    std::vector<Frame> frames_;
    std::vector<ReplayGap> gaps_;
    bool truncated_ = false;
};

} // namespace orvane::player
