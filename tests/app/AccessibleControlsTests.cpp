// What the shared controls tell a screen reader with Qt's bridge to the accessibility bus on (this
// program runs on a display and bus of its own): a text field reached by Tab is told focused before
// its caret moves, and a control that opens a part of the page is an expandable push button that
// tells each opening and closing.

#include "support/AccessibilityEvents.h"
#include "support/WaitUntil.h"
#include "widgets/ExpanderReading.h"
#include "widgets/FieldFocusOrder.h"
#include "widgets/SliderReading.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;
using orvane::testing::AccessibilityEvents;
using orvane::testing::waitUntil;
namespace widgets = orvane::widgets;

namespace {

class AccessibleControls : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* reason = std::getenv("ORVANE_DISPLAY_UNAVAILABLE")) {
            GTEST_SKIP() << reason;
        }
        ASSERT_TRUE(waitUntil([] { return AccessibilityEvents::bridgeActive(); }, 20s))
            << "the bridge to the accessibility bus came on";
        widgets::FieldFocusOrder::install();
    }
};

// Counts the focus events that reach a widget itself (past the application's filters).
class FocusInCount : public QObject {
public:
    explicit FocusInCount(QWidget* watched)
        : QObject(watched) {
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::FocusIn;
        return false;
    }
};

// Where in `events` the first event of one of `types` for `object` is (the end when there is none).
std::size_t firstOf(const std::vector<AccessibilityEvents::Event>& events, const QObject* object,
                    std::initializer_list<QAccessible::Event> types) {
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].object == object &&
            std::find(types.begin(), types.end(), events[i].type) != types.end()) {
            return i;
        }
    }
    return events.size();
}

// A reader takes the first caret move in a field it has not heard of for the focus, and says
// nothing of the field: the focus is told first, for an empty field and for one with text, and the
// field still handles its focus (Tab selects its text).
TEST_F(AccessibleControls, AFieldReachedByTabIsToldFocusedBeforeItsCaretMoves) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Recarregar"), &window);
    auto* empty = new QLineEdit(&window);
    empty->setAccessibleName(QStringLiteral("Buscar eventos"));
    auto* filled = new QLineEdit(QStringLiteral("Câmera Norte"), &window);
    filled->setAccessibleName(QStringLiteral("Nome"));
    for (QWidget* control :
         {static_cast<QWidget*>(before), static_cast<QWidget*>(empty), static_cast<QWidget*>(filled)}) {
        column->addWidget(control);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus(Qt::OtherFocusReason);

    for (QLineEdit* field : {empty, filled}) {
        SCOPED_TRACE(field->accessibleName().toStdString());
        AccessibilityEvents events;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), field);
        const auto caretAt = [&] {
            return firstOf(events.events(), field,
                           {QAccessible::TextCaretMoved, QAccessible::TextSelectionChanged});
        };
        ASSERT_TRUE(waitUntil([&] { return caretAt() < events.events().size(); }, 10s))
            << "the field placed its caret";
        const std::size_t focus = firstOf(events.events(), field, {QAccessible::Focus});
        const std::size_t caret = caretAt();
        EXPECT_LT(focus, caret) << "the focus was told before the caret";
        EXPECT_EQ(field->selectedText(), field->text());
    }

    // Through a field before it handled its focus: it never does, and the next field does once.
    empty->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    before->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    auto* passed = new FocusInCount(empty);
    auto* reached = new FocusInCount(filled);
    QTest::keyClick(before, Qt::Key_Tab);
    QTest::keyClick(empty, Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return reached->count == 1; }, 10s));
    QApplication::processEvents();
    EXPECT_EQ(passed->count, 0) << "a field the focus left had its focus handled after all";
    EXPECT_EQ(reached->count, 1);
    EXPECT_TRUE(filled->hasFocus());
}

// A plain button whose screen says when it opens.
class GroupHeader : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override {}
};

