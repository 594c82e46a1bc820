#pragma once
// The panel look: content padded on all edges over a rounded panel (radius 8) with a 1-point
// border. Screens give a view this look through panel(content, padding, raised).

#include <QWidget>

class QPainter;

namespace orvane::widgets {

class PanelModifier : public QWidget {
    Q_OBJECT

public:
    // Takes `content` into the panel (it becomes the panel's child).
    explicit PanelModifier(QWidget* content, int padding = 12, bool raised = false,
                           QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    void setPadding(int padding);
    int padding() const { return padding_; }
    void setRaised(bool raised);
    bool raised() const { return raised_; }

    static constexpr qreal cornerRadius = 8;

    // Draws the panel background and border into `rect`, for delegates and canvases.
    static void paint(QPainter& painter, const QRectF& rect, bool raised);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* content_;
    int padding_;
    bool raised_;
};

// Wraps `content` in the panel look.
PanelModifier* panel(QWidget* content, int padding = 12, bool raised = false);

} // namespace orvane::widgets
