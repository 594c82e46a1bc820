#pragma once
// One sky or ground region in a list, with a switch that decides whether the engine uses it and a
// button that deletes it. Inside the region editor (`inSession`) both change the edit session and
// are sent with the next save; elsewhere they go to the engine at once.

#include "records/SceneRegion.h"

#include <QWidget>
#include <functional>
#include <string>

class QCheckBox;
class QGraphicsOpacityEffect;
class QPushButton;

namespace orvane::app {
class RegionEditingOperations;
class StationOperations;
} // namespace orvane::app
namespace orvane::widgets {
class PaintedText;
class PlainSymbolButton;
} // namespace orvane::widgets

namespace orvane::regions {

class RegionSwatch;

class RegionRow : public QWidget {
    Q_OBJECT

public:
    // The operations it calls: the station's for a saved region, the region editor's for one in the
    // open edit.
    struct Parts {
        app::StationOperations& stationOps;
        app::RegionEditingOperations& regionEditorOps;
    };

    RegionRow(Parts model, QWidget* parent = nullptr);

    // `saving`: a save of the scene's regions is in flight, so the row is disabled.
    void setRegion(const records::SceneRegion& region, const std::string& sceneID, bool inSession,
                   bool saving);
    const records::SceneRegion& region() const { return region_; }
    QCheckBox* enabledSwitch() const { return enabled_; }
    // Inside the editor: chooses the row's area to adjust on the picture.
    QPushButton* chooseButton() const { return choose_; }

    // After "Ajustar" chose the area.
    std::function<void()> onChosen;

    // The texts of a row.
    static QString name(const records::SceneRegion& region);
    static QString detail(const records::SceneRegion& region);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void toggled(bool on);
    void remove();
    void choose();

    const Parts model_;
    records::SceneRegion region_;
    std::string sceneID_;
    bool inSession_ = false;

    RegionSwatch* swatch_;
    widgets::PaintedText* name_;
    widgets::PaintedText* detail_;
    QPushButton* choose_;
    QCheckBox* enabled_;
    widgets::PlainSymbolButton* trash_;
    QGraphicsOpacityEffect* fade_;
};

} // namespace orvane::regions
