#pragma once
// The frame of the sheets of the sharing section (read key, linked server): each works with the API
// client it was built with and only while that client's endpoint generation is the model's current
// one, keeps the error of its last request, redraws by observation, and cannot be closed while its
// request is out. The request holds a busy key of the model for as long as it is out, so a second
// press that lands before the sheet redraws sends nothing.

#include "app-model/GuardedOperation.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>
#include <string>

namespace orvane::app {
class BusyOperations;
class LinkOperations;
struct LinkState;
} // namespace orvane::app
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
    // The link, whose current generation the sheet's client must carry, and the busy keys a request
    // holds.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        app::BusyOperations& busyOps;
    };

    ~SharingSheet() override;

    bool busy() const { return claim_.has_value(); }
    // Closes the sheet, unless its request is out.
    void reject() override;

protected:
    SharingSheet(Parts model, std::shared_ptr<connection::APIClient> client, QWidget* parent);

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Whether the sheet's client is the current connection's. Read through the observed client, so a
    // new connection redraws the sheet.
    bool clientIsCurrent() const;
    // Starts redrawing by observation; called once, at the end of the sheet's constructor.
    void observe();
    virtual void refresh() = 0;

    // Takes the model's busy key `key` for the request about to go out: false, and nothing taken,
    // while it is held already. The key goes at `release`, or with the sheet.
    bool claim(std::string key);
    void release() { claim_.reset(); }

    const Parts model_;
    std::shared_ptr<connection::APIClient> client_;
    std::optional<QString> error_;

private:
    std::optional<app::BusyClaim> claim_;
    platform::ObservationTracker* tracker_ = nullptr;
};

} // namespace orvane::settings
