// Tab goes through a window in reading order, whatever order its widgets were made in: rows top to
// bottom, each row left to right, a column gone through whole before the one beside it; widgets
// shown or moved later take their place at the next Tab press.

#include "widgets/ReadingOrder.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using orvane::widgets::ReadingOrder;

namespace {

QPushButton* button(const char* name) {
    auto* made = new QPushButton(QString::fromUtf8(name));
    made->setObjectName(name);
    made->setFocusPolicy(Qt::StrongFocus);
    return made;
}

// The object names the focus goes through from `first`, pressing Tab `presses` times (Backtab when
// `back`).
QStringList tabWalk(QWidget* first, int presses, bool back = false) {
    first->setFocus(Qt::TabFocusReason);
    QStringList names{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab);
        names.append(QApplication::focusWidget()->objectName());
    }
    return names;
}

} // namespace

TEST(ReadingOrder, TabFollowsRowsAndColumnsNotTheOrderOfMaking) {
    ReadingOrder::install();
    QWidget window;
    auto* grid = new QGridLayout(&window);
    // Made last to first: the bottom row, the two columns (the right one first, each from the bottom),
    // then the top row (right before left).
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    QPushButton* ok = button("ok");
    QPushButton* cancel = button("cancel");
    bottom->insertWidget(0, ok);
    bottom->insertWidget(0, cancel);
    grid->addLayout(bottom, 2, 0, 1, 2);

    auto* right = new QWidget;
    auto* rightColumn = new QVBoxLayout(right);
    auto* note = new QLineEdit;
    note->setObjectName("note");
    QPushButton* apply = button("apply");
    rightColumn->addWidget(note);
    rightColumn->addWidget(apply);
    grid->addWidget(right, 1, 1);

    auto* left = new QScrollArea;
    left->setFocusPolicy(Qt::NoFocus);
    auto* leftInner = new QWidget;
    auto* leftColumn = new QVBoxLayout(leftInner);
    QPushButton* third = button("third");
    QPushButton* second = button("second");
    QPushButton* firstOfColumn = button("first");
    leftColumn->addWidget(firstOfColumn);
    leftColumn->addWidget(second);
    leftColumn->addWidget(third);
    leftColumn->addStretch();
    left->setWidget(leftInner);
    left->setWidgetResizable(true);
    left->setMinimumHeight(200);
    grid->addWidget(left, 1, 0);

    QPushButton* search = button("search");
    QPushButton* back = button("back");
    grid->addWidget(search, 0, 1);
    grid->addWidget(back, 0, 0);
    QPushButton* hidden = button("hidden");
    grid->addWidget(hidden, 0, 2);
    hidden->hide();

    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const QStringList forward{"back", "search", "first",  "second", "third",
                              "note", "apply",  "cancel", "ok",     "back"};
    EXPECT_EQ(tabWalk(back, 9).join(' ').toStdString(), forward.join(' ').toStdString());
    QStringList backward = forward;
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(tabWalk(back, 9, true).join(' ').toStdString(), backward.join(' ').toStdString());

    // Shown later, in the top row's right end; moved later, to the top of the left column.
    hidden->show();
    leftColumn->removeWidget(third);
    leftColumn->insertWidget(0, third);
    leftColumn->activate();
    grid->activate();
    EXPECT_EQ(tabWalk(back, 5).join(' ').toStdString(), "back search hidden third first second");
}

TEST(ReadingOrder, StopsLeaveOutHiddenPanelsAndFocusProxies) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* shown = new QLineEdit;
    shown->setObjectName("shown");
    auto* panel = new QWidget;
    auto* inside = new QVBoxLayout(panel);
    inside->addWidget(button("insideHidden"));
    auto* proxied = button("proxied");
    proxied->setFocusProxy(shown);
    column->addWidget(proxied);
    column->addWidget(panel);
    column->addWidget(shown);
    panel->hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QStringList names;
    for (QWidget* stop : ReadingOrder::of(&window)) {
        names.append(stop->objectName());
    }
    EXPECT_EQ(names, QStringList{"shown"});
}
