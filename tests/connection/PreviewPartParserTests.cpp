/*
 * Checks how a byte stream is cut into preview parts at the --qorframe boundary, with or without a
 * content-length, and how cutting goes on after a broken part. Helpers write a stream, feed it to
 * a parser in reads of chosen sizes, and turn the parts into plain number and body pairs for
 * comparison. The parser carries an unfinished part from one read to the next, so the same bytes
 * must give the same parts wherever the reads are cut. The tests also check who owns a body's
 * bytes, how much is buffered, and that the work stays linear.
 */
#include "connection/PreviewPartParser.h"
#include "support/ThreadCpuTime.h"

#include <chrono>
#include <gtest/gtest.h>
#include <random>

using orvane::connection::PreviewPart;
using orvane::connection::PreviewPartHeaders;
using orvane::connection::PreviewPartParser;

namespace {

// A part as the engine writes it: boundary, CR LF header lines, blank line, body, CR LF.
QByteArray part(const QByteArray& body, int seq, bool withLength = true, const QByteArray& eol = "\r\n") {
    // eol applies to the boundary and header lines only; the body is closed by CR LF in both
    // styles.
    QByteArray out = "--qorframe" + eol + "Content-Type: image/jpeg" + eol;
    // The length counts the body alone, without the closing CR LF. When it is left out, the parser
    // can end the body only at the next boundary, and that CR LF becomes part of the body.
    if (withLength) {
        out += "content-length: " + QByteArray::number(body.size()) + eol;
    }
    out += "x-frame-seq: " + QByteArray::number(seq) + eol + eol;
    return out + body + "\r\n";
}

// Takes header lines that already end in CR LF; the CR LF added here makes the blank line after
// them. Nothing is computed, so a test can state a length that is wrong or unreadable.
QByteArray withHeaders(const QByteArray& headerLines, const QByteArray& body) {
    return "--qorframe\r\n" + headerLines + "\r\n" + body + "\r\n";
}

// Holds its own copies of the bytes, so it stays valid after the part and the read are gone. The
// output operator lets a failed comparison print the parts as text.
struct Seen {
    QByteArray seq;
    QByteArray body;
    friend bool operator==(const Seen&, const Seen&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Seen& seen) {
        return out << "{seq " << seen.seq.toStdString() << ", body " << seen.body.toStdString() << "}";
    }
};

std::vector<Seen> seen(const std::vector<PreviewPart>& parts) {
    std::vector<Seen> out;
    for (const PreviewPart& p : parts) {
        // "?" marks a part without the number header and so keeps it apart from one whose header
        // is empty.
        out.push_back({p.headers.value("x-frame-seq", "?"), p.body.toByteArray()});
    }
    return out;
}

// Feeds `bytes` in chunks of `chunk` bytes, collecting every part.
std::vector<PreviewPart> feed(PreviewPartParser& parser, const QByteArray& bytes, qsizetype chunk) {
    std::vector<PreviewPart> out;
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        // The vector returned by append lives until the loop ends, so its parts can be moved out
        // instead of copied. The last chunk may be shorter: 10 bytes in chunks of 7 are read as 7
        // and 3.
        for (PreviewPart& p :
             parser.append(QByteArrayView(bytes).sliced(at, std::min(chunk, bytes.size() - at)))) {
            out.push_back(std::move(p));
        }
    }
    return out;
}

struct Case {
    const char* name;
    QByteArray input;
    std::vector<Seen> expected;
    // Counts the parts given up as broken. A part that is merely unfinished is not among them: the
    // row with "alone" expects no part and a count of 0.
    std::uint64_t broken = 0;
};

// A JPEG-like body with bytes that look like framing: the boundary, CR LF CR LF and LF LF.
const QByteArray trickyBody = QByteArray("\xff\xd8\xff") + "ab--qorframe\r\n\r\nx: 1\n\ncd" + "\xff\xd9";

