// The shared controls under the application's style: the wheel edits no value it was not meant to,
// the control the focus goes to is scrolled into view, a row of choices is one Tab stop,
// a disabled prominent button and the chosen segment of a picker are told apart by their pixels, an
// unchecked box is visible on the dark theme, and a cut text can still be read whole.

#include "presentation/Theme.h"
#include "widgets/AppStyle.h"
#include "widgets/ChoiceReading.h"
#include "widgets/ChoiceStops.h"
#include "widgets/ExpanderReading.h"
#include "widgets/PaintedText.h"
#include "widgets/ProminentButton.h"
#include "widgets/SegmentedPicker.h"
#include "widgets/Typography.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSpontaneKeyEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using orvane::presentation::Theme;
using namespace orvane::widgets;

namespace {

class SharedControls : public ::testing::Test {
protected:
    static void SetUpTestSuite() { AppStyle::apply(); }
};

int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The colour at a point of `widget` drawn on its own, `x` and `y` as fractions of its size.
QColor pixel(QWidget& widget, double x, double y) {
    const QImage image = widget.grab().toImage();
    return image.pixelColor(static_cast<int>(image.width() * x), static_cast<int>(image.height() * y));
}

// A notch of the wheel over `target`, delivered as one from the system is (as QTest delivers keys),
// so Qt hands it on to the parents when `target` ignores it.
void turnWheel(QWidget* target, int notch = -120) {
    const QPointF centre(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(centre, target->mapToGlobal(centre), QPoint(), QPoint(0, notch), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(target, &wheel);
}

struct ValueControl {
    const char* kind;
    std::function<QWidget*(QWidget*)> make;
    std::function<int(QWidget*)> value;
};

TEST_F(SharedControls, TheWheelScrollsThePageOverAValueControlAndEditsOnlyOneTheOperatorTook) {
    const ValueControl controls[] = {
        {"slider",
         [](QWidget* parent) {
             auto* slider = new QSlider(Qt::Horizontal, parent);
             slider->setRange(0, 100);
             slider->setValue(50);
             return slider;
         },
         [](QWidget* w) { return static_cast<QSlider*>(w)->value(); }},
        {"combo box",
         [](QWidget* parent) {
             auto* combo = new QComboBox(parent);
             combo->addItems({"um", "dois", "três"});
             combo->setCurrentIndex(1);
             return combo;
         },
         [](QWidget* w) { return static_cast<QComboBox*>(w)->currentIndex(); }},
        {"spin box",
         [](QWidget* parent) {
             auto* spin = new QSpinBox(parent);
             spin->setRange(0, 100);
             spin->setValue(50);
             return spin;
         },
         [](QWidget* w) { return static_cast<QSpinBox*>(w)->value(); }},
    };
    for (const ValueControl& kind : controls) {
        SCOPED_TRACE(kind.kind);
        QScrollArea page;
        page.resize(300, 200);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* other = new QPushButton(QStringLiteral("outro"), content);
        column->addWidget(other);
        QWidget* control = kind.make(content);
        column->addWidget(control);
        column->addSpacing(2000);
        page.setWidget(content);
        page.setWidgetResizable(true);
        page.show();
        page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        QApplication::processEvents();
        ASSERT_GT(page.verticalScrollBar()->maximum(), 0);
        other->setFocus();
        EXPECT_EQ(control->focusPolicy(), Qt::StrongFocus);

        const int before = kind.value(control);
        // A wheel event sent by code stays where it was sent: it edits nothing and scrolls nothing.
        const QPointF centre(control->width() / 2.0, control->height() / 2.0);
        QWheelEvent sent(centre, control->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(control, &sent);
        EXPECT_EQ(kind.value(control), before);
        EXPECT_EQ(page.verticalScrollBar()->value(), 0);

        turnWheel(control);
        EXPECT_EQ(kind.value(control), before) << "an unfocused control keeps its value";
        EXPECT_GT(page.verticalScrollBar()->value(), 0) << "the page scrolled instead";

        // Focused by code (as a tab switch or an opening dialog hands it on): not the operator's.
        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
        turnWheel(control);
        EXPECT_EQ(kind.value(control), before) << "a control focused by code keeps its value";

        // Handed the focus "as Tab does" when the control before it is disabled: not the operator's.
        other->setFocus();
        other->setEnabled(false);
        ASSERT_TRUE(control->hasFocus());
        turnWheel(control);
        EXPECT_EQ(kind.value(control), before) << "a control the focus fell to keeps its value";
        other->setEnabled(true);
        QApplication::processEvents();

        // Tabbed to: the operator's, until it loses the focus; a window over it changes nothing.
        other->setFocus();
        QTest::keyClick(other, Qt::Key_Tab);
        ASSERT_TRUE(control->hasFocus());
        QApplication::processEvents();
        QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(control, &away);
        QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(control, &back);
        int scrolled = page.verticalScrollBar()->value();
        turnWheel(control);
        EXPECT_NE(kind.value(control), before) << "the control tabbed to takes the wheel";
        EXPECT_EQ(page.verticalScrollBar()->value(), scrolled);

        // Clicked, while it had the focus from code.
        other->setFocus();
        control->setFocus();
        const int edited = kind.value(control);
        turnWheel(control);
        EXPECT_EQ(kind.value(control), edited);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), control->mapToGlobal(QPointF(2, 2)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(control, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), control->mapToGlobal(QPointF(2, 2)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(control, &release);
        QApplication::processEvents();
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close(); // the combo box's list
            page.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        }
        control->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(control->hasFocus());
        const int clicked = kind.value(control);
        scrolled = page.verticalScrollBar()->value();
        // Back the other way: the notch before may have reached the control's end.
        turnWheel(control, 120);
        EXPECT_NE(kind.value(control), clicked) << "the clicked control takes the wheel";
        EXPECT_EQ(page.verticalScrollBar()->value(), scrolled);
    }
}

TEST_F(SharedControls, ADisabledProminentButtonLooksDisabled) {
    QPushButton enabled(QStringLiteral("Aplicar"));
    QPushButton disabled(QStringLiteral("Aplicar"));
    for (QPushButton* button : {&enabled, &disabled}) {
        makeProminent(button);
        button->resize(160, 32);
    }
    disabled.setEnabled(false);
    // Sample beside the text, where the fill shows.
    const QColor on = pixel(enabled, 0.08, 0.5);
    const QColor off = pixel(disabled, 0.08, 0.5);
    EXPECT_LT(distance(on, Theme::cyan()), 120) << "enabled: the cyan fill";
    EXPECT_GT(distance(on, off), 120) << "disabled differs plainly";
    EXPECT_TRUE(isProminent(&disabled));

    setProminent(&enabled, false);
    EXPECT_GT(distance(pixel(enabled, 0.08, 0.5), Theme::cyan()), 150) << "back to the plain look";
}

TEST_F(SharedControls, TheChosenSegmentStandsOutFromTheOthers) {
    SegmentedPicker picker(ChoiceKind::tabs, QStringLiteral("Páginas"));
    picker.addSegment(QStringLiteral("Acontecimentos"), 0, QStringLiteral("first"));
    picker.addSegment(QStringLiteral("Ajustes"), 1, QStringLiteral("second"));
    picker.resize(300, 30);
    picker.setChosen(1);
    EXPECT_EQ(picker.chosen(), 1);
    QWidget* first = picker.findChild<QWidget*>("first");
    QWidget* second = picker.findChild<QWidget*>("second");
    picker.show();
    const QColor unchosen = pixel(*first, 0.05, 0.5);
    const QColor chosen = pixel(*second, 0.05, 0.5);
    EXPECT_GT(distance(chosen, unchosen), 60);

    int announced = -1;
    QObject::connect(&picker, &SegmentedPicker::chosenByOperator, [&](int id) { announced = id; });
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(picker.chosen(), 0);
}

// A screen reader hears a picker as a named row of tabs or group of options, the chosen segment
// selected or checked; the arrows move the choice along the row and a press of the reader chooses.
TEST_F(SharedControls, APickerReadsAsANamedRowOfChoices) {
    struct Case {
        ChoiceKind kind;
        QAccessible::Role row;
        QAccessible::Role segment;
    };
    for (const Case c : {Case{ChoiceKind::tabs, QAccessible::PageTabList, QAccessible::PageTab},
                         Case{ChoiceKind::options, QAccessible::Grouping, QAccessible::RadioButton}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        SegmentedPicker picker(c.kind, QStringLiteral("Velocidade"));
        picker.addSegment(QStringLiteral("0,5×"), 0, QStringLiteral("slow"));
        picker.addSegment(QStringLiteral("1×"), 1, QStringLiteral("plain"));
        picker.addSegment(QStringLiteral("2×"), 2, QStringLiteral("fast"));
        picker.setChosen(1);
        picker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(&picker);
        EXPECT_EQ(row->role(), c.row);
        EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("Velocidade"));
        const auto chosen = [&](const char* name) {
            QAccessibleInterface* segment =
                QAccessible::queryAccessibleInterface(picker.findChild<QWidget*>(name));
            EXPECT_EQ(segment->role(), c.segment);
            return c.kind == ChoiceKind::tabs ? bool(segment->state().selected)
                                              : bool(segment->state().checked);
        };
        EXPECT_TRUE(chosen("plain"));
        EXPECT_FALSE(chosen("slow"));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(picker.findChild<QWidget*>("fast"))
                      ->text(QAccessible::Name),
                  QStringLiteral("2×"));

        int announced = -1;
        QObject::connect(&picker, &SegmentedPicker::chosenByOperator, [&](int id) { announced = id; });
        QTest::keyClick(picker.findChild<QWidget*>("plain"), Qt::Key_Right);
        EXPECT_EQ(announced, 2);
        EXPECT_TRUE(chosen("fast"));
        EXPECT_FALSE(chosen("plain"));
        QTest::keyClick(picker.findChild<QWidget*>("fast"), Qt::Key_Right);
        EXPECT_EQ(picker.chosen(), 2) << "the end of the row stays";
        QAccessibleInterface* slow =
            QAccessible::queryAccessibleInterface(picker.findChild<QWidget*>("slow"));
        ASSERT_NE(slow->actionInterface(), nullptr);
        slow->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(announced, 0);
        EXPECT_TRUE(chosen("slow"));
    }
}

// A row of choices is one Tab stop, as a radio group or a tab bar: Tab enters it at the chosen
// choice and the next Tab leaves it; the stop follows the choice, and goes to the first choice that
// can be chosen while the chosen one cannot. Rows of checkable segments and rows whose screen marks
// the chosen choice behave alike.
TEST_F(SharedControls, ARowOfChoicesIsOneTabStopEnteredAtTheChosenChoice) {
    struct Row {
        const char* kind;
        // Makes a row of three choices in `window` and returns them; `choose(i)` chooses one.
        std::function<QList<QAbstractButton*>(QWidget*)> make;
        std::function<void(const QList<QAbstractButton*>&, int)> choose;
    };
    const Row rows[] = {
        {"segmented picker",
         [](QWidget* window) {
             auto* picker = new SegmentedPicker(ChoiceKind::options, QStringLiteral("Velocidade"), window);
             QList<QAbstractButton*> made;
             for (int i = 0; i < 3; ++i) {
                 made.append(picker->addSegment(QString::number(i + 1) + QStringLiteral("×"), i));
             }
             window->layout()->addWidget(picker);
             return made;
         },
         [](const QList<QAbstractButton*>& choices, int i) { choices[i]->setChecked(true); }},
        {"row marked by its screen",
         [](QWidget* window) {
             auto* row = new QWidget(window);
             readAsChoices(row, ChoiceKind::options, QStringLiteral("Ampliação"));
             auto* line = new QHBoxLayout(row);
             QList<QAbstractButton*> made;
             for (int i = 0; i < 3; ++i) {
                 auto* choice = new QPushButton(QString::number(i + 1), row);
                 readAsChoice(choice, ChoiceKind::options);
                 line->addWidget(choice);
                 made.append(choice);
             }
             ChoiceStops::keep(row);
             window->layout()->addWidget(row);
             return made;
         },
         [](const QList<QAbstractButton*>& choices, int i) {
             for (int j = 0; j < choices.size(); ++j) {
                 setChoiceChosen(choices[j], j == i);
             }
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        QWidget window;
        new QVBoxLayout(&window);
        auto* before = new QPushButton(QStringLiteral("Antes"), &window);
        window.layout()->addWidget(before);
        const QList<QAbstractButton*> choices = r.make(&window);
        auto* after = new QPushButton(QStringLiteral("Depois"), &window);
        window.layout()->addWidget(after);
        r.choose(choices, 1);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const auto tab = [&](bool back = false) {
            QTest::keyClick(window.focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                            back ? Qt::ShiftModifier : Qt::NoModifier);
            return window.focusWidget();
        };
        before->setFocus();
        EXPECT_EQ(tab(), choices[1]) << "entered at the chosen choice";
        EXPECT_EQ(tab(), after) << "left by the next Tab";
        EXPECT_EQ(tab(true), choices[1]);
        EXPECT_EQ(tab(true), before);

        r.choose(choices, 2);
        EXPECT_EQ(tab(), choices[2]) << "the stop follows the choice";
        EXPECT_EQ(tab(), after);

        choices[2]->setEnabled(false);
        before->setFocus();
        EXPECT_EQ(tab(), choices[0]) << "the chosen choice cannot be chosen: the first one can";
        EXPECT_EQ(tab(), after);
    }
}

// In a row whose choice takes long to show, the arrows only move the focus; Space chooses.
TEST_F(SharedControls, InARowOfSlowChoicesTheArrowsMoveAndSpaceChooses) {
    QWidget row;
    readAsChoices(&row, ChoiceKind::tabs, QStringLiteral("Seções"));
    auto* line = new QHBoxLayout(&row);
    QList<QPushButton*> tabs;
    for (const char* title : {"Observar", "Eventos", "Aprendizado"}) {
        auto* tab = new QPushButton(QString::fromUtf8(title), &row);
        readAsChoice(tab, ChoiceKind::tabs);
        QObject::connect(tab, &QAbstractButton::clicked, [&tabs, tab] {
            for (QPushButton* each : tabs) {
                setChoiceChosen(each, each == tab);
            }
        });
        line->addWidget(tab);
        tabs.append(tab);
    }
    ChoiceStops::keep(&row, ChoiceStops::Arrows::move);
    setChoiceChosen(tabs[0], true);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    row.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&row));
    tabs[0]->setFocus();

    QTest::keyClick(tabs[0], Qt::Key_Right);
    EXPECT_EQ(row.focusWidget(), tabs[1]);
    EXPECT_TRUE(choiceChosen(tabs[0])) << "moving along the row chose";
    EXPECT_FALSE(choiceChosen(tabs[1]));
    QTest::keyClick(tabs[1], Qt::Key_Space);
    EXPECT_TRUE(choiceChosen(tabs[1]));
    EXPECT_EQ(tabs[1]->focusPolicy(), Qt::StrongFocus) << "the Tab stop follows the choice";
    EXPECT_EQ(tabs[0]->focusPolicy(), Qt::ClickFocus);
}

// Pixels of the focus mark's light ring: near white, where the accent (cyan) has little red.
int lightPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 200 && c.green() > 200 && c.blue() > 200;
        }
    }
    return count;
}

