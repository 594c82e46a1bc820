#pragma once
// One source of the station's list: its kind symbol, name with the "Ativa" chip, location, kind,
// time origin and, when editing is offered, the "Editar" button. A click anywhere selects it; so
// do Space and Enter once the focus is on it, and the arrows go to the row above or below. A screen
// reader reads it as a list item named by the source, with what else it shows, selected while it
// is the selected source.

#include "records/Declarations.h"
#include "widgets/AccessibleView.h"

#include <QWidget>
#include <functional>
#include <string>

class QPushButton;

namespace orvane::widgets {
class Chip;
class PaintedText;
} // namespace orvane::widgets

namespace orvane::station {

class SourceRow : public QWidget, public widgets::AccessibleView {
    Q_OBJECT
public:
    SourceRow(const records::Source& source, bool selected, bool active, bool canEdit,
              QWidget* parent = nullptr);

    std::function<void()> onSelect;
    std::function<void()> onEdit;
    // An arrow asked for the row `delta` places down (negative: up).
    std::function<void(int delta)> onMove;
    // The row took the focus (from an arrow, a click or Tab).
    std::function<void()> onFocus;

    const std::string& sourceID() const { return sourceID_; }
    bool selected() const { return selected_; }

    QAccessible::Role accessibleRole() const override { return QAccessible::ListItem; }
    QString accessibleText() const override { return name_; }
    QString accessibleDescription() const override { return details_; }
    std::optional<bool> accessibleSelected() const override { return selected_; }
    QPushButton* editButton() const { return edit_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::string sourceID_;
    QString name_;
    QString details_;
    bool selected_;
    QPushButton* edit_ = nullptr;
};

} // namespace orvane::station
