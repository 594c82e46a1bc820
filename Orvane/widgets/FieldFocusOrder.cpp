#include "widgets/FieldFocusOrder.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>

namespace orvane::widgets {

namespace {

class FocusAfterTelling final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn || watched == passing_ || !QAccessible::isActive()) {
            return false;
        }
        auto* field = qobject_cast<QLineEdit*>(watched);
        // Only a field that holds the focus itself: a spin box or an editable combo box hands its
        // line edit the focus event directly, once it has been told.
        if (field == nullptr || QApplication::focusWidget() != field) {
            return false;
        }
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        QMetaObject::invokeMethod(
            this,
            [this, field = QPointer<QLineEdit>(field), reason] {
                // Gone, or the focus moved on meanwhile: the field already had its focus out.
                if (field == nullptr || !field->hasFocus()) {
                    return;
                }
                QFocusEvent later(QEvent::FocusIn, reason);
                passing_ = field;
                QCoreApplication::sendEvent(field, &later);
                passing_ = nullptr;
            },
            Qt::QueuedConnection);
        return true;
    }

private:
    QPointer<QObject> passing_;
};

} // namespace

void FieldFocusOrder::install() {
    static QObject* const filter = [] {
        auto* made = new FocusAfterTelling(qApp);
        qApp->installEventFilter(made);
        return made;
    }();
    (void)filter;
}

} // namespace orvane::widgets
