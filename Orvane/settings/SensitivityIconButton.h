#pragma once
// The loadout's "Sensibilidade" button: the "dial.medium" symbol, shown only while the engine state
// carries a detection record, opening the sensitivity editor (with its heading) in a popover under
// the button.

#include "settings/SensitivityControl.h"

#include <QPointer>
#include <QToolButton>

class QFrame;

namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::settings {

class SensitivityIconButton : public QToolButton {
    Q_OBJECT
public:
    // What the editor it opens takes: the link, whose engine state tells whether the button shows,
    // and the engine's settings.
    using Parts = SensitivityControl::Parts;
    explicit SensitivityIconButton(Parts model, QWidget* parent = nullptr);
    ~SensitivityIconButton() override;

    // The popover while it is open.
    QFrame* popover() const { return popover_.data(); }
    bool isPresented() const;
    void present();

private:
    void refresh();

    const Parts model_;
    QPointer<QFrame> popover_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::settings
