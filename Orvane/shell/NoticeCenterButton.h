#pragma once
// The header's bell: "bell" while every notice is read, else "bell.badge" in the colour of the worst
// unread level with a count badge ("9+" from ten on). A click opens the notice center below it and
// marks every notice read, or closes it again, marking nothing.

#include "shell/NoticeCenterPopover.h"
#include "widgets/Symbols.h"

#include <QColor>
#include <QPointer>
#include <QPushButton>
#include <optional>

namespace orvane::app {
class NoticesOperations;
struct NoticesState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::widgets {
class PaintedText;
} // namespace orvane::widgets

namespace orvane::shell {

class NoticeCenterButton : public QPushButton {
    Q_OBJECT

public:
    // The notices it counts, and the operations that open and close the center and mark them read.
    struct Parts {
        const app::NoticesState& noticeBoard;
        app::NoticesOperations& noticesOps;
    };

    // The unread count on its capsule, over the bell's top trailing corner.
    class Badge : public QWidget {
    public:
        explicit Badge(QWidget* parent);
        void setText(const QString& text);
        QString text() const;
        void setFill(const QColor& fill);
        const QColor& fill() const { return fill_; }

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        widgets::PaintedText* label_;
        QColor fill_;
    };

    explicit NoticeCenterButton(Parts model, QWidget* parent = nullptr);
    ~NoticeCenterButton() override;

    const widgets::SymbolName& symbol() const { return symbol_; }
    QColor symbolColor() const;
    // The badge's text while it shows.
    std::optional<QString> badgeText() const;
    QColor badgeColor() const;
    // The notice center while it is open.
    NoticeCenterPopover* popover() const { return popover_; }

    // "9+" from ten on, else the count.
    static QString badgeText(std::size_t unread);
    // "Histórico de mensagens", "1 mensagem nova", "N mensagens novas".
    static QString helpText(std::size_t unread);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void openCenter();
    void closeCenter();
    void place();

    const Parts model_;
    widgets::SymbolName symbol_;
    widgets::PaintedText* bell_;
    Badge* badge_;
    QPointer<NoticeCenterPopover> popover_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::shell
