#include "settings/EngineSettingsTab.h"

#include "platform/ObservationTracker.h"
#include "widgets/ProminentButton.h"

#include <QHBoxLayout>
#include <QPushButton>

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

EngineSettingsTab::SaveRow EngineSettingsTab::saveRow(std::function<void()> onSave,
                                                      std::function<void()> onReload) {
    auto* row = new QHBoxLayout();
    auto* save = new QPushButton(QStringLiteral("Salvar no motor"));
    save->setObjectName("saveButton");
    widgets::makeProminent(save);
    connect(save, &QPushButton::clicked, this, std::move(onSave));
    auto* reload = new QPushButton(QStringLiteral("Recarregar"));
    reload->setObjectName("reloadButton");
    connect(reload, &QPushButton::clicked, this, std::move(onReload));
    row->addWidget(save);
    row->addWidget(reload);
    row->addStretch(1);
    return {row, save};
}

} // namespace orvane::settings
