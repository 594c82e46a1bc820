/*
 * Maps symbol names to characters of an icon font and draws them as text, pixmaps or icons.
 * codepoint() searches the table, glyph() turns the result into a string with a question mark as
 * fallback, and that string only shows the right picture when drawn with the family from
 * fontFamily(). font() and pixmap() therefore register the font through ensureLoaded() before the
 * glyph is drawn. Several names may share one glyph, as "binoculars" and "binoculars.fill" do, so
 * a code point cannot be turned back into a unique name.
 */
#include "widgets/Symbols.h"

#include <QFontDatabase>
#include <QPainter>
#include <algorithm>
#include <mutex>
#include <utility>

namespace orvane::widgets {

namespace {

const char* const kIconFontFile =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
// The fallback has to be a glyph of the same icon font, because glyph() returns it to be drawn
// with that font.
constexpr char16_t kUnmapped = 0xeb8b; // question_mark

// System symbol name -> code point of the icon font (the font's own glyph name in the comment).
// clang-format off
const std::pair<std::string_view, char16_t> kTable[] = {
    {"antenna.radiowaves.left.and.right", 0xe8bf},                // settings_input_antenna
    {"arrow.clockwise", 0xe5d5},                                  // refresh
    {"arrow.down.circle", 0xf181},                                // arrow_circle_down
    {"arrow.uturn.backward", 0xe166},                             // undo
    {"backward.frame", 0xe045},                                   // skip_previous
    {"bell", 0xe7f5},                                             // notifications_none
    {"bell.badge", 0xe7f7},                                       // notifications_active
    {"bell.slash", 0xe7f6},                                       // notifications_off
    {"binoculars", 0xe2db},                                       // travel_explore
    {"binoculars.fill", 0xe2db},                                  // travel_explore
    {"bolt.slash", 0xe3e6},                                       // flash_off
    {"bookmark", 0xe867},                                         // bookmark_border
    {"brain", 0xea4a},                                            // psychology
    {"cable.connector", 0xefe6},                                  // cable
    {"camera", 0xe412},                                           // photo_camera
    {"checkmark", 0xe5ca},                                        // check
    {"checkmark.circle", 0xe92d},                                 // check_circle_outline
    {"checkmark.seal", 0xef76},                                   // verified
    {"chevron.left", 0xe5cb},                                     // chevron_left
    {"chevron.right", 0xe5cc},                                    // chevron_right
    {"circle.dashed", 0xe836},                                    // radio_button_unchecked
    {"clock.badge.exclamationmark", 0xf17d},                      // history_toggle_off
    {"cpu", 0xe322},                                              // memory
    {"desktopcomputer", 0xe30c},                                  // desktop_windows
    {"dial.medium", 0xe9e4},                                      // speed
    {"doc", 0xe873},                                              // description
    {"dot.radiowaves.left.and.right", 0xe51e},                    // sensors
    {"exclamationmark.circle", 0xe001},                           // error_outline
    {"exclamationmark.triangle", 0xf083},                         // warning_amber
    {"exclamationmark.triangle.fill", 0xe002},                    // warning
    {"eye.fill", 0xe8f4},                                         // visibility
    {"eye.slash", 0xe8f5},                                        // visibility_off
    {"film", 0xe02c},                                             // movie
    {"forward.frame", 0xe044},                                    // skip_next
    {"gearshape", 0xe8b8},                                        // settings
    {"graduationcap", 0xe80c},                                    // school
    {"graduationcap.fill", 0xe80c},                               // school
    {"info.circle", 0xe88f},                                      // info_outline
    {"internaldrive", 0xe1db},                                    // storage
    {"link", 0xe157},                                             // link
    {"list.bullet.rectangle", 0xe0ee},                            // list_alt
    {"list.bullet.rectangle.fill", 0xe8ef},                       // view_list
    {"lock.shield", 0xe32a},                                      // security
    {"magnifyingglass", 0xe8b6},                                  // search
    {"magnifyingglass.circle.fill", 0xf02f},                      // manage_search
    {"moon.stars", 0xea46},                                       // nights_stay
    {"moon.stars.fill", 0xea46},                                  // nights_stay
    {"moon.zzz", 0xef44},                                         // bedtime
    {"pause.fill", 0xe034},                                       // pause
    {"pencil.and.outline", 0xe3c9},                               // edit
    {"person.badge.key", 0xe0da},                                 // vpn_key
    {"photo", 0xe3f4},                                            // image
    {"photo.badge.exclamationmark", 0xe3ad},                      // broken_image
    {"photo.on.rectangle.angled", 0xe413},                        // photo_library
    {"play.fill", 0xe037},                                        // play_arrow
    {"play.rectangle", 0xe41b},                                   // slideshow
    {"plus.circle.fill", 0xe147},                                 // add_circle
    {"point.topleft.down.curvedto.point.bottomright.up", 0xe922}, // timeline
    {"rectangle.badge.xmark", 0xe0e9},                            // cancel_presentation
    {"scissors", 0xe14e},                                         // content_cut
    {"server.rack", 0xe875},                                      // dns
    {"sidebar.right", 0xf114},                                    // view_sidebar
    {"slider.horizontal.3", 0xe429},                              // tune
    {"sparkles", 0xe65f},                                         // auto_awesome
    {"sparkles.slash", 0xf023},                                   // hide_source
    {"square.3.layers.3d", 0xe53b},                               // layers
    {"stop.fill", 0xe047},                                        // stop
    {"tag", 0xe54e},                                              // local_offer
    {"text.alignleft", 0xe236},                                   // format_align_left
    {"trash", 0xe92e},                                            // delete_outline
    {"video.fill", 0xe04b},                                       // videocam
    {"viewfinder", 0xe3c2},                                       // crop_free
    {"waveform.path.ecg", 0xeaa2},                                // monitor_heart
    {"wifi", 0xe63e},                                             // wifi
    {"xmark", 0xe5cd},                                            // close
    {"xmark.octagon", 0xe99a},                                    // dangerous
};
// clang-format on

} // namespace

// The check and the registration run a single time per process, so callers may call this before
// each use at little cost. QFontDatabase needs a running QGuiApplication, so no symbol font may be
// requested before the application object exists.
void Symbols::ensureLoaded() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A family that is already available, for instance one installed on the system, is used as
        // it is, and the file is then not registered a second time.
        if (!QFontDatabase::families().contains(fontFamily())) {
            QFontDatabase::addApplicationFont(kIconFontFile);
        }
    });
}

