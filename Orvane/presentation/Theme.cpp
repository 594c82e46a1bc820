/*
 * Builds colours as function-local statics, so one made from another, such as the dim cyan, pulls
 * its source into being on the way and no start-up order matters. The solid tones come from RGB
 * fractions, while borders, text and gray are white at partial opacity and so take on the shade
 * beneath them. The palette draws on these same colours when it is first asked for, and callers
 * share the references.
 */
#include "presentation/Theme.h"

namespace orvane::presentation {

namespace {

// Channels are fractions from 0 to 1, not bytes: 0.263 comes to about 67 of 255.
QColor rgb(float red, float green, float blue) {
    return QColor::fromRgbF(red, green, blue, 1.0f);
}
QColor white(float opacity) {
    return QColor::fromRgbF(1.0f, 1.0f, 1.0f, opacity);
}

} // namespace

// clang-format off
const QColor& Theme::background()    { static const QColor c = rgb(0.025f, 0.032f, 0.041f); return c; }
const QColor& Theme::panel()         { static const QColor c = rgb(0.047f, 0.059f, 0.073f); return c; }
const QColor& Theme::panelRaised()   { static const QColor c = rgb(0.068f, 0.083f, 0.1f); return c; }
const QColor& Theme::header()        { static const QColor c = rgb(0.031f, 0.04f, 0.05f); return c; }
const QColor& Theme::inspector()     { static const QColor c = rgb(0.036f, 0.046f, 0.057f); return c; }
const QColor& Theme::border()        { static const QColor c = white(0.075f); return c; }
const QColor& Theme::borderStrong()  { static const QColor c = white(0.14f); return c; }
const QColor& Theme::cyan()          { static const QColor c = rgb(0.263f, 0.788f, 0.929f); return c; }
// Cyan is opaque, so its alpha here is 1 × 0.18 = 0.18.
const QColor& Theme::cyanDim()       { static const QColor c = withOpacity(cyan(), 0.18); return c; }
const QColor& Theme::selection()     { static const QColor c = rgb(0.035f, 0.235f, 0.33f); return c; }
const QColor& Theme::textPrimary()   { static const QColor c = white(0.92f); return c; }
const QColor& Theme::textSecondary() { static const QColor c = white(0.62f); return c; }
const QColor& Theme::textTertiary()  { static const QColor c = white(0.42f); return c; }
const QColor& Theme::green()         { static const QColor c = rgb(0.36f, 0.8f, 0.47f); return c; }
const QColor& Theme::red()           { static const QColor c = rgb(0.93f, 0.36f, 0.36f); return c; }
const QColor& Theme::orange()        { static const QColor c = rgb(0.98f, 0.62f, 0.24f); return c; }
const QColor& Theme::yellow()        { static const QColor c = rgb(0.96f, 0.8f, 0.3f); return c; }
const QColor& Theme::gray()          { static const QColor c = white(0.35f); return c; }
// clang-format on

QColor Theme::withOpacity(const QColor& color, qreal opacity) {
    QColor result = color;
    // Multiplying keeps a faint colour faint: textPrimary at 0.92 with an `opacity` of 0.5 gives
    // 0.46. The product has to stay within 0 to 1, the range setAlphaF takes.
    result.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return result;
}

// The alpha is written as an integer from 0 to 255, which Qt style sheets accept, not as a
// fraction: border() at 0.075 becomes "rgba(255, 255, 255, 19)".
QString Theme::css(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

const QPalette& Theme::darkPalette() {
    static const QPalette palette = [] {
        QPalette p;
        // Without a group argument, setColor writes the role for the active, inactive and disabled
        // groups alike.
        auto all = [&p](QPalette::ColorRole role, const QColor& color) { p.setColor(role, color); };
        all(QPalette::Window, background());
        all(QPalette::WindowText, textPrimary());
        all(QPalette::Base, panel());
        all(QPalette::AlternateBase, panelRaised());
        all(QPalette::Text, textPrimary());
        all(QPalette::BrightText, textPrimary());
        all(QPalette::PlaceholderText, textTertiary());
        all(QPalette::Button, panelRaised());
        all(QPalette::ButtonText, textPrimary());
        all(QPalette::ToolTipBase, panelRaised());
        all(QPalette::ToolTipText, textPrimary());
        all(QPalette::Highlight, selection());
        all(QPalette::HighlightedText, textPrimary());
        all(QPalette::Link, cyan());
        all(QPalette::LinkVisited, cyan());
        // A factor of 140 makes the raised panel 1.4 times as bright, so its blue goes from 0.1 to
        // about 0.14.
        all(QPalette::Light, panelRaised().lighter(140));
        all(QPalette::Midlight, panelRaised());
        all(QPalette::Mid, panel());
        all(QPalette::Dark, header());
        all(QPalette::Shadow, QColor(0, 0, 0));
        // Has to follow the calls above, which also fill the disabled group and would overwrite
        // this dimmer text.
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            p.setColor(QPalette::Disabled, role, textTertiary());
        }
        return p;
    }();
    return palette;
}

} // namespace orvane::presentation
