#include "widgets/KeyboardMenu.h"

#include "platform/OperatorPress.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace orvane::widgets {

namespace {

constexpr const char* watcherName = "keyboardMenuFirstItem";
constexpr int afterActivationMs = 60;

class FirstItem : public QObject {
public:
    explicit FirstItem(QMenu* menu)
        : QObject(menu)
        , menu_(menu) {
        setObjectName(QString::fromLatin1(watcherName));
        menu->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == menu_ && event->type() == QEvent::Show && !platform::OperatorPress::pointerPress()) {
            // Once it is shown, and after the window under it told the screen reader it is active
            // again (the popup's grab of the keys, on X): the item is then the last focus it hears.
            QTimer::singleShot(afterActivationMs, this, [this] {
                if (menu_ == nullptr || !menu_->isVisible() || menu_->activeAction() != nullptr) {
                    return;
                }
                for (QAction* action : menu_->actions()) {
                    if (!action->isSeparator() && action->isVisible() && action->isEnabled()) {
                        menu_->setActiveAction(action);
                        break;
                    }
                }
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QMenu> menu_;
};

} // namespace

void KeyboardMenu::startOnFirstItem(QMenu* menu) {
    if (menu != nullptr &&
        menu->findChild<QObject*>(QString::fromLatin1(watcherName), Qt::FindDirectChildrenOnly) == nullptr) {
        new FirstItem(menu);
    }
}

} // namespace orvane::widgets
