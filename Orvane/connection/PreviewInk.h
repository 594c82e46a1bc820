#pragma once
// Marks that the owner of the live preview has the preview stream lay over each picture it makes at
// the size the picture is shown (`PreviewStream::setInk`): marks that change seldom (the scene's
// regions), drawn once on the main thread into a premultiplied layer. Laid over on the stream's
// thread, they go to the screen with the picture instead of being blended again at every paint.
//
// An ink is immutable once handed over; the stream's thread reads it. It fits a frame whose picture
// has `pictureSize` pixels and that its owner's `fits` accepts (which reads nothing but what it
// holds and the frame). It is laid over at `at`, in the picture's pixels, part by part: only the
// parts of the layer that hold any ink are read.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace orvane::connection {

struct PreviewFrame;

struct PreviewInk {
    QImage layer; // premultiplied; its pixel ratio is not read
    QPoint at;
    std::vector<QRect> parts; // in the layer's pixels
    QSize pictureSize;
    std::function<bool(const PreviewFrame& frame)> fits;
};

// What a frame's picture carries of an ink: the ink, and the picture's pixels under each of its
// parts as they were before it was laid over.
struct PreviewInked {
    std::shared_ptr<const PreviewInk> ink;
    std::vector<std::pair<QPoint, QImage>> under;
};

// Lays `ink` over `frame`'s picture when it fits the frame; `frame.inked` then tells so. With
// `keepsCrop` (the frame measures the track whose live crop is kept) a frame whose picture is also
// the one the crop is cut from keeps that picture plain, as `wholeImage`.
void layInk(PreviewFrame& frame, const std::shared_ptr<const PreviewInk>& ink, bool keepsCrop);

// `frame.image` without the ink laid over it: the picture itself when none was, else a copy with the
// pixels under the ink put back.
QImage plainImage(const PreviewFrame& frame);

} // namespace orvane::connection
