/*
 * Checks how a byte stream of server-sent events is cut into lines by splitProtocolLines and into
 * messages by SSEFrameBuffer. One table of inputs and expected messages runs through feedInCuts,
 * which feeds a new buffer piece by piece, so the same cases cover whole input, single bytes and
 * random cuts, and then a longer stream joined from the complete ones. Other tests keep one buffer
 * alive across appends, because the treatment of the byte order mark and the size cap depends on
 * what the buffer has already seen. The last test bounds the time spent on large streams and
 * checks only how many messages arrive.
 */
#include "connection/SSEFraming.h"
#include "support/ThreadCpuTime.h"

#include <chrono>
#include <gtest/gtest.h>
#include <random>

using orvane::connection::splitProtocolLines;
using orvane::connection::SSEFrameBuffer;
using orvane::connection::SSEMessage;

namespace {

// An empty item is an empty line, which differs from no item at all: lines({""}) expects one line,
// while {} expects none.
std::vector<QByteArray> lines(std::initializer_list<const char*> items) {
    std::vector<QByteArray> out;
    for (const char* item : items) {
        out.emplace_back(item);
    }
    return out;
}

TEST(SplitProtocolLines, CutsAtLineFeedsOnly) {
    struct Case {
        QByteArray input;
        std::vector<QByteArray> expected;
    };
    // One CR directly before the LF goes with it, so "a\r\r\n" gives "a\r". A CR anywhere else
    // stays in its line, even at the end of the input. The final LF closes a line without opening
    // another: "a\n\n" gives "a" and "", not a third line. Bytes after the last LF still count as
    // a line.
    const std::vector<Case> cases = {
        {"a\r\nb", lines({"a", "b"})},
        {"a\n\n", lines({"a", ""})},
        {"\n", lines({""})},
        {"\r\n", lines({""})},
        {"abc\r", lines({"abc\r"})},
        {"\r", lines({"\r"})},
        {"a\rb\n", lines({"a\rb"})},
        {"a\r\r\n", lines({"a\r"})},
        {"x-frame-seq: 4\r\ncontent-length: 10\r\n", lines({"x-frame-seq: 4", "content-length: 10"})},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitProtocolLines(c.input), c.expected) << c.input.toStdString();
    }
}

// An empty expected list means the buffer has to stay silent, whether its frames carry no usable
// data or the frame is still unfinished.
struct FramingCase {
    const char* name;
    QByteArray input;
    std::vector<SSEMessage> expected;
};

// The arguments describe the finished message, so defaults are spelled out by the caller: a frame
// without an event line is expected under the name "message", and joined data lines are written
// with LF between them.
SSEMessage msg(const char* event, const QByteArray& data) {
    return SSEMessage{sseFieldText(event), data};
}