const std::vector<Case>& cases() {
    // A broken part yields nothing, and reading goes on at the next boundary, hence the good part
    // that ends those rows. 8000001 is one past the largest length accepted. The stated length
    // wins over what the body looks like: "a\n\nbc" is 5 bytes and is taken whole, although it
    // holds an empty line.
    static const std::vector<Case> table = {
        {"two whole parts in order", part("one", 1) + part("two", 2), {{"1", "one"}, {"2", "two"}}},
        {"bytes before the first boundary are skipped",
         "garbage\r\n--qor--\r\n" + part("one", 1),
         {{"1", "one"}}},
        {"a length that contains the boundary bytes is taken by its length",
         part(trickyBody, 1) + part("next", 2),
         {{"1", trickyBody}, {"2", "next"}}},
        {"a part without length ends at the next boundary, keeping its line end",
         part("first", 1, false) + part("second", 2, false) + "--qorframe",
         {{"1", "first\r\n"}, {"2", "second\r\n"}}},
        {"a part without length waits for the next boundary", part("alone", 1, false), {}},
        {"LF-only headers end at the first LF LF even with CR LF CR LF in the body",
         part(trickyBody, 7, true, "\n") + part("x", 8, true, "\n"),
         {{"7", trickyBody}, {"8", "x"}}},
        {"CR LF headers end at the first CR LF CR LF",
         withHeaders("x-frame-seq: 3\r\ncontent-length: 5\r\n", "a\n\nbc") + part("z", 4),
         {{"3", "a\n\nbc"}, {"4", "z"}}},
        {"header names in capitals are read in lower case",
         withHeaders("X-Frame-Seq: 5\r\nCONTENT-LENGTH: 2\r\n", "ok"),
         {{"5", "ok"}}},
        {"a part without headers", QByteArray("--qorframe\r\n\r\nbody") + "--qorframe", {{"?", "body"}}},
        {"negative length is a broken part; the next part is read",
         withHeaders("x-frame-seq: 1\r\ncontent-length: -5\r\n", "abcde") + part("ok", 2),
         {{"2", "ok"}},
         1},
        {"unreadable lengths are broken parts",
         withHeaders("x-frame-seq: 1\r\ncontent-length: 12x\r\n", "a") +
             withHeaders("x-frame-seq: 2\r\ncontent-length:\r\n", "b") +
             withHeaders("x-frame-seq: 3\r\ncontent-length: 99999999999999999999999\r\n", "c") +
             withHeaders("x-frame-seq: 4\r\ncontent-length: 0x10\r\n", "d") + part("ok", 5),
         {{"5", "ok"}},
         4},
        {"a length above the cap is a broken part",
         withHeaders("x-frame-seq: 1\r\ncontent-length: 8000001\r\n", "short") + part("ok", 2),
         {{"2", "ok"}},
         1},
        {"signed and padded lengths",
         withHeaders("x-frame-seq: 1\r\ncontent-length: \t+3 \r\n", "abc"),
         {{"1", "abc"}}},
        {"an empty body",
         withHeaders("x-frame-seq: 1\r\ncontent-length: 0\r\n", "") + part("b", 2),
         {{"1", ""}, {"2", "b"}}},
    };
    return table;
}

TEST(PreviewPartParser, CutsPartsWhateverTheChunking) {
    for (const Case& c : cases()) {
        // The largest chunk takes each input in one read, and a chunk of 1 cuts between all bytes.
        // 3 and 7 do not divide the ten bytes of the boundary, so they cut it at shifting places.
        for (const qsizetype chunk : {qsizetype(1 << 20), qsizetype(1), qsizetype(3), qsizetype(7)}) {
            SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk));
            // A new parser for each run, so that the broken count starts at 0 and no bytes are
            // left over from the run before.
            PreviewPartParser parser;
            EXPECT_EQ(seen(feed(parser, c.input, chunk)), c.expected);
            EXPECT_EQ(parser.brokenParts(), c.broken);
        }
    }
}

TEST(PreviewPartParser, DeliversASplitPartOnceWhenItsLastByteArrives) {
    const QByteArray bytes = part(trickyBody, 9);
    PreviewPartParser parser;
    // Feeds all but the last three bytes: the final body byte and the closing CR LF. Of 100 bytes,
    // 0 to 96 go in here, byte 97 completes the part below, and 98 and 99 follow it.
    for (qsizetype i = 0; i + 1 < bytes.size() - 2; ++i) {
        ASSERT_TRUE(parser.append(bytes.sliced(i, 1)).empty()) << "early at byte " << i;
    }
    // The body is complete once its length is in; the closing CR LF is not needed.
    const auto parts = parser.append(bytes.sliced(bytes.size() - 3, 1));
    EXPECT_EQ(seen(parts), (std::vector<Seen>{{"9", trickyBody}}));
    // The late CR LF must be skipped as bytes between parts; it neither repeats the part nor
    // starts another.
    EXPECT_TRUE(parser.append(bytes.last(2)).empty());
}

