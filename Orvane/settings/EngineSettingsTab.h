#pragma once
// The frame of a settings tab that edits the engine's values: it copies them into its form each time
// it is shown and refreshes by observation once its form is built.

#include <QWidget>
#include <functional>

class QHBoxLayout;
class QPushButton;

namespace orvane::app {
struct LinkState;
class LinkOperations;
struct SettingsState;
class SettingsOperations;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::settings {

class EngineSettingsTab : public QWidget {
    Q_OBJECT
public:
    // What every engine tab reads and calls: the link with the engine (its connection, client,
    // generation and access) and the engine's settings with their saving.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::SettingsState& settings;
        app::SettingsOperations& settingsOps;
    };

    // Copies the engine's values in (the fields the engine does not report keep theirs), then
    // refreshes.
    void load();

protected:
    explicit EngineSettingsTab(QWidget* parent = nullptr);

    // Starts observing the model; called once, at the end of the tab's constructor.
    void observe();
    void refreshNow();
    void showEvent(QShowEvent* event) override;

    virtual void refresh() = 0;
    virtual void loadFields() = 0;

    // The row that ends a tab: "Salvar no motor" (prominent) and "Recarregar", then a stretch, so a
    // tab may add more at its end. `onSave` and `onReload` run on their clicks.
    struct SaveRow {
        QHBoxLayout* row;
        QPushButton* save;
    };
    SaveRow saveRow(std::function<void()> onSave, std::function<void()> onReload);

private:
    platform::ObservationTracker* tracker_ = nullptr;
};

} // namespace orvane::settings
