#include "connection/PreviewInk.h"

#include "connection/PreviewFrame.h"

#include <QPainter>

namespace orvane::connection {

void layInk(PreviewFrame& frame, const std::shared_ptr<const PreviewInk>& ink, bool keepsCrop) {
    if (!ink || !frame.image || frame.image->size() != ink->pictureSize || ink->parts.empty() ||
        (ink->fits && !ink->fits(frame))) {
        return;
    }
    QImage& picture = *frame.image;
    if (keepsCrop && !frame.wholeImage) {
        // Shared until it is painted on: the picture is then copied once, and the crop keeps it plain.
        frame.wholeImage = picture;
    }
    const QRect inside(QPoint(0, 0), picture.size());
    auto inked = std::make_shared<PreviewInked>();
    inked->ink = ink;
    inked->under.reserve(ink->parts.size());
    for (const QRect& part : ink->parts) {
        const QRect onPicture = part.translated(ink->at).intersected(inside);
        if (!onPicture.isEmpty()) {
            inked->under.emplace_back(onPicture.topLeft(), picture.copy(onPicture));
        }
    }
    QPainter painter(&picture);
    for (const QRect& part : ink->parts) {
        const QRect onPicture = part.translated(ink->at).intersected(inside);
        if (!onPicture.isEmpty()) {
            // Source and target of one size: each pixel of the layer over one of the picture.
            painter.drawImage(QRectF(onPicture), ink->layer, QRectF(onPicture.translated(-ink->at)));
        }
    }
    painter.end();
    frame.inked = std::move(inked);
}

QImage plainImage(const PreviewFrame& frame) {
    if (!frame.image) {
        return {};
    }
    if (!frame.inked) {
        return *frame.image;
    }
    QImage plain = frame.image->copy();
    QPainter painter(&plain);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const auto& [at, pixels] : frame.inked->under) {
        painter.drawImage(at, pixels);
    }
    return plain;
}

} // namespace orvane::connection
