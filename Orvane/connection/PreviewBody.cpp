/*
 * Keeps a body as an ordered list of segments that share a received array, point at borrowed
 * memory or own copied bytes. Appending picks the kind, while keeping or gathering borrowed bytes
 * merges the whole list into one owned array. The running size must equal the sum of the segment
 * sizes, because reading sizes its buffer by it.
 */
#include "connection/PreviewBody.h"

#include <algorithm>
#include <cstring>

namespace orvane::connection {

PreviewBody::PreviewBody(QByteArray whole) {
    if (!whole.isEmpty()) {
        size_ = whole.size();
        segments_.push_back(Segment{std::move(whole), 0, size_});
        shared_ = 1;
    }
}

void PreviewBody::append(const QByteArray& received, qsizetype from, qsizetype size) {
    if (size <= 0) {
        return;
    }
    // Shared only when the segment is at least an eighth of its array: whatever else the array holds
    // stays alive with the body, so a body holds at most eight times itself and at most
    // `maxSharedSegments` received arrays.
    if (gathering_ || shared_ >= maxSharedSegments || 8 * size < received.size()) {
        // For a 16384-byte array, 2048 bytes are shared, but 2047 are copied.
        append(QByteArrayView(received).sliced(from, size));
        return;
    }
    size_ += size;
    segments_.push_back(Segment{received, from, size});
    ++shared_;
    // The next copied bytes must open a new segment; added to this array, they would land after
    // whatever else it holds.
    ownTail_ = false;
}

void PreviewBody::append(QByteArrayView bytes) {
    if (bytes.isEmpty()) {
        return;
    }
    size_ += bytes.size();
    Segment& tail = ownTail();
    tail.array.append(bytes);
    tail.size += bytes.size();
}

void PreviewBody::borrow(QByteArrayView bytes) {
    if (bytes.isEmpty()) {
        return;
    }
    if (gathering_) {
        append(bytes);
        return;
    }
    size_ += bytes.size();
    segments_.push_back(Segment{QByteArray::fromRawData(bytes.data(), bytes.size()), 0, bytes.size()});
    ++borrowed_;
    ownTail_ = false;
}

void PreviewBody::keep() {
    if (borrowed_ > 0) {
        ownAll(size_);
    }
}

void PreviewBody::ownAll(qsizetype room) {
    QByteArray whole;
    // The announced size may be smaller than what is already held.
    whole.reserve(std::max(room, size_));
    for (const Segment& segment : segments_) {
        whole.append(segment.array.constData() + segment.from, segment.size);
    }
    segments_.clear();
    if (!whole.isEmpty() || room > 0) {
        segments_.push_back(Segment{std::move(whole), 0, size_});
        ownTail_ = true;
    } else {
        ownTail_ = false;
    }
    shared_ = 0;
    borrowed_ = 0;
}

void PreviewBody::gather(qsizetype size) {
    gathering_ = true;
    if (borrowed_ > 0) {
        ownAll(size);
        return;
    }
    Segment& tail = ownTail();
    // Room is made only for bytes still to come: with 3000 of 10000 held in a shared segment, the
    // new tail reserves 7000. An announcement below the held size adds none.
    tail.array.reserve(tail.size + std::max<qsizetype>(0, size - size_));
}

PreviewBody::Segment& PreviewBody::ownTail() {
    if (!ownTail_) {
        segments_.push_back(Segment{QByteArray(), 0, 0});
        ownTail_ = true;
    }
    return segments_.back();
}

QByteArrayView PreviewBody::view(QByteArray& scratch) const {
    if (segments_.size() == 1) {
        const Segment& only = segments_.front();
        return QByteArrayView(only.array.constData() + only.from, only.size);
    }
    if (segments_.empty()) {
        return {};
    }
    // Several segments are joined here in order; a single one was returned above without touching
    // the scratch array.
    scratch.resize(size_);
    char* out = scratch.data();
    for (const Segment& segment : segments_) {
        std::memcpy(out, segment.array.constData() + segment.from, std::size_t(segment.size));
        out += segment.size;
    }
    return QByteArrayView(scratch.constData(), size_);
}

QByteArray PreviewBody::toByteArray() const {
    // The stored array is handed out only if the segment covers it exactly and nothing is
    // borrowed, since a borrowed array merely points at memory that may change.
    if (borrowed_ == 0 && segments_.size() == 1 && segments_.front().from == 0 &&
        segments_.front().size == segments_.front().array.size()) {
        return segments_.front().array;
    }
    QByteArray whole;
    const QByteArrayView bytes = view(whole);
    // With several segments the view has already filled this array; otherwise it points into the
    // segment and is copied.
    return segments_.size() > 1 ? whole : bytes.toByteArray();
}

} // namespace orvane::connection
