// What assistive technology reads of the shared painted views: the whole text (also where it is
// drawn cut), the fitting role, names in words for symbol buttons and never a symbol's code point.

#include "presentation/Theme.h"
#include "widgets/ActivitySpinner.h"
#include "widgets/Chip.h"
#include "widgets/PaintedText.h"
#include "widgets/PlainSymbolButton.h"
#include "widgets/SelectableText.h"
#include "widgets/StrengthMeter.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace orvane::widgets;
using namespace orvane::widgets::symbol_literals;
using orvane::presentation::Theme;

namespace {

// Has to stay far longer than two caption lines in a window 140 pixels wide. The first test
// asserts that views holding it are drawn cut, and a shorter text would stop it there.
const QString kLong = QStringLiteral("Gravação contínua pausada: o disco de destino tem menos espaço livre "
                                     "do que o mínimo pedido nos ajustes de armazenamento");

// Qt creates the interface on the first request and then hands out the one it keeps, so callers
// must not delete it. The result can be null for a widget without an interface.
QAccessibleInterface* interfaceOf(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

} // namespace

// Builds the views in one narrow window, proves that the long ones really are cut, then compares
// role and name with a table. The last part changes text, given name and strength on live views,
// to show that the name is worked out anew and not kept from the first reading.
TEST(AccessibleViews, PaintedViewsSayTheirWholeTextInTheirRole) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* cut = new PaintedText(kLong, Typography::caption(), Theme::textPrimary());
    auto* wrapped = new PaintedText(kLong, Typography::caption(), Theme::textPrimary());
    wrapped->setMaxLines(2);
    auto* upper = new PaintedText(QStringLiteral("Ao vivo"), Typography::caption(), Theme::cyan());
    upper->setUpperCase(true);
    auto* selectable = new SelectableText(kLong, Typography::caption(), Theme::textPrimary());
    selectable->setMaxLines(1);
    auto* chip = new Chip(kLong, Theme::cyan());
    chip->setShrinks(true);
    auto* meter = new StrengthMeter(std::string("forte"));
    // The list type is spelled out because the pointers have different classes and a bare braced
    // list would not deduce one. Adding each view to the layout also makes it a child of the
    // window, which then deletes it.
    for (QWidget* view : std::initializer_list<QWidget*>{cut, wrapped, upper, selectable, chip, meter}) {
        column->addWidget(view);
    }
    // This width is what forces the cutting, so the checks below depend on it.
    window.setFixedWidth(140);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // These are preconditions: if the text fitted, reading the whole of it would prove nothing
    // about cut views.
    ASSERT_TRUE(cut->isCut());
    ASSERT_TRUE(wrapped->isCut());
    ASSERT_TRUE(selectable->isCut());
    ASSERT_NE(chip->shownText(), kLong);

    struct Case {
        const char* name;
        QWidget* view;
        QString said;
        QAccessible::Role role;
    };
    // The upper-case row expects "Ao vivo", not "AO VIVO": the capitals belong to the drawing
    // only.
    const Case cases[] = {
        {"one cut line", cut, kLong, QAccessible::StaticText},
        {"wrapped and cut", wrapped, kLong, QAccessible::StaticText},
        {"drawn in upper case", upper, QStringLiteral("Ao vivo"), QAccessible::StaticText},
        {"selectable and cut", selectable, kLong, QAccessible::StaticText},
        {"chip", chip, kLong, QAccessible::StaticText},
        {"strength meter", meter, StrengthMeter::caption(std::string("forte")), QAccessible::ProgressBar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* node = interfaceOf(c.view);
        // Stops the test here, since the next lines dereference the interface.
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), c.role);
        EXPECT_EQ(node->text(QAccessible::Name), c.said);
    }

    // The name follows the text; a name the owner gives comes first.
    cut->setText(QStringLiteral("Ao vivo"));
    EXPECT_EQ(interfaceOf(cut)->text(QAccessible::Name), QStringLiteral("Ao vivo"));
    cut->setAccessibleName(QStringLiteral("Estação: Ao vivo"));
    EXPECT_EQ(interfaceOf(cut)->text(QAccessible::Name), QStringLiteral("Estação: Ao vivo"));
    // With no strength the name must change from the caption of "forte" to the caption for an
    // empty value.
    meter->setStrength(std::nullopt);
    EXPECT_EQ(interfaceOf(meter)->text(QAccessible::Name), StrengthMeter::caption(std::nullopt));
}

