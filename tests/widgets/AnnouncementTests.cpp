// What a screen reader is told of an outcome: one notification per text, shown in the window it
// concerns, while the keyboard focus stays where it was.

#include "support/AccessibilityEvents.h"
#include "widgets/Announcement.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using orvane::testing::announcementsIn;
using orvane::widgets::Announcement;

TEST(Announcement, SaysEachTextOnceAsANotificationWithoutTakingTheFocus) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* button = new QPushButton(QStringLiteral("Salvar"), &window);
    column->addWidget(field);
    column->addWidget(button);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    button->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    Announcement::say(button, QStringLiteral("  Ajustes salvos\n no motor.  "));
    Announcement::say(button, QStringLiteral("Evento marcado."));
    Announcement::say(button, QStringLiteral("   "));
    EXPECT_EQ(announcementsIn(&window), (QStringList{"Ajustes salvos no motor.", "Evento marcado."}));
    EXPECT_EQ(QApplication::focusWidget(), button);

    // A sign is no Tab stop, takes no click and draws nothing where the window's controls are.
    const auto signs = window.findChildren<QWidget*>(Announcement::signName);
    ASSERT_EQ(signs.size(), 2);
    for (QWidget* sign : signs) {
        EXPECT_EQ(sign->focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(sign->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_LE(sign->width() * sign->height(), 1);
    }
}

TEST(Announcement, KeepsOnlyTheNewestSignsOfAWindowAndSpeaksInTheActiveOneWithoutAView) {
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QStringList newest;
    for (int i = 0; i < Announcement::keptPerWindow + 3; ++i) {
        Announcement::say(nullptr, QStringLiteral("Aviso %1").arg(i));
        if (i >= 3) {
            newest.append(QStringLiteral("Aviso %1").arg(i));
        }
    }
    EXPECT_EQ(announcementsIn(&window), newest);

    // A view that is not shown speaks in the active window.
    QWidget hidden;
    Announcement::say(&hidden, QStringLiteral("Motor não responde."));
    EXPECT_EQ(announcementsIn(&window).back(), QStringLiteral("Motor não responde."));
    EXPECT_TRUE(hidden.findChildren<QWidget*>(Announcement::signName).isEmpty());
}
