/*
 * Cuts a multipart stream, arriving in pieces of any size, into parts of headers and body. `take`
 * feeds bytes in and `step` runs the phases: find a boundary, read the header block, then take a
 * body of known length or one that ends at the next boundary. Unfinished data waits in `buffer_`,
 * where `consumed_` marks what is done with and `scanned_`, counted from there, marks what was
 * already searched. Sized bodies bypass the buffer once it is used up. A malformed part is counted
 * and dropped, and the search goes on at the next boundary.
 */
#include "connection/PreviewPartParser.h"

#include "connection/SSEFraming.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace orvane::connection {

namespace {

// Bytes added at a time behind bytes already held, so that a body that begins in them is gathered
// into its own array rather than copied into the buffer first.
constexpr qsizetype sliceBytes = 16 * 1024;

// Takes off spaces and tabs only; a carriage return or line feed stays and counts as text.
QByteArrayView trimHorizontal(QByteArrayView text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.isEmpty() && blank(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && blank(text.back())) {
        text.chop(1);
    }
    return text;
}

// `at` is where the header block ends and `size` how many bytes to skip after it. For "A: 1"
// followed by CR LF CR LF that is 4 and 4, for LF LF it is 4 and 2.
struct Terminator {
    qsizetype at;
    qsizetype size;
};

// The first empty line of a header block `data`: the first LF LF or CR LF CR LF in it, looked for
// from `from` on (nothing before can hold one). Stops at line feeds only, each once; `resume` is
// where a later search must start again (a line feed whose next bytes have not arrived yet).
std::optional<Terminator> findEmptyLine(QByteArrayView data, qsizetype from, qsizetype& resume) {
    const char* const begin = data.data();
    const qsizetype size = data.size();
    qsizetype i = from;
    while (i < size) {
        const void* found = std::memchr(begin + i, '\n', std::size_t(size - i));
        if (found == nullptr) {
            break;
        }
        i = static_cast<const char*>(found) - begin;
        // The byte that decides has not arrived, so the next search has to look at this same line
        // feed again.
        if (i + 1 >= size) {
            resume = i;
            return std::nullopt;
        }
        if (begin[i + 1] == '\n') {
            return Terminator{i, 2};
        }
        // The carriage return before the line feed may lie before `from`. Looking back at it works
        // because `data` still starts at the beginning of the block.
        if (i > 0 && begin[i - 1] == '\r' && begin[i + 1] == '\r') {
            if (i + 2 >= size) {
                resume = i;
                return std::nullopt;
            }
            if (begin[i + 2] == '\n') {
                return Terminator{i - 1, 4};
            }
        }
        ++i;
    }
    resume = size;
    return std::nullopt;
}

} // namespace

PreviewPartHeaders PreviewPartParser::parseHeaders(QByteArrayView block) {
    PreviewPartHeaders headers;
    for (const QByteArray& line : splitProtocolLines(block)) {
        // One unreadable line costs that line alone; the other headers of the part are kept.
        if (!QByteArrayView(line).isValidUtf8()) {
            continue;
        }
        // Split at the first colon, so a value such as a time of day keeps the colons of its own.
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) {
            continue;
        }
        const QByteArrayView view(line);
        headers.insert(trimHorizontal(view.first(colon)).toByteArray().toLower(),
                       trimHorizontal(view.sliced(colon + 1)).toByteArray());
    }
    return headers;
}

// A missing header and an unreadable one are different answers: the first makes `readHeaderBlock`
// look for the end of the body, the second gives the part up.
PreviewPartParser::Length PreviewPartParser::readLength(const std::optional<QByteArray>& value) {
    if (!value) {
        return {};
    }
    QByteArrayView text = trimHorizontal(*value);
    bool negative = false;
    if (!text.isEmpty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text = text.sliced(1);
    }
    if (text.isEmpty()) {
        return {Length::Kind::broken};
    }
    qsizetype bytes = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return {Length::Kind::broken};
        }
        bytes = bytes * 10 + (c - '0');
        // Checked after each digit, so `bytes` is within the cap before it is multiplied again and
        // a long row of digits cannot overflow it.
        if (bytes > bodyCap) {
            return {Length::Kind::broken};
        }
    }
    // "-0" passes as a length of 0, any other negative number is broken.
    if (negative && bytes != 0) {
        return {Length::Kind::broken};
    }
    return {Length::Kind::bytes, bytes};
}

std::vector<PreviewPart> PreviewPartParser::append(const QByteArray& bytes) {
    return take(bytes);
}

