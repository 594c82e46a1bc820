// A menu opened with the keys starts on its first item that can be chosen (what a screen reader
// then says as it opens); one opened by a mouse press starts on nothing.

#include "platform/OperatorPress.h"
#include "widgets/KeyboardMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using orvane::platform::OperatorPress;
using orvane::widgets::KeyboardMenu;

TEST(KeyboardMenu, OpenedWithTheKeysItStartsOnItsFirstChoiceWithTheMouseOnNothing) {
    OperatorPress::watch();
    QPushButton button(QStringLiteral("Mais"));
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QMenu menu(&button);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Indisponível"))->setEnabled(false);
    QAction* hidden = menu.addAction(QStringLiteral("Oculta"));
    hidden->setVisible(false);
    QAction* first = menu.addAction(QStringLiteral("Ativar"));
    menu.addAction(QStringLiteral("Remover"));
    KeyboardMenu::startOnFirstItem(&menu);
    KeyboardMenu::startOnFirstItem(&menu); // given twice, one watcher

    const struct {
        const char* how;
        bool byMouse;
        QAction* startsOn;
    } cases[] = {
        {"by the keys", false, first},
        {"by a mouse press", true, nullptr},
        {"by the keys again", false, first},
    };
    quint64 time = 5000;
    for (const auto& opened : cases) {
        if (opened.byMouse) {
            // A press still down on the button that opens it.
            const QPoint at = button.rect().center();
            QMouseEvent press(QEvent::MouseButtonPress, at, button.mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            press.setTimestamp(time);
            QApplication::sendEvent(&button, &press);
        } else {
            QTest::keyClick(&button, Qt::Key_Shift); // a key press ends any press of the mouse
        }
        menu.popup(button.mapToGlobal(QPoint(0, button.height())));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu)) << opened.how;
        if (opened.startsOn != nullptr) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return menu.activeAction() != nullptr; }, 5000)) << opened.how;
        } else {
            QTest::qWait(300); // it would have started on an item by now
        }
        EXPECT_EQ(menu.activeAction(), opened.startsOn) << opened.how;
        menu.hide();
        if (opened.byMouse) {
            const QPoint at = button.rect().center();
            QMouseEvent release(QEvent::MouseButtonRelease, at, button.mapToGlobal(at), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            release.setTimestamp(time + 50);
            QApplication::sendEvent(&button, &release);
        }
        time += 10000;
        QCoreApplication::processEvents();
    }
}
