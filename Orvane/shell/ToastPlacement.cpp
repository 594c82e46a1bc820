#include "shell/ToastPlacement.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace orvane::shell::ToastPlacement {

namespace {

bool isControl(const QWidget* widget) {
    if (qobject_cast<const QScrollBar*>(widget) != nullptr) {
        // Along the window's edge, beside the toasts' inset; the wheel scrolls too.
        return false;
    }
    if (qobject_cast<const QAbstractScrollArea*>(widget) != nullptr) {
        // Text editors are fields; other scroll areas hold controls of their own.
        return qobject_cast<const QTextEdit*>(widget) != nullptr ||
               qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
    }
    return qobject_cast<const QAbstractButton*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSlider*>(widget) != nullptr ||
           qobject_cast<const QTabBar*>(widget) != nullptr;
}

// The part of `widget` that shows inside `root`, in root's coordinates: empty when some parent on
// the way cuts it off or when it is not below `root`.
QRect shownIn(const QWidget* widget, const QWidget* root) {
    QRect rect = widget->rect();
    if (const bool box = qobject_cast<const QCheckBox*>(widget) != nullptr ||
                         qobject_cast<const QRadioButton*>(widget) != nullptr;
        box && widget->layoutDirection() == Qt::LeftToRight) {
        // A layout stretches the button across its row; only its box and text are drawn.
        rect.setWidth(std::min(rect.width(), widget->sizeHint().width()));
    }
    const QWidget* at = widget;
    while (at != root) {
        rect.translate(at->pos());
        at = at->parentWidget();
        if (at == nullptr || (at != root && at->isWindow())) {
            return {};
        }
        rect &= at->rect();
        if (rect.isEmpty()) {
            return {};
        }
    }
    return rect;
}

std::int64_t overlap(const QRect& a, const std::vector<QRect>& controls) {
    std::int64_t area = 0;
    for (const QRect& control : controls) {
        const QRect shared = a & control;
        area += static_cast<std::int64_t>(shared.width()) * shared.height();
    }
    return area;
}

} // namespace

int top(QSize area, int width, int stackHeight, int inset, const std::vector<QRect>& controls) {
    const int left = area.width() - inset - width;
    const int lowest = area.height() - inset - stackHeight;
    const int highest = std::min(inset, lowest);
    // Only the controls beside the column count; each keeps a little room around it.
    std::vector<QRect> inColumn;
    const QRect column(left, 0, width, area.height());
    for (const QRect& control : controls) {
        const QRect kept = control.adjusted(-clearance, -clearance, clearance, clearance);
        if (kept.intersects(column)) {
            inColumn.push_back(kept);
        }
    }
    // The places worth trying: the bottom, and just above and just below each control.
    std::vector<int> tops{lowest, highest};
    for (const QRect& control : inColumn) {
        tops.push_back(control.top() - stackHeight);
        tops.push_back(control.bottom() + 1);
    }
    std::sort(tops.begin(), tops.end(), std::greater<>());
    int best = lowest;
    std::int64_t bestCover = std::numeric_limits<std::int64_t>::max();
    for (const int candidate : tops) {
        if (candidate > lowest || candidate < highest) {
            continue;
        }
        const std::int64_t cover = overlap(QRect(left, candidate, width, stackHeight), inColumn);
        if (cover < bestCover) {
            best = candidate;
            bestCover = cover;
            if (cover == 0) {
                break;
            }
        }
    }
    return best;
}

std::vector<QRect> controlsIn(const QWidget* root, const QWidget* skip) {
    std::vector<QRect> found;
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        if (!isControl(widget) || !widget->isVisibleTo(root) || widget == skip ||
            (skip != nullptr && skip->isAncestorOf(widget))) {
            continue;
        }
        if (const QRect rect = shownIn(widget, root); !rect.isEmpty()) {
            found.push_back(rect);
        }
    }
    return found;
}

} // namespace orvane::shell::ToastPlacement
