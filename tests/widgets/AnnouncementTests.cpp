// What a screen reader is told of an outcome: one notification per text, shown in the window it
// concerns, while the keyboard focus stays where it was.

#include "support/AccessibilityEvents.h"
#include "widgets/Announcement.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using orvane::testing::AccessibilityEvents;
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

    AccessibilityEvents events;
    Announcement::say(button, QStringLiteral("  Ajustes salvos\n no motor.  "));
    Announcement::say(button, QStringLiteral("Evento marcado."));
    Announcement::say(button, QStringLiteral("   "));
    EXPECT_EQ(events.announced(), (QStringList{"Ajustes salvos no motor.", "Evento marcado."}));
    EXPECT_EQ(QApplication::focusWidget(), button);
    for (const auto& event : events.events()) {
        EXPECT_NE(event.type, QAccessible::Focus) << "the focus never moves to a sign";
    }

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

    AccessibilityEvents events;
    for (int i = 0; i < Announcement::keptPerWindow + 3; ++i) {
        Announcement::say(nullptr, QStringLiteral("Aviso %1").arg(i));
    }
    EXPECT_EQ(events.announced().size(), Announcement::keptPerWindow + 3);
    const auto signs = window.findChildren<QWidget*>(Announcement::signName);
    ASSERT_EQ(signs.size(), Announcement::keptPerWindow);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(signs.back())->text(QAccessible::Name),
              QStringLiteral("Aviso %1").arg(Announcement::keptPerWindow + 2));

    // A view that is not shown speaks in the active window.
    QWidget hidden;
    events.clear();
    Announcement::say(&hidden, QStringLiteral("Motor não responde."));
    EXPECT_EQ(events.announced(), QStringList{"Motor não responde."});
    EXPECT_TRUE(hidden.findChildren<QWidget*>(Announcement::signName).isEmpty());
}
