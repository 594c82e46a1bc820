#pragma once
// One stored region of a scene in the scene mask panel: its kind swatch, name, kind and point count,
// the switch that decides whether the engine uses it and the button that deletes it. Both go to the
// engine at once through the model; the row is disabled while the scene's regions are being saved.

#include "records/SceneRegion.h"

#include <QWidget>
#include <string>

class QCheckBox;
class QPushButton;

namespace orvane::app {
class AppModel;
}

namespace orvane::station {

class RegionRow : public QWidget {
    Q_OBJECT
public:
    RegionRow(app::AppModel& model, records::SceneRegion region, std::string sceneID, bool busy,
              QWidget* parent = nullptr);

    QCheckBox* enabledSwitch() const { return switch_; }
    QPushButton* deleteButton() const { return delete_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCheckBox* switch_;
    QPushButton* delete_;
};

} // namespace orvane::station
