// The bindings between a tab's controls and its form: a loaded engine value survives the control's
// own range and rounding until the operator touches the control, an operator change is taken and
// marked, and a renewed generation asks for a fresh form.

#include "settings/FormBindings.h"
#include "settings/SettingsForm.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvane::settings;

// Loads engine values inside, outside and absent, then moves the slider by key and by code, to
// tell apart the three things the binding keeps: the value it would save, the tick the slider
// stands on, and whether the operator has touched it.
TEST(FormBindings, ALoadedValueOutsideTheControlIsKeptUntilTheOperatorMovesIt) {
    QSlider slider;
    // The slider counts whole ticks from the low end in steps of 0.1: tick 0 is 0.2, tick 5 is 0.2
    // + 5 × 0.1 = 0.7, and tick 13 is 0.2 + 13 × 0.1 = 1.5.
    SliderBinding binding(&slider, 0.2, 5, 0.1, 0.7, [](double s) {
        return QString::number(s, 'f', 1).replace(u'.', u',') + QStringLiteral(" s");
    });
    EXPECT_EQ(slider.value(), 5) << "0.7 is the fifth tick above 0.2";
    EXPECT_EQ(binding.shownValue(), QStringLiteral("0,7 s"));
    binding.load(8.0);
    EXPECT_EQ(binding.value(), 8.0) << "the engine's value, not the slider's end";
    EXPECT_EQ(slider.value(), slider.maximum());
    EXPECT_FALSE(binding.edited());
    binding.load(std::nullopt);
    EXPECT_EQ(binding.value(), 8.0) << "an absent engine value keeps the form's";

    int changes = 0;
    // Set after the loads, so the two changes counted at the end are the Home key and the move to
    // tick 13.
    binding.changed = [&] { ++changes; };
    // Home works here because the load of 8.0 left the slider at its maximum; from tick 0 the key
    // would change nothing and no edit would be marked.
    QTest::keyClick(&slider, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(binding.value(), 0.2);
    EXPECT_TRUE(binding.edited());
    slider.setValue(13);
    EXPECT_DOUBLE_EQ(binding.value(), 1.5) << "ticks become values on the step";
    // A screen reader reads the value the row shows, with its unit, never a number: not the tick it
    // stands on, nor the value bare.
    slider.setAccessibleName(QStringLiteral("Duração mínima"));
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&slider);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->valueInterface(), nullptr);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Duração mínima"));
    EXPECT_EQ(read->text(QAccessible::Value), QStringLiteral("1,5 s"));
    EXPECT_EQ(read->text(QAccessible::Description), QStringLiteral("1,5 s")) << "said as the focus comes";
    EXPECT_EQ(changes, 2);
    // Goes back to the value given at construction, 0.7, and not to the 8.0 loaded last.
    binding.reset();
    EXPECT_DOUBLE_EQ(binding.value(), 0.7);
    EXPECT_FALSE(binding.edited());
}

TEST(FormBindings, SpinBoxesShowButNeverRoundTheEngineValue) {
    NumberField field(3);
    DoubleSpinBinding budget(&field, 10000);
    budget.load(1234.56789);
    EXPECT_EQ(budget.value(), 1234.56789) << "the field's three decimals do not reach the form";
    EXPECT_EQ(field.text(), QStringLiteral("1234,568"));
    field.clear();
    QTest::keyClicks(&field, QStringLiteral("12,5"));
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(budget.value(), 12.5) << "typed in the Brazilian format";
    EXPECT_TRUE(budget.edited());
    // Whether the x joins the 12,5 or replaces it, the field no longer holds a number, so Return
    // has nothing to commit.
    QTest::keyClicks(&field, QStringLiteral("x"));
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(budget.value(), 12.5) << "text that does not read as a number is not taken";

    QSpinBox spin;
    spin.setRange(1, 65535);
    IntegerSpinBinding port(&spin, 8765);
    // The box can show at most 65535, so reading the box here would turn the loaded 70000 into
    // another port.
    port.load(std::int64_t{70000});
    EXPECT_EQ(port.value(), 70000) << "kept as sent though the box stops at 65535";
}

