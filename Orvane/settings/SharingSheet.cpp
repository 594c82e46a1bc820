#include "settings/SharingSheet.h"

#include "app-model/AppModel.h"
#include "platform/ObservationTracker.h"

#include <QCloseEvent>

namespace orvane::settings {

SharingSheet::SharingSheet(app::AppModel& model, std::shared_ptr<connection::APIClient> client,
                           QWidget* parent)
    : QDialog(parent)
    , model_(model)
    , client_(std::move(client)) {
    setWindowModality(Qt::WindowModal);
}

SharingSheet::~SharingSheet() = default;

void SharingSheet::reject() {
    if (!busy()) {
        QDialog::reject();
    }
}

void SharingSheet::closeEvent(QCloseEvent* event) {
    if (busy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool SharingSheet::claim(std::string key) {
    if (claim_) {
        return false;
    }
    claim_ = model_.claim(std::move(key));
    return claim_.has_value();
}

bool SharingSheet::clientIsCurrent() const {
    model_.api.get();
    return client_ && client_->generation() == model_.epochs.current;
}

void SharingSheet::observe() {
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

} // namespace orvane::settings