std::vector<PreviewPart> PreviewPartParser::append(QByteArrayView bytes) {
    std::vector<PreviewPart> parts = take(bytes);
    // The bodies may still view the caller's bytes here; `keep` has to run before they are handed
    // out, as the caller may reuse its memory after the call.
    for (PreviewPart& part : parts) {
        part.body.keep();
    }
    return parts;
}

// Unlike `append`, the bodies may view the caller's bytes, so they are good only as long as those
// bytes are, unless the receiver calls `keep` on them.
std::vector<PreviewPart> PreviewPartParser::borrow(QByteArrayView bytes) {
    return take(bytes);
}

template <typename Bytes>
bool PreviewPartParser::fillBody(const Bytes& bytes, qsizetype& at) {
    // Never takes more than the body lacks: with 1000 bytes expected, 300 held and 900 received,
    // 700 go in and the other 200 are left for the next part.
    const qsizetype take = std::min(bytes.size() - at, length_ - body_.size());
    if constexpr (std::is_same_v<Bytes, QByteArray>) {
        body_.append(bytes, at, take); // shared
    } else {
        body_.append(bytes.sliced(at, take)); // copied: the view is the caller's
    }
    at += take;
    return body_.size() == length_;
}

template <typename Bytes>
std::vector<PreviewPart> PreviewPartParser::take(const Bytes& bytes) {
    constexpr bool shared = std::is_same_v<Bytes, QByteArray>;
    copying_ = !shared;
    std::vector<PreviewPart> parts;
    qsizetype at = 0; // bytes before it are taken
    for (;;) {
        // In this phase the buffer has nothing left to give, so the body is filled straight from
        // `bytes`. Running out of them ends the call with the body half full, and the next call
        // goes on here.
        if (phase_ == Phase::sized) {
            if (!fillBody(bytes, at)) {
                break;
            }
            finishSizedBody(parts);
            continue;
        }
        if (at < bytes.size()) {
            if (consumed_ == buffer_.size()) {
                // Nothing held: cut straight from the received bytes, shared or borrowed rather
                // than copied.
                if constexpr (shared) {
                    buffer_ = bytes;
                } else {
                    buffer_ = QByteArray::fromRawData(bytes.data(), bytes.size());
                    inPlace_ = true;
                }
                consumed_ = at;
                scanned_ = 0;
                at = bytes.size();
            } else {
                // Drops what is done with before adding more, so the buffer does not grow with the
                // stream. `scanned_` counts from `consumed_` and stays right.
                if (consumed_ > 0) {
                    buffer_.remove(0, consumed_);
                    consumed_ = 0;
                }
                const qsizetype slice = std::min(bytes.size() - at, sliceBytes);
                buffer_.append(bytes.data() + at, slice);
                at += slice;
            }
        }
        while (step(parts)) {
        }
        // A sized body goes round once more even when no bytes are left, since the check at the
        // top ends the loop for it.
        if (phase_ != Phase::sized && at >= bytes.size()) {
            break;
        }
    }
    // `buffer_` may be a bare view of the caller's bytes, which must not outlive this call.
    if (inPlace_) {
        keepHeld();
    }
    if (consumed_ == buffer_.size()) {
        buffer_.clear();
        consumed_ = 0;
    }
    return parts;
}

void PreviewPartParser::keepHeld() {
    inPlace_ = false;
    buffer_ = QByteArray(buffer_.constData() + consumed_, buffer_.size() - consumed_);
    consumed_ = 0;
    // A body begun in this call may so far be a mere view of the caller's bytes, which can be gone
    // by the next call.
    if (phase_ == Phase::sized) {
        body_.gather(length_); // the rest of the body arrives in later calls
    }
}

void PreviewPartParser::addBuffered(PreviewBody& body, qsizetype from, qsizetype size) {
    if (inPlace_) {
        body.borrow(QByteArrayView(buffer_).sliced(from, size));
    } else {
        body.append(buffer_, from, size);
    }
}

// Makes the parser ready for a new stream. `brokenParts_` is left alone, so its count runs on
// across resets.
void PreviewPartParser::reset() {
    phase_ = Phase::boundary;
    inPlace_ = false;
    buffer_.clear();
    consumed_ = 0;
    scanned_ = 0;
    headers_.clear();
    length_ = 0;
    body_ = PreviewBody();
}

// True means that the phase moved on and the held bytes may yield more; false means that more
// bytes are needed, or that `take` is to fill the sized body itself.
bool PreviewPartParser::step(std::vector<PreviewPart>& parts) {
    switch (phase_) {
    case Phase::boundary:
        return findBoundary();
    case Phase::headers:
        return readHeaderBlock(parts);
    case Phase::unsized:
        return findBodyEnd(parts);
    case Phase::sized:
        break;
    }
    return false;
}

