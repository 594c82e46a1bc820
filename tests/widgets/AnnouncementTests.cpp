// What a screen reader is told of an outcome: one notification per text, shown in the window it
// concerns, while the keyboard focus stays where it was.

#include "support/AccessibilityEvents.h"
#include "support/WaitUntil.h"
#include "widgets/Announcement.h"
#include "widgets/AppStyle.h"
#include "widgets/ComboReading.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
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

// An outcome comes with the changes its own action makes (a sheet closes, a list is built again):
// its sign waits until they are over, so that a screen reader flooded with them does not drop it,
// and nothing said meanwhile is lost or comes out of order.
TEST(Announcement, WaitsForTheChangesOfItsActionAndThenSaysEverythingInOrder) {
    QWidget window;
    window.resize(300, 200);
    auto* list = new QWidget(&window);
    new QVBoxLayout(list);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(orvane::testing::waitUntil([] { return !Announcement::waiting(); }));

    Announcement::say(&window, QStringLiteral("Câmera salva."));
    // The list that the save builds again, after the outcome was told.
    std::vector<QWidget*> rows;
    for (int i = 0; i < 40; ++i) {
        auto* row = new QLabel(QStringLiteral("Fonte %1").arg(i), list);
        list->layout()->addWidget(row);
        row->show();
        rows.push_back(row);
    }
    Announcement::say(&window, QStringLiteral("Fonte ativada."));
    EXPECT_TRUE(Announcement::waiting());
    EXPECT_TRUE(window.findChildren<QWidget*>(Announcement::signName).isEmpty())
        << "said amid the changes of its own action";

    // Once the window has settled, both are said, in the order they were said, after every row.
    ASSERT_TRUE(orvane::testing::waitUntil([] { return !Announcement::waiting(); }));
    const QList<QWidget*> signs = window.findChildren<QWidget*>(Announcement::signName);
    ASSERT_EQ(signs.size(), 2);
    EXPECT_EQ(announcementsIn(&window), (QStringList{"Câmera salva.", "Fonte ativada."}));
    const QObjectList& order = window.children();
    EXPECT_GT(order.indexOf(signs.front()), order.indexOf(list));

    // A window that hid meanwhile leaves its text to the active window.
    QWidget sheet;
    sheet.show();
    Announcement::say(&sheet, QStringLiteral("Perfil salvo."));
    sheet.hide();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(orvane::testing::waitUntil([] { return !Announcement::waiting(); }));
    EXPECT_EQ(announcementsIn(&window).back(), QStringLiteral("Perfil salvo."));
}

// A screen reader reads a notification inside a dialog after the dialog's whole text: what a dialog
// says goes to the window it stands over (or to another window shown), so the text is said alone.
TEST(Announcement, WhatADialogSaysIsSaidOutsideIt) {
    QWidget window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QDialog sheet(&window);
    auto* test = new QPushButton(QStringLiteral("Testar conexão"), &sheet);
    QDialog inner(&sheet);
    auto* save = new QPushButton(QStringLiteral("Salvar perfil"), &inner);
    sheet.show();
    inner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inner));

    Announcement::say(test, QStringLiteral("Teste aprovado."));
    Announcement::say(save, QStringLiteral("Perfil salvo."));
    EXPECT_EQ(announcementsIn(&window), (QStringList{"Teste aprovado.", "Perfil salvo."}));
    EXPECT_TRUE(announcementsIn(&sheet).isEmpty());
    EXPECT_TRUE(announcementsIn(&inner).isEmpty());

    // A dialog of its own goes to a window that is shown.
    QDialog alone;
    auto* choose = new QPushButton(QStringLiteral("Escolher"), &alone);
    alone.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&alone));
    Announcement::say(choose, QStringLiteral("Arquivo escolhido."));
    EXPECT_TRUE(announcementsIn(&alone).isEmpty());
    EXPECT_EQ(announcementsIn(&window).back(), QStringLiteral("Arquivo escolhido."));
    window.hide();
    Announcement::say(choose, QStringLiteral("Sem outra janela."));
    EXPECT_EQ(announcementsIn(&alone), QStringList{"Sem outra janela."}) << "no other window to say it in";
}

// A combo box named by the label beside it still reads its chosen entry as its value (a screen
// reader looks for it in a text), and a change the operator makes with the keys while its list is
// closed is said, while one made by the program is not.
TEST(ComboReading, TheChosenEntryIsTheValueAndAKeyedChangeIsSaid) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("Fonte"), &window);
    auto* combo = new QComboBox(&window);
    combo->addItems({QStringLiteral("Câmera Norte"), QStringLiteral("Quintal (USB)")});
    label->setBuddy(combo);
    auto* following = new QComboBox(&window);
    following->addItems({QStringLiteral("Indeterminado"), QStringLiteral("Satélite")});
    column->addWidget(label);
    column->addWidget(combo);
    column->addWidget(following);
    combo->setToolTip(QStringLiteral("Troca a câmera ativa."));
    orvane::widgets::readComboBox(combo);
    orvane::widgets::readComboBox(following);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(combo);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::ComboBox);
    ASSERT_NE(read->textInterface(), nullptr);
    EXPECT_EQ(read->textInterface()->text(0, -1), "Câmera Norte");
    EXPECT_EQ(read->text(QAccessible::Value), "Câmera Norte");
    EXPECT_EQ(read->text(QAccessible::Description), "Troca a câmera ativa.");
    ASSERT_EQ(read->childCount(), 1) << "the list stays its child";
    EXPECT_EQ(read->child(0)->object(), combo->view());
    EXPECT_EQ(read->indexOfChild(read->child(0)), 0);
    const auto labels = read->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->object(), label);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(following)->text(QAccessible::Description), "")
        << "a help text that only repeats the entry";
    {
        // The style's tooltip that follows the choice, left behind by a list refilled with its
        // signals blocked, is no help text either.
        orvane::widgets::AppStyle style;
        style.polish(following);
        ASSERT_EQ(following->toolTip(), "Indeterminado");
        ASSERT_TRUE(orvane::widgets::AppStyle::tipFollowsChoice(following));
        const QSignalBlocker quiet(following);
        following->setItemText(0, QStringLiteral("Aeronave"));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(following)->text(QAccessible::Value), "Aeronave");
        EXPECT_EQ(QAccessible::queryAccessibleInterface(following)->text(QAccessible::Description), "");
    }

    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(read->textInterface()->text(0, -1), "Quintal (USB)");
    EXPECT_EQ(announcementsIn(&window), QStringList{"Quintal (USB)"});
    QCoreApplication::processEvents();
    combo->setCurrentIndex(0);
    EXPECT_EQ(announcementsIn(&window), QStringList{"Quintal (USB)"}) << "the program's own change";
    EXPECT_EQ(QApplication::focusWidget(), combo);
}