// A number the field cannot take is never changed into one it can: the form keeps its number and
// the line under the row says why, with the range for a number outside it.
TEST(FormBindings, ANumberFieldSaysWhyItKeepsItsNumber) {
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* field = new NumberField(3);
    controlRow(QStringLiteral("Orçamento (MB)"), field, column);
    DoubleSpinBinding budget(field, 20000);
    // The page has to be shown, because isVisible() below is true only for a widget whose
    // ancestors are visible too.
    page.show();
    const QString range = QStringLiteral(
        "Fora do intervalo aceito (de -1000000000000000 a 1000000000000000): o número anterior "
        "foi mantido.");
    struct Case {
        const char* typed;
        QString problem; // empty: taken
        double value;
    };
    // The last two range cases overflow a double, yet count as out of range and not as "not a
    // number". 1e15 is the limit itself and is taken, so the range includes its ends.
    const Case cases[] = {
        {"2e15", range, 20000},
        {"-1000000000000001", range, 20000},
        {"1e999", range, 20000},
        {"-1e400", range, 20000},
        {"abc", QStringLiteral("Não é um número (ex.: 20000 ou 0,5): o número anterior foi mantido."), 20000},
        {"1e15", {}, 1e15},
        {"-5", {}, -5},
        {"12,5", {}, 12.5},
    };
    for (const Case& c : cases) {
        // Starts each case from 20000 with no message; without it, a refused number would keep
        // whatever the case before had left.
        budget.load(20000.0);
        EXPECT_TRUE(field->problemLine()->isHidden()) << "a shown value clears the line";
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(budget.value(), c.value) << c.typed;
        EXPECT_EQ(field->problemLine()->isVisible(), !c.problem.isEmpty()) << c.typed;
        EXPECT_EQ(field->problemLine()->text(), c.problem) << c.typed;
        if (!c.problem.isEmpty()) {
            EXPECT_EQ(field->text(), QStringLiteral("20000")) << "the field shows the number it kept";
        }
    }
}

// Loads change the widget without marking an edit; the mark comes with the operator's click or
// typing.
TEST(FormBindings, ChecksAndTextsTakeOnlyTheOperatorsChanges) {
    QCheckBox box;
    CheckBinding check(&box, true);
    check.load(false);
    EXPECT_FALSE(box.isChecked());
    EXPECT_FALSE(check.edited());
    // The click turns the box back to true, the value it was built with, and it still counts as
    // edited: the mark records a touch, not a difference from the start.
    box.click();
    EXPECT_TRUE(check.value());
    EXPECT_TRUE(check.edited());

    QLineEdit line;
    LineEditBinding host(&line, "127.0.0.1");
    EXPECT_EQ(line.text(), QStringLiteral("127.0.0.1"));
    line.clear();
    QTest::keyClicks(&line, QStringLiteral(" 0.0.0.0 "));
    EXPECT_EQ(host.value(), " 0.0.0.0 ") << "exactly as typed, spaces too";
}

TEST(FormBindings, AComboShowsAnEngineValueOutsideItsChoicesAsOneMore) {
    QComboBox box;
    // The last argument words a value that is not among the choices: 12.0 becomes "12 horas", the
    // third entry.
    ComboBinding<double> hours(&box, {{QStringLiteral("2 horas"), 2.0}, {QStringLiteral("6 horas"), 6.0}},
                               2.0, [](const double& value) { return QString::number(value) + " horas"; });
    hours.load(12.0);
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.currentText(), QStringLiteral("12 horas"));
    EXPECT_EQ(hours.value(), 12.0);
    box.setCurrentIndex(1);
    // Qt emits activated when the user picks an entry, not for setCurrentIndex(), so the test
    // emits it by hand. Index 1 is still "6 horas", as the extra entry did not push the given ones
    // down.
    emit box.activated(1);
    EXPECT_EQ(hours.value(), 6.0);
    EXPECT_EQ(box.count(), 2) << "the extra choice leaves with its value";

    QComboBox modes;
    // No wording function is given this time, so an unknown value cannot become an entry of its
    // own and the box is left without a selection.
    ComboBinding<std::string> narrator(&modes, {{QStringLiteral("Texto"), "text"}}, "text");
    narrator.load(std::string("shout"));
    EXPECT_EQ(modes.currentIndex(), -1) << "an unknown value selects nothing";
    EXPECT_EQ(narrator.value(), "shout") << "and goes back as received";
}

TEST(FormBindings, TheGateOpensOnlyForTheGenerationItWasLoadedFor) {
    using Renewal = FormGate::Renewal;
    FormGate gate;
    // The four generations differ step by step: second in the counter alone, moved in the address
    // as well, and other in the profile while the address stays that of moved.
    const orvane::connection::EndpointGeneration first{"prof_local", "http://127.0.0.1:1", 1};
    const orvane::connection::EndpointGeneration second{"prof_local", "http://127.0.0.1:1", 2};
    const orvane::connection::EndpointGeneration moved{"prof_local", "http://127.0.0.1:2", 3};
    const orvane::connection::EndpointGeneration other{"prof_A1", "http://127.0.0.1:2", 4};
    EXPECT_EQ(gate.renew(first), Renewal::none) << "the first generation finds the form as built";
    EXPECT_FALSE(gate.loadedFor(first));
    gate.markLoaded(first);
    EXPECT_TRUE(gate.loadedFor(first));
    EXPECT_EQ(gate.renew(first), Renewal::none);
    EXPECT_EQ(gate.renew(second), Renewal::sameProcessor) << "a reconnect keeps the operator's edits";
    EXPECT_FALSE(gate.loadedFor(second));
    // A renewal drops the loaded mark altogether, so a late answer for the first generation cannot
    // open the gate again.
    EXPECT_FALSE(gate.loadedFor(first));
    EXPECT_EQ(gate.renew(moved), Renewal::otherProcessor) << "another address";
    // The address is the same as before; the change of profile is enough to make it another
    // processor.
    EXPECT_EQ(gate.renew(other), Renewal::otherProcessor);
}
