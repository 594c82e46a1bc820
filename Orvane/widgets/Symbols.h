#pragma once
// System symbols: the icon names the screens use, drawn with the bundled icon font.
//
// Every symbol name is written in the sources as a `_sym` literal ("info.circle"_sym), so that a
// test can find each name used anywhere and check that the table below the font maps it.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::widgets {

// The name of a system symbol, such as "exclamationmark.triangle".
class SymbolName {
public:
    explicit SymbolName(std::string name)
        : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    bool operator==(const SymbolName&) const = default;

private:
    std::string name_;
};

inline namespace symbol_literals {
inline SymbolName operator""_sym(const char* text, std::size_t size) {
    return SymbolName(std::string(text, size));
}
} // namespace symbol_literals

class Symbols {
public:
    Symbols() = delete;

    // Registers the icon font with Qt once.
    static void ensureLoaded();
    static const QString& fontFamily();

    // The icon font's code point for a symbol name, or nothing when the table has no such name.
    static std::optional<char16_t> codepoint(std::string_view name);
    static bool isMapped(std::string_view name) { return codepoint(name).has_value(); }
    static std::vector<std::string_view> mappedNames();

    // The icon font at `size` points (a symbol drawn with it is about as tall as text of that size).
    static QFont font(qreal size);
    // The text that draws `symbol` in the icon font; an unmapped name draws a question mark.
    static QString glyph(const SymbolName& symbol);

    static QPixmap pixmap(const SymbolName& symbol, const QColor& color, int size,
                          qreal devicePixelRatio = 1.0);
    static QIcon icon(const SymbolName& symbol, const QColor& color, int size = 16);
};

} // namespace orvane::widgets
