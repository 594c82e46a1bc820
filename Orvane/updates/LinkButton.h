#pragma once
// A link: its text in the accent colour, underlined while the pointer is over it, with the pointing
// hand. Clicking it emits `clicked`; the owner opens the address. The text is never read as markup.

#include <QAbstractButton>
#include <QFont>

namespace orvane::updates {

class LinkButton : public QAbstractButton {
    Q_OBJECT

public:
    LinkButton(const QString& text, const QFont& font, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

} // namespace orvane::updates