// Each kind of control that opens a part of the page reads the same: a push button, expandable,
// expanded while open, with a state change told for each opening and closing.
TEST_F(AccessibleControls, AnOpeningControlIsAnExpandablePushButtonThatTellsEachChange) {
    struct Case {
        const char* kind;
        std::function<QAbstractButton*(QWidget*)> make;
        std::function<void(QAbstractButton*, bool)> open;
    };
    const Case cases[] = {
        {"checkable tool button",
         [](QWidget* parent) {
             auto* button = new QToolButton(parent);
             button->setText(QStringLiteral("Medições secundárias"));
             button->setCheckable(true);
             return static_cast<QAbstractButton*>(button);
         },
         [](QAbstractButton* button, bool open) { button->setChecked(open); }},
        {"plain button told by its screen",
         [](QWidget* parent) {
             auto* button = new GroupHeader(parent);
             button->setAccessibleName(QStringLiteral("Medições secundárias"));
             return static_cast<QAbstractButton*>(button);
         },
         [](QAbstractButton* button, bool open) { widgets::setExpanderOpen(button, open); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        QWidget window;
        QAbstractButton* button = c.make(&window);
        widgets::readAsExpander(button);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->role(), QAccessible::Button);
        EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Medições secundárias"));
        EXPECT_TRUE(read->state().expandable);
        EXPECT_FALSE(read->state().expanded);
        EXPECT_FALSE(read->state().checkable) << "read as a check box";

        AccessibilityEvents events;
        const auto told = [&] {
            int changes = 0;
            for (const auto& event : events.events()) {
                changes += event.type == QAccessible::StateChanged && event.object == button;
            }
            return changes;
        };
        // (A checkable button tells its checked state of itself besides.)
        c.open(button, true);
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(button)->state().expanded);
        const int opening = told();
        EXPECT_GE(opening, 1);
        c.open(button, true);
        EXPECT_EQ(told(), opening) << "no change, nothing told";
        c.open(button, false);
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(button)->state().expanded);
        EXPECT_EQ(told(), 2 * opening);
    }
}

// A knob moved quietly (a playing clip's advance) is not told, and is not read either until its
// value catches up: a reader that looked meanwhile would hear the change's text told again.
// A knob moved quietly (a playing clip's advance sets no value) is read where it stands: asked
// directly, told to the bridge once when asked to or as the focus comes, and not told again when
// the value catches up with the same text.
TEST_F(AccessibleControls, ASliderMovedQuietlyReadsWhereItsKnobStands) {
    QSlider slider(Qt::Horizontal);
    slider.setRange(0, 10000);
    widgets::readSliderAs(&slider, [](int position) { return QStringLiteral("%1 s").arg(position / 1000); });
    const auto description = [&] {
        return QAccessible::queryAccessibleInterface(&slider)->text(QAccessible::Description);
    };
    EXPECT_EQ(description(), QStringLiteral("0 s"));

    AccessibilityEvents events;
    events.remember(&slider);
    const auto told = [&] {
        int count = 0;
        for (const auto& event : events.events()) {
            count += event.type == QAccessible::DescriptionChanged && event.object == &slider;
        }
        return count;
    };
    slider.setTracking(false);
    slider.setSliderPosition(3000);
    EXPECT_EQ(description(), QStringLiteral("3 s")) << "read where the knob stands, not its old value";
    widgets::tellSliderPosition(&slider);
    widgets::tellSliderPosition(&slider);
    EXPECT_EQ(told(), 1);

    slider.setSliderPosition(4000);
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&slider, &focus);
    EXPECT_EQ(told(), 2) << "a stale text is told as the focus comes";
    slider.setTracking(true);
    slider.setValue(4000);
    EXPECT_EQ(description(), QStringLiteral("4 s"));
    EXPECT_EQ(told(), 2);
    EXPECT_EQ(events.repeats().join(QStringLiteral("\n")).toStdString(), "");
}

} // namespace
