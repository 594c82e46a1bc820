#pragma once
// Where a copy button puts its text: the desktop's clipboard in the application, a recorder in tests.

#include <QString>
#include <memory>

namespace orvane::settings {

class TextClipboard {
public:
    virtual ~TextClipboard() = default;
    // Replaces the clipboard's content with `text` as plain text.
    virtual void copyPlainText(const QString& text) = 0;
};

// The desktop's clipboard (QClipboard).
std::shared_ptr<TextClipboard> systemClipboard();

} // namespace orvane::settings
