/*
 * Keeps one sheet in step with the model's wizard request: refresh compares the request with
 * sheet_ and opens or rejects the sheet, and when the dialog finishes, closed reports back to the
 * station operations. sheet_ is the only mark of whether a sheet is up, so it must be right before
 * the model is told anything.
 */
#include "camera-wizard/CameraWizardPresenter.h"

#include "app-model/StationState.h"
#include "camera-wizard/CameraWizardSheet.h"
#include "platform/ObservationTracker.h"
#include "records/Source.h"

#include <QWidget>

namespace orvane::camera_wizard {

CameraWizardPresenter* CameraWizardPresenter::ensure(Parts model, QWidget* window) {
    if (!window) {
        return nullptr;
    }
    if (auto* existing = window->findChild<CameraWizardPresenter*>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new CameraWizardPresenter(model, window);
}

CameraWizardPresenter::CameraWizardPresenter(Parts model, QWidget* window)
    : QObject(window)
    , model_(model)
    , window_(window) {
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

CameraWizardSheet* CameraWizardPresenter::sheet() const {
    return sheet_.data();
}

void CameraWizardPresenter::refresh() {
    const bool wanted = model_.station.showCameraWizard.get();
    if (wanted && !sheet_) {
        sheet_ = new CameraWizardSheet(model_, model_.station.cameraWizardSource.peek().optional(), window_);
        sheet_->setAttribute(Qt::WA_DeleteOnClose);
        connect(sheet_.data(), &QDialog::finished, this, [this] { closed(); });
        sheet_->open();
    } else if (!wanted && sheet_) {
        sheet_->reject();
    }
}

void CameraWizardPresenter::closed() {
    // Cleared before the model is told, so that a refresh set off by the withdrawn request finds
    // no sheet and does not reject the one that has just finished.
    sheet_ = nullptr;
    model_.stationOps.closeCameraWizard();
}

} // namespace orvane::camera_wizard
