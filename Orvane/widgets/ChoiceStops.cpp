/*
 * Keeps a row of choices down to one Tab stop by changing the focus policies of its buttons. A
 * helper object owned by the row filters events of the row and its choices: changes in what can be
 * reached or is checked lead back to place(), which picks the stop afresh, and arrow keys go to
 * step(). Each button's original policy is kept in a property, since the live one is overwritten.
 */
#include "widgets/ChoiceStops.h"

#include "widgets/ChoiceReading.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace orvane::widgets {

namespace {

constexpr const char* kStops = "orvaneChoiceStops";
// The focus policy a choice was made with, kept while the row moves its Tab stop.
constexpr const char* kOwnPolicy = "orvaneChoiceOwnPolicy";

QList<QAbstractButton*> choicesOf(const QWidget* row) {
    QList<QAbstractButton*> choices;
    for (QAbstractButton* button : row->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        if (isChoice(button)) {
            choices.append(button);
        }
    }
    return choices;
}

bool reachable(const QAbstractButton* choice) {
    // isHidden() is true only for a choice hidden itself; isVisible() would rule out every choice
    // while the row's window is not yet shown.
    return choice->isEnabled() && !choice->isHidden();
}

class Stops final : public QObject {
public:
    Stops(QWidget* row, ChoiceStops::Arrows arrows)
        : QObject(row)
        , row_(row)
        , arrows_(arrows) {
        // The class has no Q_OBJECT, so findChild() cannot tell it from other child objects by
        // type; the name is what identifies it.
        setObjectName(QString::fromLatin1(kStops));
        row->installEventFilter(this);
    }

    void place() {
        const QList<QAbstractButton*> choices = choicesOf(row_);
        QAbstractButton* stop = nullptr;
        for (QAbstractButton* choice : choices) {
            // Must come before the policies are set below, which read the property that watch()
            // stores.
            watch(choice);
            if (stop == nullptr && choiceChosen(choice) && reachable(choice)) {
                stop = choice;
            }
        }
        // Reached with no stop when nothing is chosen or the chosen one is disabled or hidden: the
        // first reachable choice stands in. With none reachable, no choice takes Tab.
        for (qsizetype i = 0; stop == nullptr && i < choices.size(); ++i) {
            if (reachable(choices[i])) {
                stop = choices[i];
            }
        }
        // The stop keeps its own policy; the others only what it has besides Tab (a click).
        for (QAbstractButton* choice : choices) {
            const auto own = static_cast<Qt::FocusPolicy>(choice->property(kOwnPolicy).toInt());
            // A choice made with StrongFocus keeps ClickFocus while it is not the stop; one made
            // with TabFocus drops to NoFocus.
            const Qt::FocusPolicy besides = (own & Qt::ClickFocus) != 0 ? Qt::ClickFocus : Qt::NoFocus;
            choice->setFocusPolicy(choice == stop ? own : besides);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == row_) {
            // A choice is added as it is made, before it is marked a choice: placed once it is.
            if (event->type() == QEvent::ChildAdded) {
                QMetaObject::invokeMethod(this, &Stops::place, Qt::QueuedConnection);
            }
            return false;
        }
        switch (event->type()) {
        case QEvent::EnabledChange:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            place();
            return false;
        case QEvent::KeyPress:
            // The cast holds because the filter is installed only on the row, handled above, and
            // on buttons.
            return step(static_cast<QAbstractButton*>(watched), static_cast<QKeyEvent*>(event)->key());
        default:
            return false;
        }
    }

private:
    void watch(QAbstractButton* choice) {
        // Done once for each choice: on a later pass the policy may already be the reduced one,
        // and toggled would be connected again.
        if (choice->property(kOwnPolicy).isValid()) {
            return;
        }
        choice->setProperty(kOwnPolicy, static_cast<int>(choice->focusPolicy()));
        choice->installEventFilter(this);
        if (choice->isCheckable()) {
            connect(choice, &QAbstractButton::toggled, this, &Stops::place);
        }
    }

    // The arrows choose the next enabled choice along the row, as in a tab bar or a radio group.
    bool step(QAbstractButton* from, int key) {
        if (key != Qt::Key_Left && key != Qt::Key_Right) {
            return false;
        }
        const QList<QAbstractButton*> choices = choicesOf(row_);
        const qsizetype at = choices.indexOf(from);
        // Right goes forward in a left-to-right row and backward in a right-to-left one; Left is
        // the reverse.
        const int toward = (key == Qt::Key_Right) == (row_->layoutDirection() == Qt::LeftToRight) ? 1 : -1;
        // With choices A, B (disabled) and C, Right from A skips B and lands on C. Right from C
        // finds nothing and does not wrap round.
        for (qsizetype i = at + toward; at >= 0 && i >= 0 && i < choices.size(); i += toward) {
            if (reachable(choices[i])) {
                choices[i]->setFocus(Qt::TabFocusReason);
                if (arrows_ == ChoiceStops::Arrows::choose) {
                    // The click may choose the button, after which its toggled signal or
                    // setChoiceChosen() moves the Tab stop to it.
                    choices[i]->click();
                }
                break;
            }
        }
        // Left and Right are consumed even at the end of the row, so they do not also move the
        // focus in Qt's default way.
        return true;
    }

    QWidget* row_;
    ChoiceStops::Arrows arrows_;
};

Stops* stopsOf(const QWidget* row) {
    return row->findChild<Stops*>(QString::fromLatin1(kStops), Qt::FindDirectChildrenOnly);
}

} // namespace

void ChoiceStops::keep(QWidget* row, Arrows arrows) {
    // A row already kept goes on with the helper, and the arrow behaviour, of its first call; a
    // repeated call only places the stop again.
    Stops* stops = stopsOf(row);
    if (stops == nullptr) {
        stops = new Stops(row, arrows);
    }
    stops->place();
}

void ChoiceStops::place(QWidget* row) {
    // Null is accepted because setChoiceChosen() passes the button's parent, which may be missing.
    if (Stops* stops = row != nullptr ? stopsOf(row) : nullptr; stops != nullptr) {
        stops->place();
    }
}

} // namespace orvane::widgets
