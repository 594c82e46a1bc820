#pragma once
// Server-sent-events framing: cutting a received byte stream into frames, frames into protocol lines
// and lines into (event name, data) messages.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace orvane::connection {

// Cuts a block of bytes into lines. Only a line feed ends a line; one carriage return right before it
// is dropped, any other carriage return is an ordinary byte. The bytes after the last line feed, if
// any, form a last line kept unchanged. Pure: callers pass only complete blocks. The live preview
// client cuts its part headers with it too.
std::vector<QByteArray> splitProtocolLines(QByteArrayView bytes);

namespace detail {
// `sseFieldText` of bytes that begin with a byte order mark.
QString sseFieldTextWithMark(QByteArrayView bytes);
} // namespace detail

// The text of a field's bytes: UTF-8, a byte order mark at its start kept as U+FEFF (only the
// stream's first one is no character of its fields, and the buffer drops it).
inline QString sseFieldText(QByteArrayView bytes) {
    // QString::fromUtf8 would take a leading mark for a header and drop it.
    if (bytes.isEmpty() || static_cast<unsigned char>(bytes.front()) != 0xEF) {
        return QString::fromUtf8(bytes);
    }
    return detail::sseFieldTextWithMark(bytes);
}

// One complete message of the stream.
struct SSEMessage {
    QString event;
    QByteArray data;

    friend bool operator==(const SSEMessage&, const SSEMessage&) = default;
};

// The bytes of one connection that are not yet cut into frames.
class SSEFrameBuffer {
public:
    // A buffer that grows past this many bytes is dropped whole, complete frames included.
    static constexpr qsizetype maxBytes = 4'000'000;

    // One message as the buffer reads it: its event name and its data, valid only during the call.
    using Visitor = std::function<void(QByteArrayView event, QByteArrayView data)>;

    // Appends received bytes and returns the messages of every frame they complete, in order. A byte
    // order mark that begins the stream (the bytes after a new buffer or `clear()`) is dropped; any
    // later one is an ordinary character.
    std::vector<SSEMessage> append(QByteArrayView bytes);
    // The same, each message handed to `each` as it is read, in order. A message of one data line
    // (the usual one) is read in place, without a copy of its bytes.
    void append(QByteArrayView bytes, const Visitor& each);
    void clear();
    qsizetype size() const { return buffer_.size(); }

    // Reads the fields of one frame (without its separator). A frame without data lines gives nothing.
    static std::optional<SSEMessage> readFrame(QByteArrayView frame);

private:
    // Reads the fields of one frame into `event` and `data`, views into the frame or, for data of
    // several lines, into `joined`; false for a frame without data lines.
    static bool readFields(QByteArrayView frame, QByteArrayView& event, QByteArrayView& data,
                           QByteArray& joined);

    QByteArray buffer_;
    // No byte of the stream has been read yet past where a byte order mark could begin it.
    bool atStreamStart_ = true;
    // The next search starts one byte before this offset of `buffer_`: no separator can begin
    // earlier (searched already).
    qsizetype searchFrom_ = 0;
    // The data lines of a frame joined, kept between frames so that its room is reused.
    QByteArray joined_;
};

} // namespace orvane::connection
