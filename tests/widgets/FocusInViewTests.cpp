// The focused control is brought into view by every scroll area around it, whoever moved the focus.

#include "widgets/FocusInView.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using orvane::widgets::FocusInView;

// Tab from outside a scrolled page, or the focus given from code, onto a control scrolled out of
// sight: the page (and the page around it) scrolls until the control shows.
TEST(FocusInView, AFocusPlacedOutOfViewIsScrolledIntoViewInsideNestedAreas) {
    FocusInView::install();
    QWidget window;
    window.resize(300, 200);
    auto* column = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Antes"), &window);
    column->addWidget(before);
    auto* outer = new QScrollArea(&window);
    outer->setWidgetResizable(true);
    column->addWidget(outer);
    auto* page = new QWidget;
    auto* rows = new QVBoxLayout(page);
    auto* top = new QPushButton(QStringLiteral("Topo"), page);
    rows->addWidget(top);
    rows->addSpacing(900);
    auto* inner = new QScrollArea(page);
    inner->setFixedHeight(120);
    inner->setWidgetResizable(true);
    auto* list = new QWidget;
    auto* listRows = new QVBoxLayout(list);
    listRows->addSpacing(600);
    auto* deep = new QPushButton(QStringLiteral("Reverter"), list);
    listRows->addWidget(deep);
    inner->setWidget(list);
    rows->addWidget(inner);
    outer->setWidget(page);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    top->setFocus();
    ASSERT_EQ(outer->verticalScrollBar()->value(), 0);

    deep->setFocus(Qt::OtherFocusReason);
    const QRect onScreen(deep->mapTo(&window, QPoint(0, 0)), deep->size());
    EXPECT_TRUE(outer->viewport()->geometry().contains(
        QRect(outer->viewport()->mapFrom(&window, onScreen.topLeft()), onScreen.size())))
        << "outer area at " << outer->verticalScrollBar()->value();
    const QRect inList(deep->mapTo(inner->viewport(), QPoint(0, 0)), deep->size());
    EXPECT_TRUE(inner->viewport()->rect().contains(inList))
        << "inner area at " << inner->verticalScrollBar()->value();

    // Back to the top control: the outer area scrolls back.
    top->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(outer->verticalScrollBar()->value(), 0);

    // Tab from outside the page, with the page scrolled away, brings its first control back.
    deep->setFocus(Qt::OtherFocusReason);
    ASSERT_GT(outer->verticalScrollBar()->value(), 0);
    outer->setFocusPolicy(Qt::NoFocus);
    inner->setFocusPolicy(Qt::NoFocus);
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), top);
    EXPECT_EQ(outer->verticalScrollBar()->value(), 0);
}

// A part of the page taller than the view that takes the focus while it shows (a section holding it
// while its pressed button waits) leaves the page where the operator had it; one out of sight is
// still brought in.
TEST(FocusInView, APartTallerThanTheViewIsScrolledToOnlyWhenOutOfSight) {
    FocusInView::install();
    QWidget window;
    window.resize(300, 200);
    auto* column = new QVBoxLayout(&window);
    auto* area = new QScrollArea(&window);
    area->setWidgetResizable(true);
    column->addWidget(area);
    auto* page = new QWidget;
    auto* rows = new QVBoxLayout(page);
    auto* top = new QPushButton(QStringLiteral("Topo"), page);
    rows->addWidget(top);
    rows->addSpacing(700);
    auto* section = new QWidget(page);
    section->setFocusPolicy(Qt::StrongFocus);
    section->setMinimumHeight(600);
    rows->addWidget(section);
    area->setWidget(page);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    top->setFocus();
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);

    section->setFocus(Qt::OtherFocusReason);
    const int reached = bar->value();
    EXPECT_GT(reached, 0) << "a section out of sight is brought in";

    top->setFocus(Qt::OtherFocusReason);
    bar->setValue(reached + 100);
    const int placed = bar->value();
    section->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(bar->value(), placed) << "a section already showing is not centred";
}
