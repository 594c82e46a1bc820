#pragma once
// What the Tab key goes through in a window, pressed as a user does, and where it goes against
// reading order: from one stop to the next, a step back up the window (the next stop wholly above
// the one before in the panel that holds both) or leftwards along a row.

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <vector>

namespace orvane::testing {

// The stops Tab goes through, from `first` (given the focus) until the focus comes back to it or
// leaves `root`, at most `limit` presses.
inline std::vector<QWidget*> tabWalk(QWidget* root, QWidget* first, int limit = 400) {
    std::vector<QWidget*> stops;
    first->setFocus(Qt::TabFocusReason);
    QWidget* at = QApplication::focusWidget();
    for (int press = 0; press < limit && at != nullptr && (root == at || root->isAncestorOf(at)); ++press) {
        stops.push_back(at);
        QTest::keyClick(at, Qt::Key_Tab);
        at = QApplication::focusWidget();
        if (at == stops.front()) {
            break;
        }
    }
    return stops;
}

// The steps of `stops` that go against reading order, as "from → to".
inline QStringList readingOrderFaults(const std::vector<QWidget*>& stops) {
    const auto name = [](const QWidget* widget) {
        const QString given = widget->objectName();
        return QStringLiteral("%1 %2").arg(widget->metaObject()->className(), given);
    };
    QStringList faults;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        QWidget* from = stops[i - 1];
        QWidget* to = stops[i];
        if (from->isAncestorOf(to) || to->isAncestorOf(from)) {
            continue;
        }
        // The children of the nearest common ancestor that hold each of them.
        QWidget* fromBranch = from;
        while (fromBranch->parentWidget() != nullptr && !fromBranch->parentWidget()->isAncestorOf(to)) {
            fromBranch = fromBranch->parentWidget();
        }
        QWidget* toBranch = to;
        while (toBranch->parentWidget() != fromBranch->parentWidget() &&
               toBranch->parentWidget() != nullptr) {
            toBranch = toBranch->parentWidget();
        }
        const QRect a = fromBranch->geometry();
        const QRect b = toBranch->geometry();
        const bool above = b.bottom() < a.top();
        const auto middle = [](const QRect& r) { return r.top() + r.height() / 2; };
        // Plainly on one row: each one's top above the other's middle.
        const bool sameRow = b.top() <= middle(a) && a.top() <= middle(b);
        const bool leftwards = sameRow && b.right() < a.left();
        if (above || leftwards) {
            faults.append(name(from) + QStringLiteral(" → ") + name(to));
        }
    }
    return faults;
}

} // namespace orvane::testing
