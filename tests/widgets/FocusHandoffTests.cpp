// Where the focus goes when the control that holds it is disabled or hides: to the neighbour it
// was given (not to the window's next Tab stop), and back to a kept control once it can take it,
// unless the focus moved on meanwhile.

#include "widgets/FocusHandoff.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using orvane::widgets::FocusHandoff;

namespace {

// Two columns: "mark" and "pause" on the left, "inspector" on the right; made in the order mark,
// inspector, pause, so that Qt's own next Tab stop after "mark" lies in the other column.
struct Columns {
    QWidget window;
    QPushButton* mark = nullptr;
    QPushButton* pause = nullptr;
    QPushButton* inspector = nullptr;
    QPushButton* far = nullptr;

    Columns() {
        auto* row = new QHBoxLayout(&window);
        auto* left = new QVBoxLayout();
        auto* right = new QVBoxLayout();
        row->addLayout(left);
        row->addLayout(right);
        mark = make("mark", left);
        inspector = make("inspector", right);
        pause = make("pause", left);
        far = make("far", right);
        window.show();
        window.activateWindow();
    }

    QPushButton* make(const char* name, QVBoxLayout* column) {
        auto* button = new QPushButton(QString::fromLatin1(name), &window);
        button->setObjectName(QString::fromLatin1(name));
        button->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(button);
        return button;
    }

    static QString focused() {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus->objectName() : QStringLiteral("(nothing)");
    }

    void settle() { QCoreApplication::processEvents(); }
};

} // namespace

TEST(FocusHandoff, AControlThatDisablesOrHidesItselfHandsTheFocusToItsNeighbour) {
    Columns c;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c.window));
    FocusHandoff::handTo(c.mark, c.pause);

    // Left to Qt, the focus would go to the next Tab stop, in the other column.
    c.mark->setFocus();
    c.mark->setEnabled(false);
    c.settle();
    EXPECT_EQ(Columns::focused(), "pause") << "a disable not told through the hand-off is still mended";

    c.mark->setEnabled(true);
    c.mark->setFocus();
    FocusHandoff::setEnabled(c.mark, false);
    EXPECT_EQ(Columns::focused(), "pause");
    c.settle();
    EXPECT_EQ(Columns::focused(), "pause") << "handTo gives nothing back";
    FocusHandoff::setEnabled(c.mark, true);
    c.settle();
    EXPECT_EQ(Columns::focused(), "pause");

    c.mark->setFocus();
    c.mark->hide();
    EXPECT_EQ(Columns::focused(), "pause");

    // A control without the focus moves nothing.
    c.mark->show();
    c.far->setFocus();
    FocusHandoff::setEnabled(c.mark, false);
    c.mark->hide();
    c.settle();
    EXPECT_EQ(Columns::focused(), "far");
}

TEST(FocusHandoff, AKeptControlTakesTheFocusBackUnlessItMovedOnMeanwhile) {
    Columns c;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c.window));
    FocusHandoff::keep(c.mark, c.pause);

    c.mark->setFocus();
    FocusHandoff::setEnabled(c.mark, false);
    EXPECT_EQ(Columns::focused(), "pause");
    FocusHandoff::setEnabled(c.mark, true);
    c.settle();
    EXPECT_EQ(Columns::focused(), "mark");

    // Hidden and shown again: the same.
    c.mark->hide();
    EXPECT_EQ(Columns::focused(), "pause");
    c.mark->show();
    c.settle();
    EXPECT_EQ(Columns::focused(), "mark");

    // The operator moved on while it was held back: the focus stays where they put it.
    FocusHandoff::setEnabled(c.mark, false);
    c.far->setFocus();
    c.pause->setFocus();
    FocusHandoff::setEnabled(c.mark, true);
    c.settle();
    EXPECT_EQ(Columns::focused(), "pause");
}

TEST(FocusHandoff, ANeighbourThatCannotTakeTheFocusHandsItOnAlongItsOwnRule) {
    Columns c;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c.window));
    FocusHandoff::handTo(c.mark, c.pause);
    FocusHandoff::handTo(c.pause, c.far);

    c.pause->setEnabled(false);
    c.mark->setFocus();
    FocusHandoff::setEnabled(c.mark, false);
    EXPECT_EQ(Columns::focused(), "far");

    // With no neighbour able to take it, Qt's own move stands.
    c.mark->setEnabled(true);
    c.far->setEnabled(false);
    c.mark->setFocus();
    FocusHandoff::setEnabled(c.mark, false);
    c.settle();
    EXPECT_EQ(Columns::focused(), "inspector");
}

TEST(FocusHandoff, AControlHeldBackForAWhileKeepsTheFocusAndTakesNoPress) {
    Columns c;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c.window));
    FocusHandoff::handTo(c.mark, c.pause);
    int presses = 0;
    QObject::connect(c.mark, &QPushButton::clicked, [&] { ++presses; });

    c.mark->setFocus();
    FocusHandoff::setEnabled(c.mark, false, true);
    EXPECT_EQ(Columns::focused(), "mark");
    EXPECT_TRUE(FocusHandoff::held(c.mark));
    QTest::keyClick(c.mark, Qt::Key_Space);
    QTest::mouseClick(c.mark, Qt::LeftButton);
    EXPECT_EQ(presses, 0);
    FocusHandoff::setEnabled(c.mark, true);
    EXPECT_FALSE(FocusHandoff::held(c.mark));
    QTest::keyClick(c.mark, Qt::Key_Space);
    EXPECT_EQ(presses, 1);

    // The focus leaves a held control: it is disabled for real.
    FocusHandoff::setEnabled(c.mark, false, true);
    c.far->setFocus();
    c.settle();
    EXPECT_FALSE(c.mark->isEnabled());
    EXPECT_EQ(Columns::focused(), "far");

    // Without the focus, held back for a while is disabled at once.
    FocusHandoff::setEnabled(c.mark, true);
    FocusHandoff::setEnabled(c.mark, false, true);
    EXPECT_FALSE(c.mark->isEnabled());
}
