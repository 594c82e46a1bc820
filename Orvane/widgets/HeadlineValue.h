#pragma once
// A headline value: a small upper-case label over a large value that wraps onto as many lines as
// it needs and can be selected.

#include <QColor>
#include <QWidget>

class QLabel;

namespace orvane::widgets {

class PaintedText;

class HeadlineValue : public QWidget {
    Q_OBJECT

public:
    HeadlineValue(const QString& label, const QString& value, const QColor& color, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const;
    void setValue(const QString& value);
    QString value() const;
    void setColor(const QColor& color);
    const QColor& color() const { return color_; }

    PaintedText* labelView() const { return label_; }
    QLabel* valueView() const { return value_; }

private:
    QColor color_;
    PaintedText* label_;
    QLabel* value_;
};

} // namespace orvane::widgets
