#include "settings/EngineSettingsTab.h"

#include "platform/ObservationTracker.h"

namespace orvane::settings {

EngineSettingsTab::EngineSettingsTab(QWidget* parent)
    : QWidget(parent) {}

void EngineSettingsTab::observe() {
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

void EngineSettingsTab::refreshNow() {
    tracker_->refreshNow();
}

void EngineSettingsTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load();
}

void EngineSettingsTab::load() {
    loadFields();
    refreshNow();
}

} // namespace orvane::settings
