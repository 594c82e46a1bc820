#pragma once
// A key and its value on one line: the key in a fixed column, the value in its colour with an
// optional status dot before it and an optional monospaced caption below it. Value and caption
// can be selected and copied, and wrap onto as many lines as they need, a long word (an address, a
// path) breaking anywhere rather than widening the row.

#include <QColor>
#include <QWidget>
#include <optional>

class QLabel;
class QTextEdit;

namespace orvane::widgets {

class StatusDot;

class KeyValueRow : public QWidget {
    Q_OBJECT

public:
    KeyValueRow(const QString& key, const QString& value, const QColor& valueColor,
                const std::optional<QColor>& dot = std::nullopt,
                const std::optional<QString>& caption = std::nullopt, QWidget* parent = nullptr);

    void setKey(const QString& key);
    QString key() const;
    void setValue(const QString& value);
    QString value() const;
    void setValueColor(const QColor& color);
    const QColor& valueColor() const { return valueColor_; }
    void setDot(const std::optional<QColor>& dot);
    const std::optional<QColor>& dot() const { return dot_; }
    void setCaption(const std::optional<QString>& caption);
    const std::optional<QString>& caption() const { return caption_; }

    static constexpr int keyColumnWidth = 118;

    QLabel* keyView() const { return key_; }
    QTextEdit* valueView() const { return value_; }
    QTextEdit* captionView() const { return captionLabel_; }
    StatusDot* dotView() const { return dotView_; }

private:
    QColor valueColor_;
    std::optional<QColor> dot_;
    std::optional<QString> caption_;
    QLabel* key_;
    QTextEdit* value_;
    QTextEdit* captionLabel_;
    StatusDot* dotView_;
};

} // namespace orvane::widgets