// A frame ends at LF LF or at CR LF CR LF, whichever is complete first. In "data: x\r\n\n" the end
// is LF LF, which leaves "data: x\r"; that CR has no LF after it inside the frame, so it stays in
// the data. A line that is not valid UTF-8 is lost alone: the other lines of its frame still
// count, and a frame left without any data line gives no message.
const std::vector<FramingCase>& framingCases() {
    // Some literals are split after \xbf because a hex escape runs on through every hex digit: in
    // "\xbfdata" the letters d and a would become part of the escape.
    static const std::vector<FramingCase> cases = {
        {"data lines are joined", "data: a\ndata: b\n\n", {msg("message", "a\nb")}},
        {"event names the message",
         "event: state\ndata: {\"uptime_s\":3}\n\n",
         {msg("state", "{\"uptime_s\":3}")}},
        {"no space after colon", "data:x\n\n", {msg("message", "x")}},
        {"only one space is removed", "data:  x\n\n", {msg("message", " x")}},
        {"empty data still delivers", "data:\n\n", {msg("message", "")}},
        {"comments only", ": keep-alive\n\n", {}},
        {"event without data", "event: ping\n\n", {}},
        {"id and retry are ignored", "id: 7\nretry: 100\ndata: x\n\n", {msg("message", "x")}},
        {"line without colon and leading space", "data\n data: x\n\n", {}},
        {"field names are case-sensitive", "Data: x\nEVENT: y\n\n", {}},
        {"CR LF CR LF ends a frame", "event: clip\r\ndata: a\r\ndata: b\r\n\r\n", {msg("clip", "a\nb")}},
        {"CR LF LF keeps the last CR", "data: x\r\n\n", {msg("message", "x\r")}},
        {"CR alone never ends a frame", "data: x\r\r\rdata: y\r\r", {}},
        {"CR inside a line is data", "data: a\rb\n\n", {msg("message", "a\rb")}},
        {"two frames in order", "data: 1\n\ndata: 2\n\n", {msg("message", "1"), msg("message", "2")}},
        {"mixed separators",
         "data: 1\r\n\r\nevent: alert\ndata: 2\n\n",
         {msg("message", "1"), msg("alert", "2")}},
        {"name resets for each frame",
         "event: state\ndata: 1\n\ndata: 2\n\n",
         {msg("state", "1"), msg("message", "2")}},
        {"later event line wins", "event: a\nevent: b\ndata: x\n\n", {msg("b", "x")}},
        {"empty event name", "event:\ndata: x\n\n", {msg("", "x")}},
        {"invalid UTF-8 line is skipped", "data: \xff\xfe\ndata: ok\n\n", {msg("message", "ok")}},
        {"line cut inside a character is skipped", "data: ab\xe8\x82\ndata: ok\n\n", {msg("message", "ok")}},
        {"frame of only a cut line gives nothing", "event: x\ndata: ab\xe8\x82\r\n\r\n", {}},
        {"overlong and surrogate forms are not UTF-8",
         "data: \xc0\xaf\ndata: \xed\xa0\x80\ndata: ok\n\n",
         {msg("message", "ok")}},
        {"a byte order mark inside the stream is part of its line",
         "\n\xef\xbb\xbf"
         "data: no\ndata: \xef\xbb\xbfsim\n\n",
         {msg("message", "\xef\xbb\xbfsim")}},
        {"a byte order mark that begins a field's value is kept",
         "event:\xef\xbb\xbf"
         "ert\ndata: 1\n\n",
         {msg("\xef\xbb\xbf"
              "ert",
              "1")}},
        {"whole three-byte character", "data: \xe8\x82\xb1\n\n", {msg("message", "\xe8\x82\xb1")}},
        {"CR LF CR CR LF CR LF", "data: a\r\n\r\r\n\r\n", {msg("message", "a")}},
        {"LF CR LF CR LF", "data: a\n\r\n\r\n", {msg("message", "a")}},
        {"LF LF inside CR LF framing",
         "data: a\r\n\ndata: b\r\n\r\n",
         {msg("message", "a\r"), msg("message", "b")}},
        {"UTF-8 text",
         "event: narrator\ndata: {\"text\":\"Luz em movimento a leste, ação\"}\n\n",
         {msg("narrator", "{\"text\":\"Luz em movimento a leste, ação\"}")}},
        {"unfinished frame waits", "data: 1\n\ndata: 2\n", {msg("message", "1")}},
        {"empty frames between", "\n\n\n\ndata: z\n\n", {msg("message", "z")}},
    };
    return cases;
}

// Cuts must be ascending and lie within the input, since each piece runs from the previous cut to
// the next and sliced() accepts no negative length. Equal cuts give an empty piece, which must
// change nothing. For "data:x\n\n" with cuts 5 and 7 the pieces are "data:", "x\n" and "\n". The
// buffer is new on each call, so the input is always the beginning of a stream.
std::vector<SSEMessage> feedInCuts(const QByteArray& input, const std::vector<qsizetype>& cuts) {
    SSEFrameBuffer buffer;
    std::vector<SSEMessage> out;
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        for (SSEMessage& m : buffer.append(QByteArrayView(input).sliced(from, cut - from))) {
            out.push_back(std::move(m));
        }
        from = cut;
    }
    // What follows the last cut. Without cuts this is the whole input in a single append.
    for (SSEMessage& m : buffer.append(QByteArrayView(input).sliced(from))) {
        out.push_back(std::move(m));
    }
    return out;
}

TEST(SSEFrameBuffer, EveryCaseGivesTheSameMessagesInAnyChunkSplit) {
    // The fixed seed repeats the same cuts on each run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 random(20240611);
    for (const FramingCase& c : framingCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(feedInCuts(c.input, {}), c.expected) << "whole";
        std::vector<qsizetype> everyByte;
        // Cuts at 1 up to size - 1 make every piece one byte long, which splits each separator,
        // field name and multibyte character at every possible place.
        for (qsizetype i = 1; i < c.input.size(); ++i) {
            everyByte.push_back(i);
        }
        EXPECT_EQ(feedInCuts(c.input, everyByte), c.expected) << "byte by byte";
        for (int round = 0; round < 40; ++round) {
            std::vector<qsizetype> cuts;
            // Both ends are included and positions may repeat, so empty appends are tried as well.
            std::uniform_int_distribution<qsizetype> at(0, c.input.size());
            const int count = std::uniform_int_distribution<int>(1, 6)(random);
            for (int i = 0; i < count; ++i) {
                cuts.push_back(at(random));
            }
            // feedInCuts relies on ascending cuts, and the positions were drawn in no order.
            std::sort(cuts.begin(), cuts.end());
            EXPECT_EQ(feedInCuts(c.input, cuts), c.expected) << "round " << round;
        }
    }
}

