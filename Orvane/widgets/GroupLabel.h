#pragma once
// A group heading: small upper-case text, and an optional trailing text at the far end.

#include <QWidget>
#include <optional>

namespace orvane::widgets {

class PaintedText;

class GroupLabel : public QWidget {
    Q_OBJECT

public:
    explicit GroupLabel(const QString& text = {}, const std::optional<QString>& trailing = std::nullopt,
                        QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    void setTrailing(const std::optional<QString>& trailing);
    const std::optional<QString>& trailing() const { return trailing_; }

    PaintedText* textView() const { return text_; }
    PaintedText* trailingView() const { return trailingView_; }

private:
    std::optional<QString> trailing_;
    PaintedText* text_;
    PaintedText* trailingView_;
};

} // namespace orvane::widgets
