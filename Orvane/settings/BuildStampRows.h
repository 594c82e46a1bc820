#pragma once
// Two row views of the general tab: the engine's build stamp beside the application's own, with a
// warning when they do not come from the same commit or the engine cannot tell its build; and the
// network binding the engine reports in force, with a warning when saved server changes wait for a
// restart. Both only read the model.

#include "app-model/ModelView.h"

#include <QWidget>

class QLabel;

namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::settings {

class LabeledValue;

class EngineBuildStampRow : public QWidget {
    Q_OBJECT
public:
    explicit EngineBuildStampRow(app::ModelView model, QWidget* parent = nullptr);

private:
    void refresh();
    const app::ModelView model_;
    LabeledValue* engine_;
    LabeledValue* app_;
    QWidget* warning_;
    QLabel* warningText_;
    platform::ObservationTracker* tracker_;
};

class ServerEffectiveRows : public QWidget {
    Q_OBJECT
public:
    explicit ServerEffectiveRows(app::ModelView model, QWidget* parent = nullptr);

private:
    void refresh();
    const app::ModelView model_;
    LabeledValue* inUse_;
    LabeledValue* auth_;
    QWidget* restart_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::settings
