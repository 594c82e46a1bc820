#pragma once
// What the camera wizard under test takes of the model, read from the whole view.

#include "app-model/ModelView.h"
#include "camera-wizard/CameraWizardSheet.h"
#include "camera-wizard/WizardFlow.h"

namespace orvane::camera_wizard {

inline WizardFlow::Parts flowParts(const app::ModelView& v) {
    return {v.link, v.linkOps, v.station, v.stationOps, v.busyOps};
}

inline CameraWizardSheet::Parts sheetParts(const app::ModelView& v) {
    return {v.link, v.linkOps, v.noticeBoard, v.noticesOps, v.station, v.stationOps, v.busyOps};
}

} // namespace orvane::camera_wizard
