#pragma once
// The frame of a settings tab that edits the engine's values: it copies them into its form each time
// it is shown and refreshes by observation once its form is built.

#include <QWidget>
#include <functional>

class QHBoxLayout;
class QPushButton;

namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::settings {

class EngineSettingsTab : public QWidget {
    Q_OBJECT
public:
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
