#include "connection/SSEFraming.h"

#include <QStringDecoder>
#include <QStringList>
#include <algorithm>

namespace orvane::connection {

std::vector<QByteArray> splitProtocolLines(QByteArrayView bytes) {
    std::vector<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n') {
            continue;
        }
        QByteArrayView line = bytes.sliced(start, i - start);
        if (!line.isEmpty() && line.back() == '\r') {
            line.chop(1);
        }
        lines.emplace_back(line.toByteArray());
        start = i + 1;
    }
    if (start < bytes.size()) {
        lines.emplace_back(bytes.sliced(start).toByteArray());
    }
    return lines;
}

namespace {

std::optional<QString> decodeStrictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

} // namespace

std::optional<SSEMessage> SSEFrameBuffer::readFrame(QByteArrayView frame) {
    QString event = QStringLiteral("message");
    QStringList values;
    for (const QByteArray& bytes : splitProtocolLines(frame)) {
        const std::optional<QString> line = decodeStrictUtf8(bytes);
        if (!line || line->isEmpty() || line->startsWith(u':')) {
            continue;
        }
        const qsizetype colon = line->indexOf(u':');
        if (colon < 0) {
            continue;
        }
        const QStringView field = QStringView(*line).left(colon);
        QStringView value = QStringView(*line).mid(colon + 1);
        if (value.startsWith(u' ')) {
            value = value.mid(1);
        }
        if (field == u"event") {
            event = value.toString();
        } else if (field == u"data") {
            values.append(value.toString());
        }
    }
    if (values.isEmpty()) {
        return std::nullopt;
    }
    return SSEMessage{event, values.join(u'\n').toUtf8()};
}

std::vector<SSEMessage> SSEFrameBuffer::append(QByteArrayView bytes) {
    std::vector<SSEMessage> messages;
    buffer_.append(bytes);
    if (buffer_.size() > maxBytes) {
        clear();
        return messages;
    }
    qsizetype consumed = 0;
    for (;;) {
        const qsizetype from = std::max(consumed, searchFrom_);
        const qsizetype lfLf = buffer_.indexOf("\n\n", from);
        // A CR LF CR LF counts only when it begins before the first LF LF.
        qsizetype crLf = -1;
        if (lfLf < 0) {
            crLf = buffer_.indexOf("\r\n\r\n", from);
        } else if (lfLf > from) {
            const QByteArrayView window =
                QByteArrayView(buffer_).sliced(from, std::min(buffer_.size(), lfLf + 3) - from);
            const qsizetype at = window.indexOf(QByteArrayView("\r\n\r\n"));
            crLf = at < 0 ? -1 : from + at;
        }
        qsizetype separator = lfLf;
        qsizetype length = 2;
        if (crLf >= 0 && (lfLf < 0 || crLf < lfLf)) {
            separator = crLf;
            length = 4;
        }
        if (separator < 0) {
            // Neither separator can begin in the bytes searched so far, except in their last three.
            searchFrom_ = std::max(consumed, buffer_.size() - 3);
            break;
        }
        if (auto message = readFrame(QByteArrayView(buffer_).sliced(consumed, separator - consumed))) {
            messages.push_back(std::move(*message));
        }
        consumed = separator + length;
        searchFrom_ = consumed;
    }
    if (consumed > 0) {
        buffer_.remove(0, consumed);
        searchFrom_ -= consumed;
    }
    return messages;
}

void SSEFrameBuffer::clear() {
    buffer_.clear();
    searchFrom_ = 0;
}

} // namespace orvane::connection
