#pragma once
// Cutting the engine's MJPEG preview body ("multipart/x-mixed-replace") into parts.
//
// Each part is the boundary "--qorframe", a block of header lines ended by the first empty line
// (CR LF CR LF or LF LF, whichever comes first), and a body: exactly "content-length" bytes when the
// part announces a length, otherwise every byte up to the next boundary (a line end before that
// boundary stays in the body). Bytes before a boundary are skipped.
//
// Every byte is looked at once: each search resumes where the previous one stopped, so the cost is
// linear in what the peer sends however it chunks or frames it. Received arrays are shared: a body
// is kept as segments of them (`PreviewBody`), so cutting a part copies none of its bytes (short
// segments of large arrays aside). Of a received view, the parser copies only what it holds past
// the call, a body of known length into one array of its own; the parts that `borrow` returns
// point into the view itself, so a part that is replaced before the view changes is never copied.
//
// Memory is bounded whatever the peer sends: a header block longer than `headerCap`, a length that
// is negative, unreadable or above `bodyCap`, and a body without length that grows past `bodyCap`
// before the next boundary arrives each make the part broken. A broken part is never delivered;
// reading goes on at the next boundary.

#include "connection/PreviewBody.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvane::connection {

// Header names are lower-cased; a later line with the same name replaces an earlier one.
using PreviewPartHeaders = QHash<QByteArray, QByteArray>;

struct PreviewPart {
    PreviewPartHeaders headers;
    PreviewBody body;
};

class PreviewPartParser {
public:
    static constexpr QByteArrayView boundary = "--qorframe";
    // The largest body a part may have (in bytes); one byte more and the part is dropped.
    static constexpr qsizetype bodyCap = 8'000'000;
    // The largest header block a part may have, in bytes.
    static constexpr qsizetype headerCap = 1'000'000;

    // Appends received bytes and returns every part they complete, in order. The parts share the
    // memory of an array; of a view, they hold copies.
    std::vector<PreviewPart> append(const QByteArray& bytes);
    std::vector<PreviewPart> append(QByteArrayView bytes);
    // As `append`, but the bodies of the parts returned may borrow `bytes`: each is used before
    // those bytes change, or kept (`PreviewBody::keep`). The parser itself keeps what it holds.
    std::vector<PreviewPart> borrow(QByteArrayView bytes);
    std::vector<PreviewPart> append(const char* bytes) { return append(QByteArray(bytes)); }
    // Forgets everything buffered (a new connection).
    void reset();

    // Bytes held while waiting for the rest of a part.
    qsizetype bufferedBytes() const { return buffer_.size() - consumed_ + body_.size(); }
    // Parts dropped as broken since the parser was made.
    std::uint64_t brokenParts() const { return brokenParts_; }

    // Reads a header block: lines cut at LF (a CR before it dropped); lines that are not UTF-8 or
    // have no ":" are skipped; name and value are trimmed of spaces and tabs, the name lower-cased.
    static PreviewPartHeaders parseHeaders(QByteArrayView block);

    // A part's announced body length: none, a usable length, or a value no part may carry.
    struct Length {
        enum class Kind { absent, bytes, broken } kind = Kind::absent;
        qsizetype bytes = 0;
    };
    // "content-length" read as a decimal integer with an optional sign (white space around it
    // trimmed); negative, unreadable, overflowing or above `bodyCap` is broken.
    static Length readLength(const std::optional<QByteArray>& value);

private:
    enum class Phase {
        boundary, // looking for the next boundary
        headers,  // after a boundary, looking for the empty line that ends its headers
        sized,    // gathering a body of known length into `body_`
        unsized,  // looking for the boundary that ends a body without length
    };

    template <typename Bytes>
    std::vector<PreviewPart> take(const Bytes& bytes);
    // One step over the buffered bytes; false when it needs more bytes.
    bool step(std::vector<PreviewPart>& parts);
    bool findBoundary();
    bool readHeaderBlock(std::vector<PreviewPart>& parts);
    bool findBodyEnd(std::vector<PreviewPart>& parts);
    // Takes what the sized body still lacks from `bytes` (an array or a view) at `at`, moving `at`
    // on, or from the buffer; true once the body is complete.
    template <typename Bytes>
    bool fillBody(const Bytes& bytes, qsizetype& at);
    bool fillBodyFromBuffer(qsizetype& at);
    // Adds `size` buffered bytes from `from` on to `body`: shared, or borrowed while the buffer is
    // the caller's view.
    void addBuffered(PreviewBody& body, qsizetype from, qsizetype size);
    // At the end of a call that cut a view in place: what is held past it is copied.
    void keepHeld();
    void finishSizedBody(std::vector<PreviewPart>& parts);
    void consume(qsizetype count);
    void broken();

    Phase phase_ = Phase::boundary;
    // Received bytes from `consumed_` on are not yet cut; `scanned_` (relative to `consumed_`) is how
    // far the search of the current phase has gone.
    QByteArray buffer_;
    qsizetype consumed_ = 0;
    qsizetype scanned_ = 0;
    // The part being read.
    PreviewPartHeaders headers_;
    qsizetype length_ = 0;
    PreviewBody body_;
    // The bytes being appended are a view: a body of known length is gathered into its own array.
    bool copying_ = false;
    // `buffer_` is the caller's view itself, read in place (valid until the call returns).
    bool inPlace_ = false;
    std::uint64_t brokenParts_ = 0;
};

} // namespace orvane::connection
