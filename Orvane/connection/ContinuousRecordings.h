#pragma once
// The engine's continuous recording through an `APIClient`: the list of recorded segments and the
// download of one segment's video. Both are reads; a read-only connection refuses them before
// anything is sent, since its whitelist does not hold "/recordings".

#include "connection/APIClient.h"
#include "records/ContinuousPage.h"

#include <cstdint>
#include <filesystem>
#include <qcoro/qcorotask.h>
#include <stop_token>
#include <string>

namespace orvane::connection {

// The largest segment video accepted (decimal megabytes, not MiB).
inline constexpr std::int64_t continuousSegmentCap = 512'000'000;

// GET "/recordings", with the query item "source_id" only for a non-empty `sourceID` (empty: all
// cameras). One answer is the whole list; it fails with "decode" when it does not read as a page.
QCoro::Task<records::ContinuousPage> continuousSegments(APIClient& client, std::string sourceID);

// GET "/recordings/<id>/video" into `destination` with the cap above (the id as one percent-encoded
// segment). A requested `stop` cancels the transfer.
QCoro::Task<void> downloadContinuousSegment(APIClient& client, std::string segmentID,
                                            std::filesystem::path destination, std::stop_token stop = {});

} // namespace orvane::connection
