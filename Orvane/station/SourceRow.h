#pragma once
// One source of the station's list: its kind symbol, name with the "Ativa" chip, location, kind,
// time origin and, when editing is offered, the "Editar" button. A click anywhere selects it.

#include "records/Declarations.h"

#include <QWidget>
#include <functional>

class QPushButton;

namespace orvane::widgets {
class Chip;
class PaintedText;
} // namespace orvane::widgets

namespace orvane::station {

class SourceRow : public QWidget {
    Q_OBJECT
public:
    SourceRow(const records::Source& source, bool selected, bool active, bool canEdit,
              QWidget* parent = nullptr);

    std::function<void()> onSelect;
    std::function<void()> onEdit;

    bool selected() const { return selected_; }
    QPushButton* editButton() const { return edit_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool selected_;
    QPushButton* edit_ = nullptr;
};

} // namespace orvane::station
