#pragma once
// The sheet with which the operator adds a capture source to the connected engine, or edits one
// of its sources: choose the origin, give the connection data and have the processor test them,
// then review and save. It draws a `WizardFlow` and closes itself when the flow is finished.

#include "camera-wizard/WizardFlow.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace orvane::app {
class BusyOperations;
class LinkOperations;
struct LinkState;
class NoticesOperations;
struct NoticesState;
class StationOperations;
struct StationState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class ActivitySpinner;
class InfoCaption;
class KeyValueRow;
class StatusDot;
} // namespace orvane::widgets

namespace orvane::camera_wizard {

class OriginCard;

class CameraWizardSheet : public QDialog {
    Q_OBJECT
public:
    // What its flow takes, and the notices whose toasts show inside the sheet.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::NoticesState& noticeBoard;
        app::NoticesOperations& noticesOps;
        const app::StationState& station;
        app::StationOperations& stationOps;
        app::BusyOperations& busyOps;
    };

    // Adds a source when `editing` is none, else edits it.
    CameraWizardSheet(Parts model, std::optional<records::Source> editing, QWidget* parent = nullptr);
    ~CameraWizardSheet() override;

    WizardFlow& flow() const { return *flow_; }

    // The open panel of the file form; tests replace it. Gives the chosen path, or nothing.
    std::function<std::optional<QString>(QWidget*)> chooseVideoFile;

    // Redraws at once from the flow and the model (also done on the next turn after a change).
    void refreshNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader(QVBoxLayout* column);
    QWidget* buildOriginStep();
    QWidget* buildConnectionStep();
    QWidget* buildUsbSection();
    QWidget* buildAddressSection();
    QWidget* buildDiscoveryPanel();
    QWidget* buildFileSection();
    QWidget* buildDoneStep();
    void buildFooter(QVBoxLayout* column);

    void refresh();
    void refreshHeader();
    void refreshOrigin();
    void refreshConnection();
    void refreshUsb();
    void refreshAddress();
    void refreshDiscovery();
    void refreshFile();
    void refreshOutcome();
    void revealOutcomeSoon();
    void refreshDone();
    void refreshFooter();
    // Moves the operator's focus into the page shown; false when the focus was not this sheet's.
    bool focusStep(QWidget* shown);
    // What a test that has just ended says, once.
    std::optional<QString> endedTestText();
    void chooseFile();

    std::unique_ptr<WizardFlow> flow_;
    const Parts model_;
    platform::ObservationTracker* tracker_ = nullptr;

    // Header.
    QLabel* title_;
    QLabel* subtitle_;
    QLabel* badgeSymbol_;
    QLabel* badgeName_;
    QLabel* badgeOrigin_;
    struct StepMark {
        QLabel* circle;
        QLabel* label;
        QWidget* connector;
    };
    std::vector<StepMark> stepMarks_;

    QScrollArea* scroll_;
    QWidget* originStep_;
    QWidget* connectionStep_;
    QWidget* doneStep_;

    // Origin step.
    widgets::InfoCaption* editingCaption_;
    widgets::InfoCaption* capabilitiesCaption_;
    QWidget* cardGrid_;
    std::vector<OriginCard*> cards_;
    widgets::InfoCaption* limitCaption_;

    // Connection step.
    QLineEdit* nameField_;
    QWidget* usbSection_;
    QWidget* addressSection_;
    QWidget* fileSection_;
    QWidget* resumeBox_;
    QCheckBox* resume_;
    QWidget* problemRow_;
    QLabel* problemText_;
    QWidget* outcomeBox_;
    widgets::StatusDot* outcomeDot_;
    QLabel* outcomeTitle_;
    QLabel* outcomeText_;
    QLabel* outcomeDetail_;
    // Beside the footer's buttons: what the dim save button still needs.
    QLabel* saveReason_ = nullptr;
    // The outcome the row shows, and whether a test was running at the last redraw: a result that
    // comes is scrolled into view.
    std::optional<WizardTestOutcome> shownOutcome_;
    bool testWasRunning_ = false;
    // The step shown at the last redraw, and whether a test ran then: a new step takes the focus on
    // its first control, a test's result is said as it comes.
    std::optional<WizardFlow::Step> shownStep_;
    bool testRanBefore_ = false;
    // A result that came is kept in view while the form around it settles, until the operator
    // scrolls.
    bool revealOutcome_ = false;

    // USB form.
    widgets::ActivitySpinner* camerasSpinner_;
    QPushButton* refreshCameras_;
    QLabel* locationLine_;
    QWidget* permissionBox_;
    widgets::StatusDot* permissionDot_;
    QLabel* permissionTitle_;
    QPushButton* permissionAction_;
    QLabel* permissionText_;
    QWidget* deviceArea_;
    QVBoxLayout* deviceRows_;
    std::string shownDevices_;
    QComboBox* format_;
    QLineEdit* fps_;

    // Network and video-link forms.
    QLabel* addressLabel_;
    QLabel* currentAddress_;
    QLineEdit* addressField_;
    QWidget* passwordGroup_;
    QLineEdit* passwordField_;
    QWidget* discoveryBox_;
    QPushButton* discover_;
    widgets::ActivitySpinner* discoverSpinner_;
    QLabel* discoverExplanation_;
    QLabel* discoveryMessage_;
    QVBoxLayout* candidateRows_;
    std::string shownCandidates_;
    std::vector<QWidget*> networkOnly_;
    QWidget* onlineCaption_;

    // File form.
    QWidget* localFile_;
    QPushButton* chooseFile_;
    QLabel* chosenPath_;
    QWidget* remoteFile_;
    QLineEdit* pathField_;
    QLabel* remoteNote_;
    QLineEdit* captureStart_;

    // Done step.
    widgets::StatusDot* testDot_;
    QLabel* testTitle_;
    QLabel* testText_;
    QLabel* testDetail_;
    QLineEdit* doneName_;
    widgets::KeyValueRow* originRow_;
    widgets::KeyValueRow* processorRow_;
    widgets::KeyValueRow* connectionRow_;
    widgets::KeyValueRow* resumeRow_;
    QWidget* saveErrorRow_;
    QLabel* saveErrorText_;
    widgets::InfoCaption* doneCaption_;

    // Footer.
    QPushButton* cancel_;
    QPushButton* back_;
    QPushButton* skipTest_;
    widgets::ActivitySpinner* footerSpinner_;
    QPushButton* primary_;
};

} // namespace orvane::camera_wizard
