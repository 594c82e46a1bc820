#pragma once
// A row of segments of which exactly one is chosen (pages of a panel, tabs of a screen, playback
// rates). The chosen segment is filled with the accent so it stands out from the others at a glance.
// Assistive technology reads it as a named row of tabs or group of options; it is one Tab stop, at
// the chosen segment, and the arrow keys move the choice along the row (ChoiceStops).

#include "widgets/ChoiceReading.h"

#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;
class QPushButton;

namespace orvane::widgets {

class SegmentedPicker : public QWidget {
    Q_OBJECT

public:
    // Read as `kind` in a row named `name`.
    SegmentedPicker(ChoiceKind kind, const QString& name, QWidget* parent = nullptr);

    // Appends a segment titled `title` that answers `id`; it is named `name` when one is given.
    // `stretch` makes the segments share the picker's width.
    QPushButton* addSegment(const QString& title, int id, const QString& name = {}, bool stretch = true);

    // Marks segment `id` chosen without announcing it (the model already knows).
    void setChosen(int id);
    int chosen() const;
    QAbstractButton* segment(int id) const;
    QButtonGroup* group() const { return group_; }

signals:
    // The operator chose segment `id`.
    void chosenByOperator(int id);

private:
    ChoiceKind kind_;
    QHBoxLayout* row_;
    QButtonGroup* group_;
};

} // namespace orvane::widgets
