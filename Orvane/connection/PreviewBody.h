#pragma once
// The body of one preview part as it was received: segments of the arrays the connection read,
// shared with them rather than copied, so that a part whose picture is never decoded is never
// copied either. Its bytes are made contiguous only when it is read whole (`view`), and then only
// when it spans more than one received array.
//
// A body never holds far more memory than its own size: a segment shares its received array only
// when it takes at least an eighth of it and the body has fewer than `maxSharedSegments` of them;
// any other bytes are copied into an array of the body's own. A body told its size beforehand
// (`gather`) copies every byte into one array of its own, so that it is read whole without a copy.
//
// A body may also borrow bytes that it does not hold at all (`borrow`): the memory of a read that is
// valid only while it is being cut. Such a body is used before that memory changes, or kept
// (`keep`), which copies what it borrowed; a part that is replaced before that is never copied.

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

namespace orvane::connection {

class PreviewBody {
public:
    static constexpr std::size_t maxSharedSegments = 8;

    PreviewBody() = default;
    // A body that is one whole array (shared, not copied).
    PreviewBody(QByteArray whole); // NOLINT: a whole array is a body

    // Adds `size` bytes of `received` from `from` on.
    void append(const QByteArray& received, qsizetype from, qsizetype size);
    // Adds a copy of `bytes`.
    void append(QByteArrayView bytes);
    // Adds `bytes` without copying them; they must stay as they are until the body is kept or gone.
    // (Copied at once while gathering.)
    void borrow(QByteArrayView bytes);
    // Copies whatever the body borrowed into an array of its own; nothing when it borrowed nothing.
    void keep();
    bool borrows() const { return borrowed_ > 0; }
    // From here on every byte is copied into one array of the body's own, with room made at once
    // for `size` bytes in all; borrowed bytes are copied into that array first.
    void gather(qsizetype size);

    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }

    // The bytes in one run of memory, valid while the body and `scratch` are unchanged: a view of
    // the received array when the body lies in one, else a copy into `scratch` (whose memory is
    // reused from one call to the next).
    QByteArrayView view(QByteArray& scratch) const;
    // The bytes as one array of their own.
    QByteArray toByteArray() const;

private:
    struct Segment {
        QByteArray array;
        qsizetype from = 0;
        qsizetype size = 0;
    };
    // The last segment when it is an array of the body's own, else a new one.
    Segment& ownTail();
    // Every byte into one array of the body's own, with room for `room` bytes.
    void ownAll(qsizetype room);

    // In the order of the bytes; a copied run is a segment of its own array.
    std::vector<Segment> segments_;
    std::size_t shared_ = 0;
    std::size_t borrowed_ = 0;
    bool ownTail_ = false; // the last segment is an array of the body's own, still growing
    bool gathering_ = false;
    qsizetype size_ = 0;
};

} // namespace orvane::connection