TEST(SSEFrameBuffer, OnlyTheByteOrderMarkThatBeginsTheStreamIsDropped) {
    const QByteArray mark("\xef\xbb\xbf");
    // With two marks only the first goes; the second sticks to "event", which is then no known
    // field, so the message keeps the default name. Two of the mark's three bytes are not a mark
    // and spoil the first line, so only the second frame is delivered. Feeding byte by byte also
    // shows that the decision waits until enough bytes have arrived.
    const struct {
        const char* name;
        QByteArray input;
        std::vector<SSEMessage> expected;
    } cases[] = {
        {"before the first field", mark + "event: state\ndata: 1\n\n", {msg("state", "1")}},
        {"a second one is the first line's",
         mark + mark + "event: state\ndata: 1\n\n",
         {msg("message", "1")}},
        {"bytes that only begin like one",
         "\xef\xbb"
         "data: 1\n\ndata: 2\n\n",
         {msg("message", "2")}},
        {"a stream shorter than one", "\xef", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(feedInCuts(c.input, {}), c.expected) << "whole";
        std::vector<qsizetype> everyByte;
        for (qsizetype i = 1; i < c.input.size(); ++i) {
            everyByte.push_back(i);
        }
        EXPECT_EQ(feedInCuts(c.input, everyByte), c.expected) << "byte by byte";
    }

    // Each connection's stream starts anew; a buffer dropped for its size does not.
    SSEFrameBuffer buffer;
    EXPECT_EQ(buffer.append(mark + "event: a\ndata: 1\n\n"), std::vector<SSEMessage>{msg("a", "1")});
    // The buffer has already read a frame, so this mark belongs to its line and the event name is
    // not recognised.
    EXPECT_EQ(buffer.append(mark + "event: a\ndata: 2\n\n"), std::vector<SSEMessage>{msg("message", "2")});
    buffer.clear();
    EXPECT_EQ(buffer.append(mark + "event: a\ndata: 3\n\n"), std::vector<SSEMessage>{msg("a", "3")});
    // A single append one byte over the cap leaves nothing buffered when it returns.
    buffer.append(QByteArray(SSEFrameBuffer::maxBytes + 1, 'x'));
    EXPECT_EQ(buffer.size(), 0);
    EXPECT_EQ(buffer.append("\n\n" + mark + "event: a\ndata: 4\n\n"),
              std::vector<SSEMessage>{msg("message", "4")});
}

TEST(SSEFrameBuffer, AllCasesConcatenatedInRandomChunks) {
    QByteArray all;
    std::vector<SSEMessage> expected;
    for (const FramingCase& c : framingCases()) {
        // Only cases that end in a complete frame stand alone in a longer stream.
        if (c.input.endsWith("\n\n") || c.input.endsWith("\r\n\r\n")) {
            // A case without its frame end would run into the next one: its last line would be
            // read as part of the following case's first frame.
            all += c.input;
            expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        }
    }
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<qsizetype> cuts;
        qsizetype at = 0;
        for (;;) {
            // Steps of at least 1 keep the cuts strictly ascending. The loop stops before the end
            // of the stream because feedInCuts appends the remainder itself.
            at += std::uniform_int_distribution<qsizetype>(1, 40)(random);
            if (at >= all.size()) {
                break;
            }
            cuts.push_back(at);
        }
        EXPECT_EQ(feedInCuts(all, cuts), expected) << "round " << round;
    }
}

