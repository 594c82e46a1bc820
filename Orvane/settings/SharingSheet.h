#pragma once
// The frame of the sheets of the sharing section (read key, linked server): each works with the API
// client it was built with and only while that client's endpoint generation is the model's current
// one, keeps the error of its last request, redraws by observation, and cannot be closed while its
// request is out.

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

namespace orvane::app {
class AppModel;
}
namespace orvane::connection {
class APIClient;
}
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::settings {

class SharingSheet : public QDialog {
    Q_OBJECT
public:
    ~SharingSheet() override;

    bool busy() const { return busy_; }
    // Closes the sheet, unless its request is out.
    void reject() override;

protected:
    SharingSheet(app::AppModel& model, std::shared_ptr<connection::APIClient> client, QWidget* parent);

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Whether the sheet's client is the current connection's. Read through the observed client, so a
    // new connection redraws the sheet.
    bool clientIsCurrent() const;
    // Starts redrawing by observation; called once, at the end of the sheet's constructor.
    void observe();
    virtual void refresh() = 0;

    app::AppModel& model_;
    std::shared_ptr<connection::APIClient> client_;
    bool busy_ = false;
    std::optional<QString> error_;

private:
    platform::ObservationTracker* tracker_ = nullptr;
};

} // namespace orvane::settings
