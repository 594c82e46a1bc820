#pragma once
// Two row views of the general tab: the engine's build stamp beside the application's own, with a
// warning when they do not come from the same commit or the engine cannot tell its build; and the
// network binding the engine reports in force, with a warning when saved server changes wait for a
// restart. Both only read the model.

#include <QWidget>

class QLabel;

namespace orvane::app {
struct LinkState;
struct SettingsState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::settings {

class LabeledValue;

class EngineBuildStampRow : public QWidget {
    Q_OBJECT
public:
    explicit EngineBuildStampRow(const app::LinkState& link, QWidget* parent = nullptr);

private:
    void refresh();
    const app::LinkState& link_;
    LabeledValue* engine_;
    LabeledValue* app_;
    QWidget* warning_;
    QLabel* warningText_;
    platform::ObservationTracker* tracker_;
};

class ServerEffectiveRows : public QWidget {
    Q_OBJECT
public:
    ServerEffectiveRows(const app::LinkState& link, const app::SettingsState& settings,
                        QWidget* parent = nullptr);

private:
    void refresh();
    const app::LinkState& link_;
    const app::SettingsState& settings_;
    LabeledValue* inUse_;
    LabeledValue* auth_;
    QWidget* restart_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::settings
