#include "connection/SSEFraming.h"

#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <cstring>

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
    // Stateless: a line that ends inside a character is an error, not the start of one to come.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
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

namespace {

// The first frame separator that begins at or after `from` in `buffer`, and its length; -1 when
// none is complete yet, with `resume` set to where the next search takes up the scan (a line
// feed that may still begin or end one, looked at again with the byte before it).
//
// One forward scan from line feed to line feed: a frame ends at the first LF LF or CR LF CR LF,
// whichever begins first. A CR LF CR LF begins one byte before its first line feed, which the scan
// meets before any later LF LF, so the first match is the earliest one.
qsizetype nextSeparator(const QByteArray& buffer, qsizetype from, qsizetype& length, qsizetype& resume) {
    const char* data = buffer.constData();
    const qsizetype size = buffer.size();
    qsizetype at = from;
    for (;;) {
        const void* found = std::memchr(data + at, '\n', static_cast<std::size_t>(size - at));
        if (found == nullptr) {
            resume = size;
            return -1;
        }
        const qsizetype lf = static_cast<const char*>(found) - data;
        if (lf + 1 >= size) {
            resume = lf;
            return -1;
        }
        if (data[lf + 1] == '\n') {
            length = 2;
            return lf;
        }
        if (lf > from && data[lf - 1] == '\r' && data[lf + 1] == '\r') {
            if (lf + 2 >= size) {
                resume = lf;
                return -1;
            }
            if (data[lf + 2] == '\n') {
                length = 4;
                return lf - 1;
            }
        }
        at = lf + 1;
    }
}

} // namespace

std::vector<SSEMessage> SSEFrameBuffer::append(QByteArrayView bytes) {
    std::vector<SSEMessage> messages;
    buffer_.append(bytes);
    if (buffer_.size() > maxBytes) {
        clear();
        return messages;
    }
    qsizetype consumed = 0;
    for (;;) {
        // A line feed the last search stopped at is looked at again, with its CR before it.
        const qsizetype from = std::max(consumed, searchFrom_ > consumed ? searchFrom_ - 1 : consumed);
        qsizetype length = 0;
        const qsizetype separator = nextSeparator(buffer_, from, length, searchFrom_);
        if (separator < 0) {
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
        searchFrom_ = std::max<qsizetype>(0, searchFrom_ - consumed);
    }
    return messages;
}

void SSEFrameBuffer::clear() {
    buffer_.clear();
    searchFrom_ = 0;
}

} // namespace orvane::connection
