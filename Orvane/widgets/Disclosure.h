#pragma once
// A titled group whose content is shown only while it is open. It starts closed and keeps its own
// open state; the title is a flat toggle with a disclosure arrow.

#include <QWidget>

class QFont;
class QToolButton;

namespace orvane::widgets {

class Disclosure : public QWidget {
    Q_OBJECT
public:
    Disclosure(const QString& title, const QFont& font, QWidget* parent = nullptr);
    QWidget* content() const { return content_; }
    QToolButton* toggle() const { return toggle_; }
    bool isOpen() const;
    void setOpen(bool open);

private:
    QToolButton* toggle_;
    QWidget* content_;
};

} // namespace orvane::widgets