bool PreviewPartParser::findBoundary() {
    const QByteArrayView data = QByteArrayView(buffer_).sliced(consumed_);
    // Whatever lies before the boundary is skipped, including the remains of a broken part. When
    // none is found, a tail one byte shorter than the boundary is kept, as it may be cut in two by
    // the arrival of the bytes.
    const qsizetype at = data.indexOf(boundary, scanned_);
    if (at < 0) {
        // Only the last bytes can still be the beginning of a boundary.
        consume(data.size() - std::min(data.size(), boundary.size() - 1));
        return false;
    }
    consume(at + boundary.size());
    phase_ = Phase::headers;
    return true;
}

bool PreviewPartParser::readHeaderBlock(std::vector<PreviewPart>& parts) {
    const QByteArrayView data = QByteArrayView(buffer_).sliced(consumed_);
    qsizetype resume = 0;
    const std::optional<Terminator> terminator = findEmptyLine(data, scanned_, resume);
    if (!terminator) {
        if (data.size() > headerCap) {
            broken(); // the next boundary is looked for from the end of this one
            return true;
        }
        scanned_ = resume;
        return false;
    }
    // A block that arrived complete but too long is stepped over, so its own text is not searched
    // for a boundary.
    if (terminator->at > headerCap) {
        consume(terminator->at + terminator->size);
        broken();
        return true;
    }
    // `data` views the buffer and starts at `consumed_`, so the headers are parsed before that
    // offset moves.
    headers_ = parseHeaders(data.first(terminator->at));
    consume(terminator->at + terminator->size);

    const auto lengthHeader = headers_.constFind(QByteArrayLiteral("content-length"));
    const Length length = readLength(
        lengthHeader == headers_.cend() ? std::nullopt : std::optional<QByteArray>(lengthHeader.value()));
    switch (length.kind) {
    case Length::Kind::broken:
        broken();
        return true;
    case Length::Kind::absent:
        phase_ = Phase::unsized;
        return true;
    case Length::Kind::bytes:
        break;
    }
    length_ = length.bytes;
    body_ = PreviewBody();
    if (copying_ && !inPlace_) {
        body_.gather(length_);
    }
    // `at` is an offset into the whole buffer, while `consume` wants a count, hence the
    // difference. A length of 0 is complete at once and gives a part with an empty body.
    qsizetype at = consumed_;
    const bool complete = fillBodyFromBuffer(at);
    consume(at - consumed_);
    phase_ = Phase::sized;
    if (!complete) {
        return false; // every held byte is in the body now; the rest comes with the next bytes
    }
    finishSizedBody(parts);
    return true;
}

bool PreviewPartParser::findBodyEnd(std::vector<PreviewPart>& parts) {
    const QByteArrayView data = QByteArrayView(buffer_).sliced(consumed_);
    const qsizetype at = data.indexOf(boundary, scanned_);
    if (at < 0) {
        if (data.size() > bodyCap) {
            broken();
            return true;
        }
        // A boundary may be split between two calls, so the search restarts early enough to see it
        // whole: with 100 bytes held and a boundary of 7, at 94.
        scanned_ = std::max<qsizetype>(0, data.size() - (boundary.size() - 1));
        return false;
    }
    PreviewBody body;
    addBuffered(body, consumed_, at);
    parts.push_back(PreviewPart{std::move(headers_), std::move(body)});
    headers_ = {};
    // The boundary itself is left in the buffer, because `findBoundary` must find it to begin the
    // next part.
    consume(at);
    phase_ = Phase::boundary;
    return true;
}

bool PreviewPartParser::fillBodyFromBuffer(qsizetype& at) {
    const qsizetype take = std::min(buffer_.size() - at, length_ - body_.size());
    addBuffered(body_, at, take);
    at += take;
    return body_.size() == length_;
}

// Leaves headers, body and length empty for the next part, as the moved-from values must not be
// relied on.
void PreviewPartParser::finishSizedBody(std::vector<PreviewPart>& parts) {
    parts.push_back(PreviewPart{std::move(headers_), std::move(body_)});
    headers_ = {};
    body_ = PreviewBody();
    length_ = 0;
    phase_ = Phase::boundary;
    scanned_ = 0;
}

// Moves the offset without touching the bytes, so views into the buffer stay valid. The search
// position starts over because it counts from `consumed_`.
void PreviewPartParser::consume(qsizetype count) {
    consumed_ += count;
    scanned_ = 0;
}

// Consumes nothing itself: the caller decides whether the search for the next boundary includes
// the bytes still held.
void PreviewPartParser::broken() {
    ++brokenParts_;
    headers_.clear();
    body_ = PreviewBody();
    length_ = 0;
    phase_ = Phase::boundary;
    scanned_ = 0;
}

} // namespace orvane::connection
