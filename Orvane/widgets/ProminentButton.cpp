/*
 * Switches a button between a filled accent look and the plain one by rewriting two palette roles
 * and the font weight. The current look is kept in a dynamic property on the button itself, which
 * is read both to skip a repeated request and to report the look.
 */
#include "widgets/ProminentButton.h"

#include "presentation/Theme.h"

#include <QAbstractButton>
#include <QVariant>

namespace orvane::widgets {

using presentation::Theme;

namespace {

constexpr const char* kProminent = "prominent";

} // namespace

void makeProminent(QAbstractButton* button) {
    setProminent(button, true);
}

void setProminent(QAbstractButton* button, bool prominent) {
    const QVariant current = button->property(kProminent);
    // A button never styled has no valid property, so a first request for the plain look is still
    // applied rather than taken as already met.
    if (current.isValid() && current.toBool() == prominent) {
        return;
    }
    button->setProperty(kProminent, prominent);
    // Starting from the button's own palette keeps its other roles as they were.
    QPalette palette = button->palette();
    const QPalette& plain = Theme::darkPalette();
    // Both groups get the same accent, so the prominent fill does not change when the window loses
    // activation.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Button,
                         prominent ? Theme::cyan() : plain.color(group, QPalette::Button));
        palette.setColor(group, QPalette::ButtonText,
                         prominent ? Theme::background() : plain.color(group, QPalette::ButtonText));
    }
    // Disabled: the dim fill of the selection and the quiet text, so it reads as out of reach.
    palette.setColor(QPalette::Disabled, QPalette::Button,
                     prominent ? Theme::selection() : plain.color(QPalette::Disabled, QPalette::Button));
    // The disabled text is the same in both looks; only the fill behind it differs.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                     plain.color(QPalette::Disabled, QPalette::ButtonText));
    button->setPalette(palette);
    QFont font = button->font();
    // Going back to plain sets the normal weight, not the weight the button had before.
    font.setWeight(prominent ? QFont::DemiBold : QFont::Normal);
    button->setFont(font);
}

bool isProminent(const QAbstractButton* button) {
    return button->property(kProminent).toBool();
}

} // namespace orvane::widgets
