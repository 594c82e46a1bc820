/*
 * Converts between playing time in a clip and PTS values, in both directions. make picks one of
 * three kinds: unavailable with a reason, an original cut that differs by a fixed offset, or a
 * frame index that looks times up in a table of rows. instant goes from clip time to PTS and
 * clipTime goes back; both branch on the kind first. The table lookups are binary searches and
 * rest on the order that validated enforces.
 */
#include "player/ClipTimeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane::player {

namespace {

bool isIntegral(double value) {
    return std::isfinite(value) && std::round(value) == value;
}

} // namespace

ClipTimeline ClipTimeline::make(const std::optional<records::ReplayMetadata>& metadata,
                                const std::optional<records::ClipInfo>& clip) {
    ClipTimeline timeline;
    // The clip information's own start and rate, taken as they are, for every timeline without rows.
    const double infoStart = clip ? clip->clipStartPtsS.value_or(0) : 0;
    const double infoFps = clip ? clip->fps.value_or(0) : 0;

    if (!metadata || !metadata->timeMap) {
        timeline.clipStartPTS_ = infoStart;
        timeline.fps_ = infoFps;
        if (!clip) {
            timeline.kind_ = Kind::unavailable(ReplayUnavailable::clipUnavailable);
            timeline.clipStartPTS_ = 0;
            timeline.fps_ = 0;
            return timeline;
        }
        if (clip->timeFaithful == "original" || clip->fidelity == "original_cut") {
            timeline.kind_ = Kind::originalCut();
        } else {
            timeline.kind_ = Kind::unavailable(ReplayUnavailable::metadataMissing);
        }
        // Checked last so that a missing clip file overrides either result above.
        if (!records::hasClipFile(clip)) {
            timeline.kind_ = Kind::unavailable(ReplayUnavailable::clipUnavailable);
        }
        return timeline;
    }

    const records::ReplayTimeMap& map = *metadata->timeMap;
    double start = 0;
    if (metadata->clip && metadata->clip->clipStartPtsS) {
        start = *metadata->clip->clipStartPtsS;
    } else if (clip && clip->clipStartPtsS) {
        start = *clip->clipStartPtsS;
    }
    if (!std::isfinite(start)) {
        start = 0;
    }
    double rate = 0;
    if (map.fps) {
        rate = *map.fps;
    } else if (metadata->clip && metadata->clip->fps) {
        rate = *metadata->clip->fps;
    } else if (clip && clip->fps) {
        rate = *clip->fps;
    }
    // The first rate present is the one judged: an unusable one becomes 0 and the later sources
    // are not tried.
    if (!(std::isfinite(rate) && rate > 0 && rate <= maxFps)) {
        rate = 0;
    }

    // Drops the start and rate worked out above in favour of the clip information's values;
    // frames_ is still empty on each path that calls this.
    auto refuse = [&](ReplayUnavailable reason) {
        timeline.kind_ = Kind::unavailable(reason);
        timeline.clipStartPTS_ = infoStart;
        timeline.fps_ = infoFps;
        return timeline;
    };

    if (map.kind == "original_cut") {
        timeline.kind_ = Kind::originalCut();
        timeline.clipStartPTS_ = start;
        // A rate of 0 is accepted here, since a fixed offset needs none; markerTolerance then
        // falls back to 0.024 s.
        timeline.fps_ = rate;
        return timeline;
    }
    if (map.kind == "frame_index") {
        // instant finds a row by multiplying the clip time by the rate, so a map without one
        // cannot be used.
        if (rate == 0) {
            return refuse(ReplayUnavailable::badFrameMap);
        }
        if (!map.frames || map.frames->empty()) {
            return refuse(ReplayUnavailable::emptyFrameMap);
        }
        std::optional<std::vector<Frame>> frames = validated(*map.frames);
        if (!frames) {
            return refuse(ReplayUnavailable::badFrameMap);
        }
        timeline.kind_ = Kind::frameIndex();
        timeline.clipStartPTS_ = start;
        timeline.fps_ = rate;
        timeline.frames_ = std::move(*frames);
        timeline.gaps_ = map.gaps.value_or(std::vector<ReplayGap>{});
        timeline.truncated_ = map.truncated.value_or(false);
        return timeline;
    }
    return refuse(records::replayUnavailable(map.reason.value_or("")).value_or(ReplayUnavailable::unknown));
}

// One bad row rejects the whole table. Columns are index, time, duplicate flag and source
// sequence; the last two may be absent.
std::optional<std::vector<ClipTimeline::Frame>>
ClipTimeline::validated(const std::vector<std::vector<double>>& rows) {
    std::vector<Frame> frames;
    frames.reserve(rows.size());
    // Lets index 0 be the first row while the test below demands strictly rising indices, which
    // position relies on.
    double previousIndex = -1;
    double previousTime = std::numeric_limits<double>::lowest();
    for (const std::vector<double>& row : rows) {
        if (row.size() < 2) {
            return std::nullopt;
        }
        const double index = row[0];
        if (!isIntegral(index) || index < 0 || index > static_cast<double>(maxFrameIndex) ||
            !(index > previousIndex)) {
            return std::nullopt;
        }
        const double time = row[1];
        if (!std::isfinite(time) || time < previousTime) {
            return std::nullopt;
        }
        Frame frame;
        frame.index = static_cast<std::int64_t>(index);
        frame.pts = time;
        frame.duplicated = row.size() >= 3 && std::isfinite(row[2]) && row[2] >= 0.5;
        if (row.size() >= 4) {
            const double seq = row[3];
            if (!isIntegral(seq) || seq < -1 || seq > static_cast<double>(maxSourceSeq)) {
                return std::nullopt;
            }
            // A seq of -1 leaves the field empty. A duplicated row's own number is dropped too,
            // and instant asks duplicatedIdentity instead.
            if (seq >= 0 && !frame.duplicated) {
                frame.sourceSeq = static_cast<std::int64_t>(seq);
            }
        }
        frames.push_back(frame);
        previousIndex = index;
        previousTime = time;
    }
    return frames;
}

