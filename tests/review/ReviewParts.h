/*
 * Picks out of one app::ModelView the parts each review screen is built from, so a test can make a
 * screen with a single call on the model's view. The values go into each Parts by position, so a
 * list has to keep the order that type declares. Swapping two entries here would hand a screen the
 * wrong part.
 */
#pragma once
// What each review screen under test takes of the model, read from the whole view.

#include "app-model/ModelView.h"
#include "review/AnalysisPanel.h"
#include "review/ReplayObjectProfileView.h"
#include "review/ReviewInspector.h"
#include "review/ReviewView.h"
#include "review/SavedObjectProfileView.h"

namespace orvane::review {

inline ReviewView::Parts viewParts(const app::ModelView& v) {
    return {v.link,       v.linkOps, v.navigationOps, v.catalog, v.catalogOps,
            v.stationOps, v.review,  v.reviewOps,     v.settings};
}

inline AnalysisPanel::Parts analysisParts(const app::ModelView& v) {
    return {v.navigationOps, v.catalogOps, v.reviewOps};
}

inline ReviewInspector::Parts inspectorParts(const app::ModelView& v) {
    return {v.link, v.linkOps, v.catalog, v.catalogOps, v.stationOps, v.review, v.reviewOps, v.busyKeys};
}

inline ReplayObjectProfileView::Parts profileParts(const app::ModelView& v) {
    return {v.link, v.linkOps, v.catalog, v.catalogOps, v.stationOps, v.review, v.reviewOps};
}

inline SavedObjectProfileView::Parts savedParts(const app::ModelView& v) {
    return {v.link, v.linkOps, v.catalog, v.catalogOps, v.stationOps, v.review};
}

} // namespace orvane::review
