#pragma once
// A statistic tile: a small upper-case label over a value (with an optional status dot), on a
// panel that takes the full width offered.

#include <QColor>
#include <QWidget>
#include <optional>

namespace orvane::widgets {

class PaintedText;
class StatusDot;

class StatTile : public QWidget {
    Q_OBJECT

public:
    StatTile(const QString& label, const QString& value, const QColor& color,
             const std::optional<QColor>& dot = std::nullopt,
             const std::optional<QString>& help = std::nullopt, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const;
    void setValue(const QString& value);
    QString value() const;
    void setColor(const QColor& color);
    QColor color() const;
    void setDot(const std::optional<QColor>& dot);
    const std::optional<QColor>& dot() const { return dot_; }
    void setHelp(const std::optional<QString>& help);
    const std::optional<QString>& help() const { return help_; }

    PaintedText* labelView() const { return label_; }
    PaintedText* valueView() const { return value_; }
    StatusDot* dotView() const { return dotView_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> dot_;
    std::optional<QString> help_;
    PaintedText* label_;
    PaintedText* value_;
    StatusDot* dotView_;
};

} // namespace orvane::widgets
