/*
 * Keeps a sheet open for as long as it holds a busy claim, and ties its redraws to observed state.
 * A subclass claims before sending and releases afterwards, and both ways of closing test that one
 * optional claim. Layout requests are handled apart, so the sheet's height follows its content.
 */
#include "settings/SharingSheet.h"

#include "app-model/BusyOperations.h"
#include "app-model/LinkState.h"
#include "connection/APIClient.h"
#include "platform/ObservationTracker.h"
#include "settings/ProcessorsWidgets.h"

#include <QCloseEvent>

namespace orvane::settings {

SharingSheet::SharingSheet(Parts model, std::shared_ptr<connection::APIClient> client, QWidget* parent)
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

bool SharingSheet::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // A line that learns its wrapped height later (a new font, a style) still gets its room.
    if (event->type() == QEvent::LayoutRequest) {
        fitSheetHeight(this);
    }
    return handled;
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
    // A refused key leaves claim_ empty, so the sheet can still be closed.
    claim_ = model_.busyOps.claim(std::move(key));
    return claim_.has_value();
}

bool SharingSheet::clientIsCurrent() const {
    model_.link.api.get();
    return client_ && client_->generation() == model_.linkOps.currentGeneration();
}

// refresh is pure virtual here, so a call from the base constructor would have no override to
// reach.
void SharingSheet::observe() {
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

} // namespace orvane::settings
