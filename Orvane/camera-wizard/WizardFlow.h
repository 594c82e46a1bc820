#pragma once
// The camera wizard's state and its flow, without any widget: the step, the draft, the last test
// outcome, the in-flight flags and the save error, and what each button and each change of the
// engine connection does to them. The sheet draws it; tests drive it directly.
//
// Everything runs on the main thread. A test or a save that answers after the flow is gone, or
// after the engine connection changed, leaves nothing behind.

#include "app-model/GuardedOperation.h"
#include "camera-wizard/WizardRules.h"
#include "records/Declarations.h"
#include "records/ProbeResult.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>

namespace orvane::app {
class BusyOperations;
class LinkOperations;
struct LinkState;
class StationOperations;
struct StationState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::camera_wizard {

class WizardFlow : public QObject {
    Q_OBJECT
public:
    // The link, whose client tests and saves the camera, the station's sources and operations, and
    // the guarded runner of its steps.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::StationState& station;
        app::StationOperations& stationOps;
        app::BusyOperations& busyOps;
    };

    enum class Step { origin = 0, connection = 1, done = 2 };
    static std::optional<Step> stepFromRaw(int raw);

    // Adds a source when `editing` is none, else edits it.
    WizardFlow(Parts model, std::optional<records::Source> editing, QObject* parent = nullptr);
    ~WizardFlow() override;

    Parts model() const { return model_; }
    // The source being edited; null when one is being added.
    const records::Source* editing() const { return editing_.get(); }
    bool isEditing() const { return editing_ != nullptr; }

    Step step() const { return step_; }
    const CameraWizardDraft& draft() const { return draft_; }
    const std::optional<WizardTestOutcome>& outcome() const { return outcome_; }
    // A connection test is out; it holds the model's busy key "sourceprobe" until it is answered.
    bool testing() const { return testClaim_.has_value(); }
    bool saving() const { return saving_; }
    const std::optional<std::string>& saveError() const { return saveError_; }
    const std::optional<CameraWizardDraft>& initialDraft() const { return initialDraft_; }

    // The forms write the draft through these. `clearsError` is set by every control that
    // changes connection data.
    void editDraft(const std::function<void(CameraWizardDraft&)>& change, bool clearsError);
    void setSaveError(std::optional<std::string> text);

    // Derived values, recomputed at every call.
    connection::ProcessorProfile profile() const;
    std::string composedAddress() const;
    std::optional<std::string> connectionProblem() const;
    bool connectionChanged() const;
    bool testMatchesConnection() const;
    bool testIsValid() const;
    bool canSave() const;
    std::optional<std::string> currentAddressText() const;
    std::string connectionSummary() const;
    // Why saving is held back although the draft would be saved: the edited source is no longer
    // in the processor's list.
    std::optional<std::string> saveHold() const;

    // The footer's primary button.
    bool primaryEnabled() const;
    std::string primaryTitle() const;
    std::optional<std::string> primaryHelp() const;
    // Presses the primary button of the step (when it is enabled).
    void pressPrimary();

    // While editing with the connection unchanged, the done step is reached without a new test.
    bool canSkipTest() const;

    void select(WizardSourceKind kind);
    void proceed();
    void back();
    void runTest();
    void save();

    // Where the password of a tested address was written: nowhere, inside the address (where the
    // operator encodes it), or in the separate "Senha" field (which the wizard encodes itself).
    enum class PasswordPlace { none, address, field };
    static PasswordPlace passwordPlace(const CameraWizardDraft& draft);
    // The one-line text of a test answer.
    static std::string summaryFor(const records::ProbeResult& result, WizardSourceKind kind,
                                  PasswordPlace password = PasswordPlace::none);
    static std::string kindTitle(const std::optional<WizardSourceKind>& kind);

signals:
    // Any state of the flow changed.
    void changed();
    // The sheet should close: saved, or the edited source belongs to a processor no longer in use.
    void finished();

private:
    QCoro::Task<void> testBody();
    void watchGeneration();
    void generationChanged();
    void notify();

    const Parts model_;
    std::unique_ptr<const records::Source> editing_;
    Step step_ = Step::origin;
    CameraWizardDraft draft_;
    std::optional<WizardTestOutcome> outcome_;
    std::optional<app::BusyClaim> testClaim_;
    bool saving_ = false;
    // Counts the saves and the connections they were made on: an answer to a save made before the
    // connection changed finds the sheet already reset and is not shown.
    std::uint64_t saveTurn_ = 0;
    std::optional<std::string> saveError_;
    std::optional<CameraWizardDraft> initialDraft_;
    connection::EndpointGeneration seenGeneration_;
    std::string openedProfileID_;
    platform::ObservationTracker* generationWatch_ = nullptr;
};

} // namespace orvane::camera_wizard