TEST(PreviewPartParser, RandomChunkingOfAStreamGivesTheSameParts) {
    QByteArray stream = "preamble";
    std::vector<Seen> expected;
    for (int i = 0; i < 40; ++i) {
        // Bodies grow with i: for 1 it is 38 bytes, for 38 it is 1,408. The larger ones exceed the
        // longest read of 700 bytes and must be put together from several reads.
        const QByteArray body = QByteArray::number(i) + (i % 3 == 0 ? trickyBody : QByteArray(i * 37, 'j'));
        const bool lf = i % 4 == 1;
        stream += part(body, i, true, lf ? "\n" : "\r\n");
        expected.push_back({QByteArray::number(i), body});
    }
    // A fixed seed gives the same cuts on each run, so a failing round can be repeated.
    std::mt19937 random(16);
    for (int round = 0; round < 20; ++round) {
        PreviewPartParser parser;
        std::vector<PreviewPart> parts;
        for (qsizetype at = 0; at < stream.size();) {
            // The 1 added keeps the read from being empty, which would leave the position where it
            // is and never end the loop. The result is 1 to 700 bytes, or what is left of the
            // stream.
            const qsizetype n = std::min<qsizetype>(stream.size() - at, 1 + random() % 700);
            for (PreviewPart& p : parser.append(stream.sliced(at, n))) {
                parts.push_back(std::move(p));
            }
            at += n;
        }
        ASSERT_EQ(seen(parts), expected) << "round " << round;
    }
}

// The transport hands the parser views of its own buffer: what a body of known length keeps is
// copied once, into one array, so that decoding it needs no second copy.
TEST(PreviewPartParser, ABodyOfKnownLengthReadFromViewsIsOneArrayOfItsOwn) {
    const QByteArray body = QByteArray(5000, 'j') + trickyBody;
    const QByteArray stream = part(body, 1) + part("next", 2);
    for (const qsizetype chunk : {qsizetype(1 << 20), qsizetype(1000), qsizetype(7)}) {
        SCOPED_TRACE(chunk);
        PreviewPartParser parser;
        std::vector<PreviewPart> parts = feed(parser, stream, chunk);
        ASSERT_EQ(seen(parts), (std::vector<Seen>{{"1", body}, {"2", "next"}}));
        QByteArray scratch;
        // view needs the scratch array only when a body lies in several pieces and has to be
        // joined. If it is still empty afterwards, the body was in one array already.
        EXPECT_EQ(parts.front().body.view(scratch), QByteArrayView(body));
        EXPECT_TRUE(scratch.isEmpty()) << "the body was gathered at decoding";
    }
}

// The transport reuses its buffer from one read to the next. Parts borrowed from it are read before
// it changes; whatever the parser holds across reads is its own.
TEST(PreviewPartParser, BorrowedPartsPointIntoTheReadAndWhatIsHeldSurvivesTheNextOne) {
    QByteArray stream = "preamble";
    std::vector<Seen> expected;
    for (int i = 0; i < 30; ++i) {
        const bool sized = i % 5 != 4; // a body without length cannot hold the boundary
        const QByteArray body =
            QByteArray::number(i) + (i % 3 == 0 && sized ? trickyBody : QByteArray(i * 53, 'k'));
        stream += part(body, i, sized, i % 4 == 1 ? "\n" : "\r\n");
        // A body without length runs up to the next boundary, so the CR LF that closes it is
        // expected as part of it.
        expected.push_back({QByteArray::number(i), sized ? body : body + "\r\n"});
    }
    stream += "--qorframe";
    std::mt19937 random(23);
    for (int round = 0; round < 20; ++round) {
        PreviewPartParser parser;
        std::vector<Seen> parts;
        bool borrowedInPlace = false;
        QByteArray read;
        for (qsizetype at = 0; at < stream.size();) {
            const qsizetype n = std::min<qsizetype>(stream.size() - at, 1 + random() % 1500);
            read = stream.sliced(at, n);
            // Makes sure that read has an array of its own, so that overwriting it below cannot
            // touch the stream and does change the bytes a borrowed part points to.
            read.detach();
            for (PreviewPart& p : parser.borrow(read)) {
                QByteArray scratch;
                const QByteArrayView bytes = p.body.view(scratch);
                // A part counts as borrowed in place when it says so and its first byte lies
                // inside this read. One such part in a round is enough, since parts cut by the end
                // of a read cannot be borrowed whole.
                borrowedInPlace = borrowedInPlace || (p.body.borrows() && bytes.data() >= read.constData() &&
                                                      bytes.data() < read.constData() + read.size());
                // The copy has to be made inside this loop: after the fill below, a borrowed view
                // would show '#' bytes.
                parts.push_back({p.headers.value("x-frame-seq", "?"), bytes.toByteArray()});
            }
            read.fill('#'); // the transport's next read
            at += n;
        }
        ASSERT_EQ(parts, expected) << "round " << round;
        EXPECT_TRUE(borrowedInPlace) << "round " << round;
    }
}

