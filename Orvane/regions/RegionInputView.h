#pragma once
// The transparent layer of the region editor that takes every mouse and key event over the live
// picture and hands it on as five callbacks, in the layer's own coordinates (origin top left, y
// down). It keeps no state beyond the callbacks.
//
// A double click arrives from Qt as press, release, double click, release: the first press is
// reported with the click count 1 and the double click as a second press with the count 2, never
// as another single press. Besides the editor's keys (Return, Escape, Delete, Ctrl+Z) it takes the
// keyboard's own way through the editor: the arrows (with Shift for a bigger step), Space, and Page
// Down and Page Up. Keys the editor does not use (Tab among them) go on to the parent.

#include <QKeyEvent>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvane::regions {

class RegionInputView : public QWidget {
    Q_OBJECT

public:
    enum class Key { enter, escape, del, undo, left, right, up, down, space, nextPoint, previousPoint };

    explicit RegionInputView(QWidget* parent = nullptr);

    // The editor key of a key press, or nothing for a key the editor does not use.
    static std::optional<Key> map(const QKeyEvent& event);

    std::function<void(QPointF point, int clickCount)> onClick;
    std::function<void(QPointF point)> onDrag;
    std::function<void()> onDragEnd;
    std::function<void(std::optional<QPointF> point)> onMove;
    // `bigStep`: Shift was held (for the arrows).
    std::function<void(Key key, bool bigStep)> onKey;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace orvane::regions
