#include "connection/SSEFraming.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace orvane::connection {

namespace {

constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");

} // namespace

QString detail::sseFieldTextWithMark(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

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

bool SSEFrameBuffer::readFields(QByteArrayView frame, QByteArrayView& event, QByteArrayView& data,
                                QByteArray& joined) {
    event = "message";
    int dataLines = 0;
    qsizetype start = 0;
    while (start < frame.size()) {
        const void* found = std::memchr(frame.data() + start, '\n', std::size_t(frame.size() - start));
        const qsizetype end =
            found != nullptr ? static_cast<const char*>(found) - frame.data() : frame.size();
        QByteArrayView line = frame.sliced(start, end - start);
        // Only a line that a line feed ends loses the carriage return before it.
        if (found != nullptr && !line.isEmpty() && line.back() == '\r') {
            line.chop(1);
        }
        start = end + 1;
        // A line that is not whole UTF-8 (cut inside a character, too) is dropped; a byte order
        // mark at its start is an ordinary character.
        if (line.isEmpty() || line.front() == ':' || !line.isValidUtf8()) {
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) {
            continue;
        }
        const QByteArrayView field = line.first(colon);
        QByteArrayView value = line.sliced(colon + 1);
        if (value.startsWith(' ')) {
            value = value.sliced(1);
        }
        if (field == "event") {
            event = value;
        } else if (field == "data") {
            if (dataLines == 1) {
                joined.truncate(0);
                joined.append(data);
            }
            if (dataLines >= 1) {
                joined.append('\n').append(value);
            } else {
                data = value;
            }
            ++dataLines;
        }
    }
    if (dataLines > 1) {
        data = joined;
    }
    return dataLines > 0;
}

std::optional<SSEMessage> SSEFrameBuffer::readFrame(QByteArrayView frame) {
    QByteArrayView event;
    QByteArrayView data;
    QByteArray joined;
    if (!readFields(frame, event, data, joined)) {
        return std::nullopt;
    }
    return SSEMessage{sseFieldText(event), data.toByteArray()};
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
    append(bytes, [&messages](QByteArrayView event, QByteArrayView data) {
        messages.push_back(SSEMessage{sseFieldText(event), data.toByteArray()});
    });
    return messages;
}

void SSEFrameBuffer::append(QByteArrayView bytes, const Visitor& each) {
    buffer_.append(bytes);
    if (buffer_.size() > maxBytes) {
        // Dropped in the middle of the stream: what follows is not its start.
        buffer_.clear();
        searchFrom_ = 0;
        return;
    }
    if (atStreamStart_) {
        // The stream may begin with a byte order mark, which is no part of its first line.
        if (buffer_.size() < byteOrderMark.size() && byteOrderMark.startsWith(QByteArrayView(buffer_))) {
            return;
        }
        atStreamStart_ = false;
        if (QByteArrayView(buffer_).startsWith(byteOrderMark)) {
            buffer_.remove(0, byteOrderMark.size());
        }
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
        QByteArrayView event;
        QByteArrayView data;
        if (readFields(QByteArrayView(buffer_).sliced(consumed, separator - consumed), event, data,
                       joined_)) {
            each(event, data);
        }
        consumed = separator + length;
        searchFrom_ = consumed;
    }
    if (consumed > 0) {
        buffer_.remove(0, consumed);
        searchFrom_ = std::max<qsizetype>(0, searchFrom_ - consumed);
    }
}

void SSEFrameBuffer::clear() {
    buffer_.clear();
    searchFrom_ = 0;
    atStreamStart_ = true;
}

} // namespace orvane::connection