TEST(PreviewPartParser, ReadsHeaderLines) {
    // A line is split at its first colon, so the colons in the time and in the JSON stay in the
    // value. Names are trimmed and put in lower case, values are trimmed, and lines may end in CR
    // LF or LF. The last line counts even without a line end.
    const PreviewPartHeaders headers = PreviewPartParser::parseHeaders(
        "\r\n  X-Overlay :\t{\"w\": 2} \r\nno colon here\r\nx-frame-seq: 1\r\nbad: \xff\xfe\r\n"
        "x-frame-seq: 2\nx-capture-utc: 2024-01-01T00:00:00Z\r\nempty:\r\nlast: kept");
    EXPECT_EQ(headers.value("x-overlay"), "{\"w\": 2}");
    // The name was sent twice, and the later value replaces the earlier one.
    EXPECT_EQ(headers.value("x-frame-seq"), "2");
    EXPECT_EQ(headers.value("x-capture-utc"), "2024-01-01T00:00:00Z");
    EXPECT_TRUE(headers.contains("empty"));
    EXPECT_EQ(headers.value("last"), "kept");
    // The value is not valid UTF-8, so the whole header is left out instead of being kept in
    // damaged form.
    EXPECT_FALSE(headers.contains("bad"));
    // Five names remain: x-overlay, x-frame-seq, x-capture-utc, empty and last. The line without a
    // colon adds none.
    EXPECT_EQ(headers.size(), 5);
}

// Memory stays bounded however the peer misbehaves, and the stream recovers at the next boundary.
TEST(PreviewPartParser, CapsEveryPartAndTheBuffer) {
    constexpr qsizetype chunk = 64 * 1024;
    // The most that may be waiting is one part with its headers and body at their caps, plus one
    // read that has just arrived and a little slack.
    const qsizetype bound = PreviewPartParser::bodyCap + PreviewPartParser::headerCap + chunk + 64;
    // One million bytes more than the largest body allowed, and without a dash, so no boundary can
    // begin inside it.
    const QByteArray filler(9'000'000, 'f');
    struct Flood {
        const char* name;
        QByteArray head;
        std::vector<Seen> expected;
        std::uint64_t broken;
    };
    // Without a boundary no part has begun, so nothing counts as broken. At exactly 8,000,000 the
    // part is delivered, and the remaining 1,000,000 filler bytes are skipped up to the next
    // boundary. One byte count above the cap is refused from its header; the two endless rows are
    // given up once they pass a cap.
    const std::vector<Flood> floods = {
        {"no boundary at all", "", {{"2", "after"}}, 0},
        {"a length far above the cap",
         "--qorframe\r\nx-frame-seq: 1\r\ncontent-length: 2000000000\r\n\r\n",
         {{"2", "after"}},
         1},
        {"a length exactly at the cap",
         "--qorframe\r\nx-frame-seq: 1\r\ncontent-length: 8000000\r\n\r\n",
         {{"1", filler.first(8'000'000)}, {"2", "after"}},
         0},
        {"a body without length and no next boundary",
         "--qorframe\r\nx-frame-seq: 1\r\n\r\n",
         {{"2", "after"}},
         1},
        {"a header block that never ends", "--qorframe\r\nx-overlay: ", {{"2", "after"}}, 1},
    };
    for (const Flood& flood : floods) {
        SCOPED_TRACE(flood.name);
        PreviewPartParser parser;
        qsizetype largest = 0;
        std::vector<PreviewPart> parts;
        const QByteArray bytes = flood.head + filler + part("after", 2);
        for (qsizetype at = 0; at < bytes.size(); at += chunk) {
            for (PreviewPart& p : parser.append(bytes.sliced(at, std::min(chunk, bytes.size() - at)))) {
                parts.push_back(std::move(p));
            }
            // Measured after each read, because the buffer is empty or small again by the end and
            // would not show how far it had grown.
            largest = std::max(largest, parser.bufferedBytes());
        }
        EXPECT_LE(largest, bound);
        EXPECT_EQ(seen(parts), flood.expected);
        EXPECT_EQ(parser.brokenParts(), flood.broken);
    }
}

