#pragma once
// What the playback view under test takes of the model, read from the whole view.

#include "app-model/ModelView.h"
#include "playback/EventPlaybackView.h"

namespace orvane::playback {

inline EventPlaybackView::Parts playbackParts(const app::ModelView& v) {
    return {v.link,       v.linkOps, v.navigationOps, v.catalog,  v.catalogOps,
            v.stationOps, v.review,  v.reviewOps,     v.settings, v.settingsOps};
}

} // namespace orvane::playback