TEST(AccessibleViews, SymbolsAreNeverReadAsTextAndSymbolButtonsAreNamedInWords) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* symbol = new PaintedText(Symbols::glyph("bell"_sym), Symbols::font(14), Theme::textSecondary());
    // Glyph, space and words together must be read as "Sem quadro": the glyph goes and so does the
    // space after it.
    auto* mixed = new PaintedText(Symbols::glyph("photo"_sym) + QStringLiteral(" Sem quadro"),
                                  Typography::caption(), Theme::textSecondary());
    auto* gear = new PlainSymbolButton("gearshape"_sym, QStringLiteral("Ajustes"), Typography::body(),
                                       Theme::textSecondary());
    auto* spinner = new ActivitySpinner();
    // A plain label that shows a symbol: Qt gives it its own interface (which reads the text) as it
    // is built, and a screen reader may have asked for it before the label is marked.
    auto* label = new QLabel(Symbols::glyph("wifi"_sym));
    label->setFont(Symbols::font(14));
    // This query has a side effect the test needs: Qt now holds its own interface for the label.
    // Without it, only a label marked before its first reading would be covered.
    ASSERT_NE(interfaceOf(label), nullptr);
    AccessibleView::markSymbolOnly(label);
    for (QWidget* view : std::initializer_list<QWidget*>{symbol, mixed, gear, spinner, label}) {
        column->addWidget(view);
    }
    window.show();

    EXPECT_EQ(interfaceOf(label)->role(), QAccessible::Graphic) << "a symbol label is an image";
    EXPECT_TRUE(interfaceOf(label)->text(QAccessible::Name).isEmpty());
    EXPECT_TRUE(interfaceOf(label)->state().invisible) << "it only decorates: kept from the reader";

    EXPECT_EQ(interfaceOf(symbol)->role(), QAccessible::Graphic) << "a symbol alone is an image";
    EXPECT_TRUE(interfaceOf(symbol)->text(QAccessible::Name).isEmpty());
    // Qt also reports a hidden widget as invisible, so this only tells something because the
    // window is already shown.
    EXPECT_TRUE(interfaceOf(symbol)->state().invisible) << "it only decorates: kept from the reader";
    EXPECT_FALSE(interfaceOf(mixed)->state().invisible);
    EXPECT_EQ(interfaceOf(mixed)->text(QAccessible::Name), QStringLiteral("Sem quadro"));
    EXPECT_EQ(interfaceOf(gear)->role(), QAccessible::Button);
    EXPECT_EQ(interfaceOf(gear)->text(QAccessible::Name), QStringLiteral("Ajustes"));
    // Focus policies are bit masks, so the check accepts a wider policy such as Qt::StrongFocus,
    // which includes the Tab bit.
    EXPECT_EQ(gear->focusPolicy() & Qt::TabFocus, Qt::TabFocus) << "a symbol button is reached with Tab";
    EXPECT_EQ(interfaceOf(spinner)->role(), QAccessible::ProgressBar);
    EXPECT_TRUE(interfaceOf(spinner)->state().busy);
    // Busy must follow visibility: a hidden spinner may not go on reporting work.
    spinner->hide();
    EXPECT_FALSE(interfaceOf(spinner)->state().busy);
}

TEST(AccessibleViews, APlainWidgetOfItsOwnIsReadAsAWindow) {
    // Called before the first query, because Qt keeps the interface it builds for a widget. This
    // test creates none of the painted views, so it installs the factory itself and does not rely
    // on another test having run.
    AccessibleView::installFactory(); // as the application's style does at start
    QWidget window;
    window.setWindowTitle(QStringLiteral("Ajustes"));
    // Having a parent makes this a child widget and not a window, the only difference between the
    // two plain widgets that the expected roles rest on.
    auto* group = new QWidget(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(interfaceOf(&window)->role(), QAccessible::Window);
    EXPECT_EQ(interfaceOf(&window)->text(QAccessible::Name), QStringLiteral("Ajustes"));
    EXPECT_EQ(interfaceOf(group)->role(), QAccessible::Client) << "a group inside it stays a group";
}
