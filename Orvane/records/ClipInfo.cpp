/*
 * Tests a clip's state, fidelity and timing words by exact match, so an absent field or an
 * unlisted word answers false to each test.
 */
#include "records/ClipInfo.h"

namespace orvane::records {

bool hasClipFile(const ClipInfo& clip) {
    return clip.state == "saved" || clip.state == "partial";
}

bool hasClipFile(const std::optional<ClipInfo>& clip) {
    return clip && hasClipFile(*clip);
}

bool isOriginalFidelity(const ClipInfo& clip) {
    return clip.fidelity == "original" || clip.fidelity == "original_cut";
}

bool keepsOriginalCadence(const ClipInfo& clip) {
    return clip.timeFaithful == "original";
}

} // namespace orvane::records