TEST(PreviewPartParser, WithoutBoundaryKeepsOnlyWhatCouldStartOne) {
    PreviewPartParser parser;
    for (int i = 0; i < 100; ++i) {
        parser.append(QByteArray(10'000, 'x'));
    }
    // A million bytes went in, yet fewer than the length of a boundary may stay: a longer tail
    // would already contain a whole one if it were there.
    EXPECT_LT(parser.bufferedBytes(), PreviewPartParser::boundary.size());
    // A boundary cut at the chunk edge is still found.
    parser.append("--qor");
    const auto parts = parser.append(QByteArray("frame\r\ncontent-length: 1\r\nx-frame-seq: 3\r\n\r\nZ"));
    EXPECT_EQ(seen(parts), (std::vector<Seen>{{"3", "Z"}}));
}

TEST(PreviewPartParser, ResetForgetsAHalfReadPart) {
    PreviewPartParser parser;
    const QByteArray first = part("abcdef", 1);
    // Leaves out the closing CR LF and the last two body bytes, so the parser still waits for two
    // bytes. Without the reset it would take the "--" of the next part for them, deliver "abcd--"
    // and miss that boundary.
    parser.append(first.first(first.size() - 4));
    parser.reset();
    EXPECT_EQ(parser.bufferedBytes(), 0);
    EXPECT_EQ(seen(parser.append(part("new", 2))), (std::vector<Seen>{{"2", "new"}}));
}

} // namespace

// Cutting is linear in what the peer sends: 4 MB of small parts frames in a few seconds at most,
// whether their header lines end in LF or CR LF, with or without lengths, read whole or in small
// reads (a search that rescanned the buffered bytes for each part would take many minutes).
TEST(PreviewPartParser, FramesFourMegabytesOfSmallPartsInLinearTime) {
    struct Input {
        const char* name;
        QByteArray eol;
        bool withLength;
    };
    for (const Input& input :
         {Input{"CR LF headers", "\r\n", true}, Input{"LF headers", "\n", true},
          Input{"LF headers, no length", "\n", false}, Input{"CR LF headers, no length", "\r\n", false}}) {
        QByteArray stream;
        int count = 0;
        // Each part is under 100 bytes, so the stream holds more than 40,000 of them; work
        // repeated over the buffer for each part would show clearly.
        while (stream.size() < 4 * 1024 * 1024) {
            stream += part("body " + QByteArray::number(count), count, input.withLength, input.eol);
            ++count;
        }
        stream += "--qorframe"; // ends the last part without length
        // One read of everything makes the buffer as large as it can get; reads of 1,500 bytes cut
        // many parts in the middle.
        for (const qsizetype chunk : {stream.size(), qsizetype(1500)}) {
            SCOPED_TRACE(std::string(input.name) + ", reads of " + std::to_string(chunk));
            PreviewPartParser parser;
            // Measures the processor time of this thread, so that other work on the machine does
            // not count against the limit.
            const auto started = orvane::testing::threadCpuTime();
            const std::vector<PreviewPart> parts = feed(parser, stream, chunk);
            const auto took = orvane::testing::threadCpuTime() - started;
            EXPECT_LT(took, std::chrono::seconds(10));
            ASSERT_EQ(parts.size(), std::size_t(count));
            // The number of parts and the number of the last one show that none was lost on the
            // way, without comparing every body.
            EXPECT_EQ(parts.back().headers.value("x-frame-seq"), QByteArray::number(count - 1));
            EXPECT_EQ(parser.brokenParts(), 0u);
        }
    }
}
