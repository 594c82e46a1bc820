/*
 * Decodes the bytes as UTF-8 only to learn whether the decoder met an error.
 */
#include "connection/TextBytes.h"

#include <QByteArrayView>
#include <QStringDecoder>

namespace orvane::connection {

bool isValidUtf8(std::string_view bytes) {
    // Stateless makes a sequence cut at the end an error instead of input to be continued.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    (void)text;
    return !decoder.hasError();
}

} // namespace orvane::connection
