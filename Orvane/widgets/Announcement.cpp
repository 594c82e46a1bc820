#include "widgets/Announcement.h"

#include "widgets/AccessibleView.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace orvane::widgets {

namespace {

class AnnouncementSign final : public QWidget, public AccessibleView {
public:
    AnnouncementSign(const QString& text, QWidget* window)
        : QWidget(window)
        , text_(text) {
        setObjectName(QString::fromLatin1(Announcement::signName));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        // One pixel in the corner: a view of no size counts as off screen.
        setGeometry(0, 0, 1, 1);
        adopt(this);
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::Notification; }
    QString accessibleText() const override { return text_; }

private:
    const QString text_;
};

bool isDialog(const QWidget* window) {
    return window->windowType() == Qt::Dialog || window->windowType() == Qt::Sheet;
}

// A screen reader reads a notification inside a dialog after the dialog's whole text (its title
// and every label in it, as if the operator had just come to it): a sign for a dialog goes in the
// window the dialog stands over, else in another window shown, where the text is said alone.
QWidget* outsideDialogs(QWidget* window) {
    QWidget* over = window;
    while (isDialog(over) && over->parentWidget() != nullptr) {
        over = over->parentWidget()->window();
    }
    if (!isDialog(over) && over->isVisible()) {
        return over;
    }
    for (QWidget* shown : QApplication::topLevelWidgets()) {
        if (shown->isVisible() && !isDialog(shown) && shown->windowType() == Qt::Window) {
            return shown;
        }
    }
    return window;
}

QWidget* windowFor(QWidget* near) {
    QWidget* window = nullptr;
    if (near != nullptr && near->isVisible()) {
        window = near->window();
    } else if (QWidget* active = QApplication::activeWindow()) {
        window = active;
    } else if (near != nullptr) {
        window = near->window();
    }
    return window != nullptr ? outsideDialogs(window) : nullptr;
}

} // namespace

void Announcement::say(QWidget* near, const QString& text) {
    const QString said = text.simplified();
    QWidget* window = windowFor(near);
    if (said.isEmpty() || window == nullptr) {
        return;
    }
    QList<AnnouncementSign*> signs =
        window->findChildren<AnnouncementSign*>(QString::fromLatin1(signName), Qt::FindDirectChildrenOnly);
    // The oldest are first among the children; they make room for the new one.
    for (qsizetype i = 0; i + keptPerWindow <= signs.size(); ++i) {
        delete signs[i];
    }
    auto* sign = new AnnouncementSign(said, window);
    // Shown at once, while the window is shown: the moment a screen reader speaks it.
    sign->show();
    QTimer::singleShot(keptMs, sign, [sign] { sign->deleteLater(); });
}

} // namespace orvane::widgets
