#pragma once
// An info symbol followed by a caption text.

#include <QWidget>

namespace orvane::widgets {

class PaintedText;

class InfoCaption : public QWidget {
    Q_OBJECT

public:
    explicit InfoCaption(const QString& text = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

    PaintedText* iconView() const { return icon_; }
    PaintedText* textView() const { return text_; }

private:
    PaintedText* icon_;
    PaintedText* text_;
};

} // namespace orvane::widgets