// One focus mark on every control, never the accent outline a default button or a chosen segment
// wears for good: the window's accent is cyan, as in the main window, where the base style outlined
// a focused control in that same cyan.
TEST_F(SharedControls, TheFocusMarkIsOneRingUnlikeTheDefaultAndChosenOutlines) {
    QWidget window;
    QPalette accent = window.palette();
    accent.setColor(QPalette::Highlight, Theme::cyan());
    window.setPalette(accent);
    auto* column = new QVBoxLayout(&window);
    auto* plain = new QPushButton(QStringLiteral("Cancelar"), &window);
    auto* prominent = new QPushButton(QStringLiteral("Ver evento"), &window);
    makeProminent(prominent);
    prominent->setDefault(true);
    auto* field = new QLineEdit(&window);
    auto* combo = new QComboBox(&window);
    combo->addItems({QStringLiteral("Câmera Norte"), QStringLiteral("Quintal")});
    auto* tool = new QToolButton(&window);
    tool->setText(QStringLiteral("Áreas"));
    tool->setAutoRaise(true);
    auto* picker = new SegmentedPicker(ChoiceKind::options, QStringLiteral("Velocidade"), &window);
    picker->addSegment(QStringLiteral("0,5×"), 0);
    QAbstractButton* chosen = picker->addSegment(QStringLiteral("1×"), 1);
    picker->setChosen(1);
    QStandardItemModel rows(3, 2);
    auto* table = new QTableView(&window);
    table->setModel(&rows);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setCurrentIndex(rows.index(1, 0));
    for (QWidget* control :
         std::initializer_list<QWidget*>{plain, prominent, field, combo, tool, picker, table}) {
        column->addWidget(control);
    }
    window.resize(320, 420);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    struct Case {
        const char* what;
        QWidget* focused;
        QWidget* drawn;
        // The least the mark adds: most of its outline.
        int least;
    };
    const Case cases[] = {
        {"push button", plain, plain, plain->width()},
        {"prominent default button", prominent, prominent, prominent->width()},
        {"field", field, field, field->width()},
        {"combo box", combo, combo, combo->width()},
        {"tool button", tool, tool, tool->width()},
        {"chosen segment", chosen, chosen, chosen->width() / 2},
        {"table's current row", table, table->viewport(), table->viewport()->width()},
    };
    QWidget* elsewhere = plain;
    for (const Case& c : cases) {
        (c.focused == plain ? static_cast<QWidget*>(field) : plain)->setFocus(Qt::TabFocusReason);
        elsewhere = QApplication::focusWidget();
        const int without = lightPixels(c.drawn->grab().toImage());
        c.focused->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), c.focused) << c.what;
        const int with = lightPixels(c.drawn->grab().toImage());
        EXPECT_GE(with - without, c.least)
            << c.what << ": the mark is drawn (" << without << " → " << with << ")";
    }
    // The default button's and the chosen segment's own outlines, without the focus, are not it.
    elsewhere->setFocus(Qt::TabFocusReason);
    QPushButton undecorated(QStringLiteral("Ver evento"), &window);
    makeProminent(&undecorated);
    undecorated.resize(prominent->size());
    EXPECT_LE(std::abs(lightPixels(prominent->grab().toImage()) - lightPixels(undecorated.grab().toImage())),
              4)
        << "a default button wears no mark of the focus";
}

