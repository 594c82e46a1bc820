/*
 * Decides whether a verdict's revision can still be undone.
 */
#include "records/ReviewRevision.h"

namespace orvane::records {

bool canRevert(const ReviewRevision& revision) {
    // Tests presence, so revision 0 passes; an absent `reverted` differs from true.
    return revision.revision && revision.reverted != true;
}

} // namespace orvane::records