const QString& Symbols::fontFamily() {
    // The text has to equal the family name that the font file declares. With any other name the
    // check above would not find the font and QFont would fall back to another family, in which
    // these code points have no icons.
    static const QString family = QStringLiteral("Material Icons");
    return family;
}

// A linear search with exact, case-sensitive comparison; the first entry wins if a name were
// listed twice. Returning nothing instead of the fallback lets isMapped() tell a missing name from
// one that is really mapped.
std::optional<char16_t> Symbols::codepoint(std::string_view name) {
    for (const auto& [symbol, point] : kTable) {
        if (symbol == name) {
            return point;
        }
    }
    return std::nullopt;
}

// The views point at string literals of the table, so they stay valid for the whole run and
// callers need not copy them. The order is that of the table.
std::vector<std::string_view> Symbols::mappedNames() {
    std::vector<std::string_view> names;
    for (const auto& entry : kTable) {
        names.push_back(entry.first);
    }
    return names;
}

QFont Symbols::font(qreal size) {
    ensureLoaded();
    QFont font(fontFamily());
    // The icon font draws its glyphs inside a square of the font's size; a little larger than the
    // text size keeps a symbol as heavy as the text beside it.
    font.setPixelSize(qMax(1, qRound(size * 1.2)));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QString Symbols::glyph(const SymbolName& symbol) {
    // One QChar is enough because each code point in the table fits in 16 bits; a symbol beyond
    // 0xffff would need a surrogate pair and a wider table type. "bell" yields U+E7F5, and a name
    // missing from the table yields U+EB8B.
    return QString(QChar(codepoint(symbol.name()).value_or(kUnmapped)));
}

// Here `size` is the side of the square in logical pixels and the glyph is set at exactly that
// size, without the factor of 1.2 that font() applies. A pixmap of 16 is thus drawn smaller than
// text set with font(16), which uses 19 pixels.
QPixmap Symbols::pixmap(const SymbolName& symbol, const QColor& color, int size, qreal devicePixelRatio) {
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    // Setting the ratio before the painter starts lets the drawing below use logical coordinates.
    // For size 16 at ratio 2 the pixmap has 32 by 32 device pixels, yet the text rectangle stays
    // 16 by 16 and the glyph comes out sharp.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined content, so it has to be cleared before the glyph is blended onto
    // it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(fontFamily());
    // The QFont above only records the family it asks for; Qt looks for a matching font when the
    // text is drawn, so registering the file at this point is still early enough.
    ensureLoaded();
    font.setPixelSize(size);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, glyph(symbol));
    return pixmap;
}

// The same symbol is rendered for ratios 1 and 2, so QIcon can pick the sharper pixmap on a dense
// screen instead of enlarging the small one. The colour is baked into both, so a change of colour
// needs a new icon.
QIcon Symbols::icon(const SymbolName& symbol, const QColor& color, int size) {
    QIcon icon;
    icon.addPixmap(pixmap(symbol, color, size, 1.0));
    icon.addPixmap(pixmap(symbol, color, size, 2.0));
    return icon;
}

} // namespace orvane::widgets
