#pragma once
// The scene tab's stream time calibration (live sources only): how to measure the stream's delay,
// the form that declares the latency and its uncertainty for the selected source, the outcome of
// the last save, removal or revalidation, and what the engine applies to the active capture (or,
// for another source, the declaration the source stores).
//
// The panel asks the engine itself. Each answer belongs to the source it was sent for: it is applied
// only while the endpoint generation it was sent under is current and that source is still the
// selected one, so one source's answer never fills another source's form.

#include "records/TimeCalibration.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace orvane::app {
class BusyOperations;
class LinkOperations;
struct LinkState;
struct NavigationState;
class StationOperations;
} // namespace orvane::app
namespace orvane::connection {
class APIClient;
}
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class ActivitySpinner;
class KeyValueRow;
class PaintedText;
class SelectableText;
} // namespace orvane::widgets

namespace orvane::station {

class TimeCalibrationPanel : public QWidget {
    Q_OBJECT
public:
    // The link, the selected source, the station's operations and the guarded runner of the
    // calibration's steps.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::NavigationState& navigation;
        app::StationOperations& stationOps;
        app::BusyOperations& busyOps;
    };

    explicit TimeCalibrationPanel(Parts model, QWidget* parent = nullptr);

    // Fills the form from the selected source's stored declaration and clears outcome and error.
    void loadFields();
    void save();
    void remove();
    void revalidate();

    void setExpanded(bool expanded);
    bool saving() const { return saving_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::optional<records::TimeCalibrationResponse>& result() const { return result_; }

private:
    using Operation =
        std::function<QCoro::Task<records::TimeCalibrationResponse>(std::shared_ptr<connection::APIClient>)>;

    void refresh();
    // Whether the fields take the stored calibration again once the engine has answered.
    enum class Refill { no, yes };
    void run(const std::string& sourceID, Operation operation, Refill refill = Refill::yes);
    void fillFrom(const std::optional<records::TimeCalibration>& stored);
    void showOutcome();
    void setMethod(const std::string& method);
    std::string method() const;

    const Parts model_;
    bool saving_ = false;
    std::optional<std::string> error_;
    std::optional<records::TimeCalibrationResponse> result_;
    // The source the shown outcome belongs to.
    std::optional<std::string> resultFor_;

    QToolButton* disclosure_;
    QWidget* body_;
    QLineEdit* latency_;
    QLineEdit* uncertainty_;
    QComboBox* method_;
    QComboBox* validity_;
    QLineEdit* note_;
    QWidget* problemBox_;
    widgets::PaintedText* problem_;
    widgets::ActivitySpinner* spinner_;
    QPushButton* save_;
    QPushButton* remove_;
    QPushButton* revalidate_;
    QWidget* errorBox_;
    widgets::SelectableText* errorText_;
    widgets::SelectableText* outcomeMessage_;
    widgets::PaintedText* correlation_;
    widgets::KeyValueRow* state_;
    widgets::SelectableText* stateMessage_;
    widgets::KeyValueRow* latencyRow_;
    widgets::KeyValueRow* uncertaintyRow_;
    widgets::KeyValueRow* validityRow_;
    widgets::KeyValueRow* versionRow_;
    widgets::PaintedText* storedNote_;
    platform::ObservationTracker* tracker_ = nullptr;
};

} // namespace orvane::station
