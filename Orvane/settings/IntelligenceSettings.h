#pragma once
// The "Inteligência" tab: the optional language-model provider of the engine (saved through the
// provider endpoints, tested by the engine) with its last known status, and the consents for
// public-context look-ups (saved as a patch of the public-context section only).
//
// As every engine tab, its form belongs to one endpoint generation: the provider is saved only once
// the engine in use reported its configuration (read again each time the tab is shown until it
// did), the consents only once it reported that section.

#include "records/EngineSettings.h"
#include "records/Provider.h"
#include "records/RawObject.h"
#include "records/SettingsPatch.h"
#include "settings/EngineSections.h"
#include "settings/EngineSettingsTab.h"
#include "settings/FormBindings.h"
#include "widgets/FocusHold.h"

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::app {
struct BusyState;
} // namespace orvane::app

namespace orvane::settings {

class LabeledValue;

class IntelligenceSettings : public EngineSettingsTab {
    Q_OBJECT
public:
    // The engine tab's parts; its busy keys also tell a provider test under way.
    using Parts = EngineSettingsTab::Parts;
    explicit IntelligenceSettings(Parts model, QWidget* parent = nullptr);
    ~IntelligenceSettings() override;

    // The host of the aircraft-data service the engine asks for ADS-B positions.
    static constexpr const char* adsbHost = "opensky-network.org";

    records::ProviderConfig providerConfig() const;
    records::SettingsPatch publicContextPatch() const;
    // "Salvar provedor": sends the provider and forgets the typed key.
    void saveProvider();
    void savePublicContext();
    bool hasEdits() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh() override;
    void loadFields(bool keepEdits) override;
    // Each part of the form on its own, with or without the operator's edits.
    void loadProviderFields(bool keepEdits);
    void loadContextFields(bool keepEdits);
    void refreshStatus();
    void updateDependents();

    const Parts model_;
    FormGate providerGate_;
    FormGate contextGate_;
    std::optional<std::optional<records::EngineSettings>> seenSettings_;
    std::optional<std::optional<records::ProviderConfig>> seenProvider_;

    // The provider's fields and the public context's (each saved on its own); the ones below are
    // those the tab's dependents and its save read.
    FormTable<records::ProviderConfig, records::ProviderConfig> provider_;
    EngineForm context_;
    LineEditBinding* apiKey_;
    CheckBinding* external_;
    CheckBinding* ctxEnabled_;
    CheckBinding* adsb_;
    CheckBinding* sats_;
    CheckBinding* autoContext_;
    CheckBinding* shareSite_;
    CheckBinding* coarseArea_;

    QLabel* apiKeyLabel_;
    QPushButton* saveProvider_;
    QPushButton* testProvider_;
    widgets::FocusHold focusHold_{this};
    QWidget* testing_;
    QPushButton* saveContext_;
    QLabel* absentNote_;
    QVBoxLayout* statusRows_;
    QWidget* statusDot_;
    QLabel* statusText_;
    QLabel* statusMessage_;
    LabeledValue* models_;
    LabeledValue* capabilities_;
    LabeledValue* execution_;
    QWidget* lockRow_;
    QLabel* lockText_;
    QWidget* noImageRow_;
    LabeledValue* checkedAt_;
    QLabel* unavailable_;
    QLabel* modelMissing_;
};

} // namespace orvane::settings
