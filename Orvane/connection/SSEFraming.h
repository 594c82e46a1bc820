#pragma once
// Server-sent-events framing: cutting a received byte stream into frames, frames into protocol lines
// and lines into (event name, data) messages.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

namespace orvane::connection {

// Cuts a block of bytes into lines. Only a line feed ends a line; one carriage return right before it
// is dropped, any other carriage return is an ordinary byte. The bytes after the last line feed, if
// any, form a last line kept unchanged. Pure: callers pass only complete blocks. The live preview
// client cuts its part headers with it too.
std::vector<QByteArray> splitProtocolLines(QByteArrayView bytes);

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

    // Appends received bytes and returns the messages of every frame they complete, in order.
    std::vector<SSEMessage> append(QByteArrayView bytes);
    void clear();
    qsizetype size() const { return buffer_.size(); }

    // Reads the fields of one frame (without its separator). A frame without data lines gives nothing.
    static std::optional<SSEMessage> readFrame(QByteArrayView frame);

private:
    QByteArray buffer_;
    // The next search starts one byte before this offset of `buffer_`: no separator can begin
    // earlier (searched already).
    qsizetype searchFrom_ = 0;
};

} // namespace orvane::connection
