// A picker whose choice acts on the engine: the keys on the closed picker only move through its
// entries, each said as it comes, and only Return, Space or the list choose; the entry the operator
// is on outlives the screen's refreshes until he chooses, steps back or leaves.

#include "support/AccessibilityEvents.h"
#include "widgets/ConfirmedChoice.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <vector>

using orvane::testing::announcementsIn;
using orvane::widgets::ConfirmedChoice;

namespace {

struct PickerWindow {
    PickerWindow() {
        auto* column = new QVBoxLayout(&window);
        combo = new QComboBox(&window);
        combo->addItem(QStringLiteral("Nenhuma fonte"), QString());
        combo->addItem(QStringLiteral("Câmera Norte"), QStringLiteral("src_norte"));
        combo->addItem(QStringLiteral("Gravação de teste"), QStringLiteral("src_arquivo"));
        combo->addItem(QStringLiteral("Quintal (USB)"), QStringLiteral("src_quintal"));
        combo->setCurrentIndex(1);
        next = new QLineEdit(&window);
        column->addWidget(combo);
        column->addWidget(next);
        choice = new ConfirmedChoice(combo, [this](int index) { chosen.push_back(index); });
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        combo->setFocus(Qt::TabFocusReason);
    }

    QWidget window;
    QComboBox* combo;
    QLineEdit* next;
    ConfirmedChoice* choice;
    std::vector<int> chosen;
};

} // namespace

TEST(ConfirmedChoice, KeysOnTheClosedPickerMoveAndSayWhileOnlyAConfirmationChooses) {
    for (const Qt::Key confirm : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(confirm);
        PickerWindow picker;
        QTest::keyClick(picker.combo, Qt::Key_Down);
        QTest::keyClick(picker.combo, Qt::Key_Down);
        EXPECT_EQ(picker.combo->currentText(), "Quintal (USB)");
        EXPECT_TRUE(picker.chosen.empty()) << "a move chooses nothing";
        EXPECT_TRUE(picker.choice->browsing());
        EXPECT_EQ(announcementsIn(&picker.window), (QStringList{"Gravação de teste", "Quintal (USB)"}));

        // The screen refreshes with the entry in force: the one the operator is on stays shown.
        picker.choice->showChosen(1);
        EXPECT_EQ(picker.combo->currentText(), "Quintal (USB)");
        QTest::keyClick(picker.combo, Qt::Key_Up);
        QTest::keyClick(picker.combo, Qt::Key_Home);
        QTest::keyClick(picker.combo, Qt::Key_End);
        QTest::keyClick(picker.combo, 'g');
        EXPECT_TRUE(picker.chosen.empty());
        EXPECT_EQ(picker.combo->currentText(), "Gravação de teste") << "a typed letter moves too";

        QTest::keyClick(picker.combo, confirm);
        EXPECT_EQ(picker.chosen, std::vector<int>{2});
        EXPECT_FALSE(picker.choice->browsing());
        EXPECT_FALSE(picker.combo->view()->isVisible()) << "the choice opens no list";
        // Once chosen, the screen's refresh shows what is in force again.
        picker.choice->showChosen(1);
        EXPECT_EQ(picker.combo->currentText(), "Câmera Norte");
    }
}

TEST(ConfirmedChoice, EscapeStepsBackAndSaysItLeavingStepsBackQuietlyAndTheListChoosesAtOnce) {
    PickerWindow picker;
    QTest::keyClick(picker.combo, Qt::Key_Down);
    QTest::keyClick(picker.combo, Qt::Key_Escape);
    EXPECT_EQ(picker.combo->currentText(), "Câmera Norte");
    EXPECT_EQ(announcementsIn(&picker.window), (QStringList{"Gravação de teste", "Câmera Norte"}));
    EXPECT_FALSE(picker.choice->browsing());
    // Return with nothing moved to chooses nothing (it is left to the window).
    QTest::keyClick(picker.combo, Qt::Key_Return);
    EXPECT_TRUE(picker.chosen.empty());

    QTest::keyClick(picker.combo, Qt::Key_Down);
    picker.next->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(picker.combo->currentText(), "Câmera Norte") << "the operator left";
    EXPECT_EQ(announcementsIn(&picker.window).size(), 3);
    EXPECT_TRUE(picker.chosen.empty());

    // An entry that is no longer offered ends the move: the refresh shows what is in force.
    picker.combo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(picker.combo, Qt::Key_Down);
    picker.combo->removeItem(2);
    picker.choice->showChosen(1);
    EXPECT_FALSE(picker.choice->browsing());
    EXPECT_EQ(picker.combo->currentText(), "Câmera Norte");

    // The list chooses at once, also the entry in force.
    picker.combo->showPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.combo->view()->window()));
    QTest::keyClick(picker.combo->view(), Qt::Key_Down);
    QTest::keyClick(picker.combo->view(), Qt::Key_Return);
    EXPECT_EQ(picker.chosen, std::vector<int>{2});
    EXPECT_EQ(picker.combo->currentText(), "Quintal (USB)");
    picker.combo->showPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.combo->view()->window()));
    QTest::keyClick(picker.combo->view(), Qt::Key_Return);
    EXPECT_EQ(picker.chosen, (std::vector<int>{2, 2}));
}