TEST(SSEFrameBuffer, BufferOverTheCapIsDroppedWhole) {
    const QByteArray prefix = "data: ";
    const QByteArray separator = "\n\n";
    // A single frame that brings the buffer to exactly the cap is still read.
    {
        SSEFrameBuffer buffer;
        // The prefix takes 6 bytes and the separator 2, so the payload is the cap less 8 and the
        // append totals exactly maxBytes.
        const QByteArray payload(SSEFrameBuffer::maxBytes - prefix.size() - separator.size(), 'x');
        const auto out = buffer.append(prefix + payload + separator);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].data.size(), payload.size());
    }
    // One byte more and everything buffered goes, the complete frame in front included.
    {
        SSEFrameBuffer buffer;
        // These 16 bytes are a data line whose frame is still open. The first LF of the next
        // append completes it, yet it must not be delivered, so the cap has to be applied before
        // any frame is read out.
        EXPECT_TRUE(buffer.append("data: kept back\n").empty());
        // The leading "\ndata: " is 7 bytes and the end 2, so the sum is 16 + 7 + (maxBytes - 24)
        // + 2 = maxBytes + 1.
        const QByteArray rest =
            "\ndata: " + QByteArray(SSEFrameBuffer::maxBytes - 16 - 7 - 2 + 1, 'x') + "\n\n";
        ASSERT_EQ(16 + rest.size(), SSEFrameBuffer::maxBytes + 1);
        EXPECT_TRUE(buffer.append(rest).empty());
        EXPECT_EQ(buffer.size(), 0);
        // The stream goes on with the next bytes; the first frame after the drop may be a fragment.
        const auto after = buffer.append("tail of the dropped frame\n\ndata: next\n\n");
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0], msg("message", "next"));
    }
    // A frame that grows past the cap over many chunks is never delivered.
    {
        SSEFrameBuffer buffer;
        const QByteArray chunk(65'536, 'y');
        buffer.append("data: ");
        // total is the number of bytes fed before each append, starting at the 6 of "data: ". The
        // last pass starts at or below the cap and goes past it, so the drop happens inside this
        // loop.
        for (qsizetype total = 6; total <= SSEFrameBuffer::maxBytes; total += chunk.size()) {
            EXPECT_TRUE(buffer.append(chunk).empty());
        }
        EXPECT_LT(buffer.size(), SSEFrameBuffer::maxBytes);
        // The first LF LF closes what is left of the oversized frame, so the next frame is read
        // from a clean start.
        const auto out = buffer.append("\n\ndata: after\n\n");
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], msg("message", "after"));
    }
}

} // namespace

namespace {

// About `bytes` of small messages with the given line end, and how many there are.
std::pair<QByteArray, std::size_t> smallMessages(qsizetype bytes, const QByteArray& lineEnd) {
    QByteArray stream;
    std::size_t count = 0;
    // Only whole messages are added, so the count is exact and the stream passes the requested
    // size by less than one message. The first one with CR LF is 32 bytes long.
    while (stream.size() < bytes) {
        stream += "event: tracks" + lineEnd + "data: {\"n\":" + QByteArray::number(qulonglong(count)) + "}" +
                  lineEnd + lineEnd;
        ++count;
    }
    return {stream, count};
}

} // namespace

TEST(SSEFrameBuffer, FramingIsLinearForEverySeparator) {
    struct Case {
        const char* name;
        QByteArray stream;
        // 0 means the exact count is not known, because the stream is cut at the cap and not at a
        // frame's end; then only a lower bound is checked.
        std::size_t messages;
        // Bytes given to each append; 0 feeds the whole stream at once.
        qsizetype chunk;
    };
    // The size asked for here must not fall below maxBytes, because first(maxBytes) further down
    // needs that many bytes.
    const auto [crLf, crLfCount] = smallMessages(4'000'000, "\r\n");
    const auto [lf, lfCount] = smallMessages(4'000'000, "\n");
    // One frame just under the cap made of many CR LF lines, its end long in coming.
    QByteArray longFrame;
    // Each line is 9 bytes, so the loop ends at most 8 bytes past maxBytes - 64, and the closing
    // CR LF still leaves the frame below the cap.
    while (longFrame.size() < SSEFrameBuffer::maxBytes - 64) {
        longFrame += "data: x\r\n";
    }
    longFrame += "\r\n";
    const Case cases[] = {
        {"CR LF CR LF blocks, no LF LF anywhere", crLf, crLfCount, 65'536},
        {"LF LF blocks", lf, lfCount, 65'536},
        {"CR LF CR LF blocks in a single read of the cap", crLf.first(SSEFrameBuffer::maxBytes), 0, 0},
        {"one long CR LF frame in small reads", longFrame, 1, 1000},
    };
    for (const Case& c : cases) {
        // If each append searched the buffer again from its start, the long frame in reads of 1000
        // bytes would cost time in the square of its length, as its end arrives only with the last
        // read.
        SSEFrameBuffer buffer;
        std::size_t received = 0;
        const auto start = orvane::testing::threadCpuTime();
        const qsizetype chunk = c.chunk > 0 ? c.chunk : c.stream.size();
        for (qsizetype at = 0; at < c.stream.size(); at += chunk) {
            received +=
                buffer.append(QByteArrayView(c.stream).sliced(at, std::min(chunk, c.stream.size() - at)))
                    .size();
        }
        const auto took = orvane::testing::threadCpuTime() - start;
        if (c.messages > 0) {
            EXPECT_EQ(received, c.messages) << c.name;
        } else {
            EXPECT_GT(received, 100'000u) << c.name;
        }
        EXPECT_LT(took, std::chrono::seconds(10)) << c.name;
    }
}
