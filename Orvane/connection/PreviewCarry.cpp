/*
 * Folds each replaced frame into a running carry and hands the result over with the frame finally
 * shown. Frames arrive in order, so later stars and measurements overwrite earlier ones, and
 * decoding waits until delivery.
 */
#include "connection/PreviewCarry.h"

#include <algorithm>

namespace orvane::connection {

void PreviewCarryBuilder::replaced(PreviewFrame frame, PreviewBody body,
                                   const std::optional<std::string>& followed) {
    std::optional<records::OverlayPayload>& overlay = frame.overlay;
    if (followed && measuredTrack(overlay, frame.seq, *followed)) {
        if (overlay->stars) {
            // Copied rather than moved, because the overlay stays part of the measurement frame.
            carry_.stars = overlay->stars;
        }
        carry_.generations.clear();
        measurement_ = std::move(frame);
        measurementBody_ = std::move(body);
        measurementBody_.keep(); // decoded later, after the bytes it was cut from are gone
        return;
    }
    if (overlay && overlay->stars) {
        carry_.stars = std::move(overlay->stars);
    }
    const std::optional<std::int64_t> generation = overlay ? overlay->generation : std::nullopt;
    std::vector<std::optional<std::int64_t>>& seen = carry_.generations;
    // Generations 5, 5, none, 6, 7 leave 5, none, 6.
    if (seen.size() < 3 && std::find(seen.begin(), seen.end(), generation) == seen.end()) {
        seen.push_back(generation);
    }
}

PreviewCarry PreviewCarryBuilder::take(const PreviewFrame& shown, const std::optional<std::string>& followed,
                                       const PictureDecoder& decode) {
    PreviewCarry carried = std::move(carry_);
    // Tested against the track followed at delivery, which may differ from the one passed when the
    // frame was replaced.
    if (measurement_ && !(followed && measuredTrack(shown.overlay, shown.seq, *followed))) {
        QByteArray scratch;
        // Decoding must come first, as the frame becomes const once shared.
        decode(*measurement_, measurementBody_.view(scratch));
        carried.measurement = std::make_shared<const PreviewFrame>(std::move(*measurement_));
    }
    clear();
    return carried;
}

void PreviewCarryBuilder::clear() {
    carry_ = PreviewCarry{};
    measurement_.reset();
    measurementBody_ = PreviewBody();
}

} // namespace orvane::connection
