#pragma once
// An indeterminate progress spinner in the small control size: a ring of spokes whose brightest
// spoke turns while the spinner is shown.

#include "widgets/AccessibleView.h"

#include <QColor>
#include <QWidget>

class QTimer;

namespace orvane::widgets {

class ActivitySpinner : public QWidget, public AccessibleView {
    Q_OBJECT

public:
    explicit ActivitySpinner(QWidget* parent = nullptr, int size = 14);

    QSize sizeHint() const override;
    bool spinning() const;

    // Work going on, without a name of its own: the text beside it says what.
    QAccessible::Role accessibleRole() const override { return QAccessible::ProgressBar; }
    QString accessibleText() const override { return {}; }
    bool accessibleBusy() const override { return spinning(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int size_;
    int step_ = 0;
    QTimer* timer_;
};

} // namespace orvane::widgets
