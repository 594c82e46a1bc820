// Where the toast stack goes among the controls of its content area.

#include "shell/ToastPlacement.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvane::shell;

TEST(ToastPlacement, TheStackSitsAsLowAsItCanInTheTrailingColumnWithoutCoveringAControl) {
    // A 900 x 560 area, a stack 340 wide and 100 tall, 14 from the edges: its column is x 546..885.
    const QSize area(900, 560);
    const auto across = [](int top, int bottom) { return QRect(QPoint(0, top), QPoint(899, bottom)); };
    struct Case {
        const char* what;
        std::vector<QRect> controls;
        int top;
    };
    const Case cases[] = {
        {"nothing below: the bottom corner", {}, 446},
        {"a control on the leading side only", {QRect(10, 500, 190, 30)}, 446},
        {"a control in the corner: just above it, 6 clear", {QRect(700, 500, 180, 30)}, 394},
        {"a control touching the column's edge counts", {QRect(500, 500, 42, 30)}, 394},
        {"controls above and below a gap the stack fits in", {across(0, 90), across(260, 559)}, 154},
        {"no gap fits: the lowest of the places covering least", {across(20, 200), across(230, 540)}, 207},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToastPlacement::top(area, 340, 100, 14, c.controls), c.top) << c.what;
    }
    EXPECT_EQ(ToastPlacement::top(area, 340, 600, 14, {}), 560 - 14 - 600) << "taller than the area";
}

TEST(ToastPlacement, OnlyTheControlsThatShowCount) {
    QWidget root;
    root.resize(600, 400);
    auto* column = new QVBoxLayout(&root);
    column->setContentsMargins(0, 0, 0, 0);
    auto* box = new QCheckBox(QStringLiteral("Curto"));
    column->addWidget(box);
    auto* scroll = new QScrollArea();
    scroll->setFixedHeight(200);
    auto* page = new QWidget();
    page->resize(560, 1000);
    auto* inView = new QPushButton(QStringLiteral("Visível"), page);
    inView->setGeometry(10, 10, 100, 24);
    auto* scrolledAway = new QPushButton(QStringLiteral("Fora da vista"), page);
    scrolledAway->setGeometry(10, 800, 100, 24);
    scroll->setWidget(page);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column->addWidget(scroll);
    auto* hidden = new QPushButton(QStringLiteral("Oculto"));
    column->addWidget(hidden);
    hidden->hide();
    auto* skipped = new QWidget(&root);
    auto* onLayer = new QPushButton(QStringLiteral("Fechar"), skipped);
    (void)onLayer;
    root.show();

    const std::vector<QRect> found = ToastPlacement::controlsIn(&root, skipped);
    ASSERT_EQ(found.size(), 2u) << "the box and the button in view; not the one scrolled away, the "
                                   "hidden one, the scroll bar or what the layer holds";
    EXPECT_EQ(found[0].width(), box->sizeHint().width()) << "a check box is as wide as its box and text";
    EXPECT_LT(found[0].width(), box->width());
    EXPECT_EQ(found[1], QRect(inView->mapTo(&root, QPoint(0, 0)), inView->size()));
}
