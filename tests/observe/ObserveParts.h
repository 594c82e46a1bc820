/*
 * Each function picks members out of one app::ModelView and hands them over as the braced Parts
 * value that a single widget's constructor takes. The members are bound by position, so every list
 * has to follow the order in which its Parts type expects them; a new member has to be added at
 * the same place on both sides.
 */
#pragma once
// What each observe screen under test takes of the model, read from the whole view.

#include "app-model/ModelView.h"
#include "observe/ObserveOverviewInspector.h"
#include "observe/ObserveView.h"
#include "observe/QuickControls.h"
#include "observe/RegionEditButton.h"

namespace orvane::observe {

inline ObserveView::Parts observeParts(const app::ModelView& v) {
    return {v.link,       v.linkOps,     v.launch,       v.navigation,      v.navigationOps,
            v.catalogOps, v.station,     v.stationOps,   v.picture,         v.pictureOps,
            v.settings,   v.settingsOps, v.regionEditor, v.regionEditorOps, v.busyKeys};
}

// Takes v.busyOps where observeParts takes v.busyKeys, so the two lists are not interchangeable.
inline ObserveOverviewInspector::Parts overviewParts(const app::ModelView& v) {
    return {v.link,         v.linkOps,         v.navigationOps, v.catalog,  v.catalogOps,
            v.stationOps,   v.picture,         v.pictureOps,    v.settings, v.settingsOps,
            v.regionEditor, v.regionEditorOps, v.busyOps};
}

inline SceneAreasQuickControl::Parts areasParts(const app::ModelView& v) {
    return {v.link, v.linkOps, v.stationOps, v.picture, v.regionEditor, v.regionEditorOps, v.busyOps};
}

inline RecordingQuickControl::Parts recordingParts(const app::ModelView& v) {
    return {v.link, v.linkOps, v.settings, v.settingsOps};
}

inline RegionEditButton::Parts regionButtonParts(const app::ModelView& v) {
    return {v.navigationOps, v.station, v.regionEditor, v.regionEditorOps};
}

} // namespace orvane::observe
