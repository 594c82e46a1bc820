#include "settings/TextClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace orvane::settings {

namespace {

class SystemClipboard final : public TextClipboard {
public:
    void copyPlainText(const QString& text) override {
        // Only the plain text form, so no other format keeps an older content.
        auto* data = new QMimeData();
        data->setText(text);
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    }
};

} // namespace

std::shared_ptr<TextClipboard> systemClipboard() {
    static const std::shared_ptr<TextClipboard> clipboard = std::make_shared<SystemClipboard>();
    return clipboard;
}

} // namespace orvane::settings