// A checkable button with a disclosure arrow (a part that opens under it) reads as every collapsible
// part does: a button with its expanded state, not a check box.
TEST_F(SharedControls, ADisclosureArrowButtonReadsAsAnExpander) {
    QWidget window;
    auto* toggle = new QToolButton(&window);
    toggle->setText(QStringLiteral("Leitura atual do motor"));
    toggle->setCheckable(true);
    toggle->setArrowType(Qt::RightArrow);
    window.show();
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(toggle);
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->role(), QAccessible::Button);
    EXPECT_TRUE(reading->state().expandable);
    EXPECT_FALSE(reading->state().expanded);
    toggle->setChecked(true);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(toggle)->state().expanded);
    EXPECT_TRUE(expanderOpen(toggle));
}

TEST_F(SharedControls, AnUncheckedBoxIsVisibleOnTheDarkTheme) {
    QWidget window;
    window.setAutoFillBackground(true);
    window.resize(200, 40);
    auto* box = new QCheckBox(QStringLiteral("Usar IA"), &window);
    box->move(10, 10);
    box->resize(150, 20);
    window.show();
    const QImage image = window.grab().toImage();
    // The brightest pixel of the indicator's area stands out from the window's background.
    int brightest = 0;
    for (int y = 10; y < 30; ++y) {
        for (int x = 10; x < 28; ++x) {
            brightest = std::max(brightest, distance(image.pixelColor(x, y), Theme::background()));
        }
    }
    EXPECT_GT(brightest, 150);
}

TEST_F(SharedControls, ACutTextShowsItsWholeTextInItsTooltip) {
    const QString whole = QStringLiteral("Somente mudanças relevantes (detecção e perda de sinal)");
    PaintedText text(whole, Typography::caption(), Theme::textPrimary());
    text.resize(120, text.sizeHint().height());
    text.show();
    ASSERT_TRUE(text.isCut());
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), text.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&text, &help);
    EXPECT_EQ(QToolTip::text(), whole);
    QToolTip::hideText();

    text.setElideMiddle(true);
    const QString shown = text.displayedText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Som"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("nal)"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));

    text.resize(2000, text.height());
    EXPECT_FALSE(text.isCut());
    EXPECT_EQ(text.displayedText(), whole);
}

} // namespace
