#include "widgets/Announcement.h"

#include "widgets/AccessibleView.h"

#include <QApplication>
#include <QChildEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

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

void showSign(QWidget* window, const QString& said) {
    QList<AnnouncementSign*> signs = window->findChildren<AnnouncementSign*>(
        QString::fromLatin1(Announcement::signName), Qt::FindDirectChildrenOnly);
    // The oldest are first among the children; they make room for the new one.
    for (qsizetype i = 0; i + Announcement::keptPerWindow <= signs.size(); ++i) {
        delete signs[i];
    }
    auto* sign = new AnnouncementSign(said, window);
    // Shown at once, while the window is shown: the moment a screen reader speaks it.
    sign->show();
    QTimer::singleShot(Announcement::keptMs, sign, [sign] { sign->deleteLater(); });
}

// What waits for the application to settle, and the watch on its views that tells when it has:
// the watch is on only while something waits.
class SettleWatch final : public QObject {
public:
    static SettleWatch& instance() {
        static QPointer<SettleWatch> watch;
        if (!watch) {
            watch = new SettleWatch;
        }
        return *watch;
    }

    void add(QWidget* window, const QString& said) {
        if (waiting_.empty()) {
            qApp->installEventFilter(this);
            longest_.start();
        }
        waiting_.push_back({window, said});
        quiet_.start();
    }

    bool waiting() const { return !waiting_.empty(); }

    void sayAll() {
        quiet_.stop();
        longest_.stop();
        qApp->removeEventFilter(this);
        for (const Waiting& text : std::exchange(waiting_, {})) {
            // A window that went with what it had to say takes it along; one that hid meanwhile
            // leaves it to the window the operator is in.
            if (!text.window) {
                continue;
            }
            QWidget* window = text.window->isVisible() ? text.window.data() : windowFor(nullptr);
            if (window != nullptr) {
                showSign(window, text.said);
            }
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) {
            return false;
        }
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ChildRemoved:
        case QEvent::ParentChange:
            quiet_.start();
            break;
        case QEvent::ChildAdded:
            // A view added, not the timers and animations the views keep.
            if (const QObject* child = static_cast<QChildEvent*>(event)->child();
                child != nullptr && child->isWidgetType()) {
                quiet_.start();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    struct Waiting {
        QPointer<QWidget> window;
        QString said;
    };

    SettleWatch()
        : QObject(qApp) {
        quiet_.setSingleShot(true);
        quiet_.setInterval(Announcement::quietMs);
        longest_.setSingleShot(true);
        longest_.setInterval(Announcement::longestWaitMs);
        connect(&quiet_, &QTimer::timeout, this, &SettleWatch::sayAll);
        connect(&longest_, &QTimer::timeout, this, &SettleWatch::sayAll);
    }

    std::vector<Waiting> waiting_;
    QTimer quiet_;
    QTimer longest_;
};

} // namespace

void Announcement::say(QWidget* near, const QString& text) {
    const QString said = text.simplified();
    QWidget* window = windowFor(near);
    if (said.isEmpty() || window == nullptr) {
        return;
    }
    SettleWatch::instance().add(window, said);
}

bool Announcement::waiting() {
    return SettleWatch::instance().waiting();
}

void Announcement::sayWaitingNow() {
    SettleWatch::instance().sayAll();
}

} // namespace orvane::widgets