// Indices may skip: with rows 0, 1 and 4, index 4 gives position 2 and index 3 gives none.
std::optional<std::size_t> ClipTimeline::position(std::int64_t index) const {
    auto found =
        std::lower_bound(frames_.begin(), frames_.end(), index,
                         [](const Frame& frame, std::int64_t wanted) { return frame.index < wanted; });
    if (found == frames_.end() || found->index != index) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - frames_.begin());
}

bool ClipTimeline::hasGapAfter(std::int64_t index) const {
    return std::any_of(gaps_.begin(), gaps_.end(),
                       [&](const ReplayGap& gap) { return gap.afterIndex == index; });
}

// Walks back over adjoining duplicates to the nearest row that is not one and answers its
// sequence. With no gaps recorded, rows 10 (sequence 7), 11 and 12, the latter two duplicated,
// give 7 for row 12. A jump in the index, or a first row that is itself duplicated, ends the walk
// with none.
std::optional<std::int64_t> ClipTimeline::duplicatedIdentity(std::size_t p) const {
    while (p > 0) {
        if (frames_[p].index != frames_[p - 1].index + 1) {
            return std::nullopt;
        }
        if (hasGapAfter(frames_[p].index)) {
            return std::nullopt;
        }
        if (!frames_[p - 1].duplicated) {
            return frames_[p - 1].sourceSeq;
        }
        --p;
    }
    return std::nullopt;
}

ClipInstant ClipTimeline::instant(double t) const {
    switch (kind_.kind) {
    case Kind::Case::unavailable:
        return ClipInstant::unavailable(kind_.reason);
    case Kind::Case::originalCut:
        if (!std::isfinite(t)) {
            return ClipInstant::unavailable(ReplayUnavailable::unknown);
        }
        return ClipInstant::mapped(std::max(t, 0.0) + clipStartPTS_);
    case Kind::Case::frameIndex:
        break;
    }
    if (fps_ <= 0 || !std::isfinite(t)) {
        return ClipInstant::unavailable(ReplayUnavailable::beyondFrameMap);
    }
    // The small addition absorbs rounding just below a frame boundary: a product of 6.9999 becomes
    // 7.0009 and selects frame 7, not 6.
    const double n = std::floor(std::max(t, 0.0) * fps_ + 1e-3);
    // Tested while still a double, because casting a value too large for int64 is undefined.
    if (n > static_cast<double>(maxFrameIndex)) {
        return ClipInstant::unavailable(ReplayUnavailable::beyondFrameMap);
    }
    const std::optional<std::size_t> p = position(static_cast<std::int64_t>(n));
    if (!p) {
        return ClipInstant::unavailable(ReplayUnavailable::beyondFrameMap);
    }
    const Frame& frame = frames_[*p];
    const std::optional<std::int64_t> seq = frame.duplicated ? duplicatedIdentity(*p) : frame.sourceSeq;
    return ClipInstant::mapped(frame.pts, frame.index, seq, frame.duplicated, hasGapAfter(frame.index));
}

ClipSeekTarget ClipTimeline::clipTime(double x) const {
    switch (kind_.kind) {
    case Kind::Case::unavailable:
        return ClipSeekTarget::unavailable(kind_.reason);
    case Kind::Case::originalCut: {
        const double d = x - clipStartPTS_;
        // At 25 fps the tolerance is 0.024 s: with a start of 10, x = 9.98 is taken as clip time 0
        // and x = 9.97 lies before the clip.
        if (d < -markerTolerance()) {
            return ClipSeekTarget::beforeClip();
        }
        return ClipSeekTarget::time(std::max(d, 0.0));
    }
    case Kind::Case::frameIndex:
        break;
    }
    if (fps_ <= 0 || !std::isfinite(x) || frames_.empty()) {
        return ClipSeekTarget::unavailable(ReplayUnavailable::emptyFrameMap);
    }
    const double tol = 0.6 / fps_;
    if (x < frames_.front().pts - tol) {
        return ClipSeekTarget::beforeClip();
    }
    if (x > frames_.back().pts + tol) {
        return ClipSeekTarget::afterClip();
    }
    // The last frame whose time is at most x (equal times: the last of them).
    auto after = std::upper_bound(frames_.begin(), frames_.end(), x + 0.000001,
                                  [](double wanted, const Frame& frame) { return wanted < frame.pts; });
    // x may lie up to 0.6 of a frame before the first row, where the search finds nothing earlier.
    const Frame& chosen = after == frames_.begin() ? frames_.front() : *(after - 1);
    // Aims at the middle of the frame, away from its boundaries: index 10 at 25 fps gives 10.5 /
    // 25 = 0.42 s, which instant maps back to 10.
    return ClipSeekTarget::time((static_cast<double>(chosen.index) + 0.5) / fps_);
}

double ClipTimeline::markerTolerance() const {
    return fps_ > 0 ? 0.6 / fps_ : 0.024;
}

} // namespace orvane::player
