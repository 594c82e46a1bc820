#pragma once
// Shows the camera wizard sheet over the main window whenever the model asks for it
// (`showCameraWizard`), editing `cameraWizardSource` when that holds a source, and puts
// the request back to false when the sheet closes. One presenter per window.

#include "camera-wizard/CameraWizardSheet.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::camera_wizard {

class CameraWizardPresenter : public QObject {
    Q_OBJECT
public:
    // What the sheet it shows takes; the station's wizard request and source are among them.
    using Parts = CameraWizardSheet::Parts;

    // The presenter of `window`, made on first use; lives as long as the window.
    static CameraWizardPresenter* ensure(Parts model, QWidget* window);

    CameraWizardPresenter(Parts model, QWidget* window);

    // The sheet while it is open.
    CameraWizardSheet* sheet() const;

private:
    void refresh();
    void closed();

    const Parts model_;
    QWidget* window_;
    QPointer<CameraWizardSheet> sheet_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::camera_wizard
