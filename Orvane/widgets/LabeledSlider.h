#pragma once
// The labelled slider row of a form: its title at the leading edge, the slider, and its value in a
// right-aligned label of fixed width. The rows of one form share a label column, so their sliders
// start at the same x whatever the width of their titles.

#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class QLabel;
class QSlider;
class QWidget;

namespace orvane::widgets {

// Keeps the labels added to it as wide as the widest of them.
class LabelColumn : public QObject {
    Q_OBJECT

public:
    explicit LabelColumn(QObject* parent = nullptr);
    void add(QLabel* label);
    int width() const { return width_; }

private:
    std::vector<QPointer<QLabel>> labels_;
    int width_ = 0;
};

struct LabeledSlider {
    QWidget* row;
    QSlider* slider;
    QLabel* value;
};

// A row named `name` + "Row" with a slider named `name` and its value label named `name` + "Value"
// (`valueWidth` wide), its title aligned in `column`.
LabeledSlider labeledSlider(const QString& title, int valueWidth, LabelColumn& column, const QString& name);

} // namespace orvane::widgets
