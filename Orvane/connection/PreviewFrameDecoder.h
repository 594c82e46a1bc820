#pragma once
// Turns one preview part (its headers and body) into a `PreviewFrame`: the frame number, media and
// capture times, the overlay, and the picture decoded with TurboJPEG.
//
// Parts without a usable frame number are not decoded. The picture is decoded at a reduced scale
// when the engine sent it wider than the width the preview asked for (`setMaxWidth`) and the overlay
// carries its own pixel space, so the reduction never moves a mark; the scale kept is the smallest
// whose picture is still at least the asked width.
//
// Told the area its pictures are shown in (`setShownArea`, in device pixels), the decoder makes each
// picture at the size it takes there instead: TurboJPEG decodes the picture's planes at the
// smallest of the fast scales (1/1, 1/2, 1/4, 1/8) that still covers that size, and one resize with
// the colour conversion gives the picture (`PictureScaler`); at full scale a band of lines at a
// time as the planes are decoded, while those lines are still in the caches. The picture the live
// crop is cut from, when asked for, comes from the same decode at the scale described above.
//
// Told that no view shows its pictures (`setUnseen`), the decoder makes the picture of a frame at
// the smallest scale (1/8 of a JPEG's sides), which serves as a placeholder until a view shows the
// pictures again and gives their proportions; the picture the live crop is cut from is made as ever.
//
// A picture whose header claims more than every engine picture may be (`RemoteImageFile::withinBound`)
// is refused before anything is decoded: the frame comes without a picture, as one that does not
// decode, and the stream goes on.
//
// A frame is built in two steps, so that a part whose picture will never be shown is not decoded:
// `readHeaders` reads everything but the picture, `decodePicture` adds it. Pictures take their
// memory from pools of the decoder's own, reused once the images let go of it.
//
// Holds a TurboJPEG handle: one decoder per thread.

#include "connection/PreviewFrame.h"
#include "connection/PreviewPartParser.h"
#include "platform/Clock.h"
#include "platform/JpegDecoder.h"
#include "platform/PictureBufferPool.h"
#include "platform/PictureScaler.h"

#include <QByteArrayView>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace orvane::connection {

class PreviewFrameDecoder {
public:
    explicit PreviewFrameDecoder(platform::Clock& clock = platform::Clock::system());

    // The pictures `decodePicture` makes: the picture to show; that and the one the live crop is
    // cut from (`PreviewFrame::wholeImage`); only the one the crop is cut from, as `image`.
    enum class Pictures { shown, shownAndWhole, wholeOnly };

    // The picture width the preview asked for ("max_width"); none: always decode at full size.
    void setMaxWidth(std::optional<int> width) { maxWidth_ = width; }
    // The area, in device pixels, the pictures are shown in; none: as decoded.
    void setShownArea(std::optional<QSize> area) { shownArea_ = area; }
    // No view shows the pictures: `Pictures::shown` makes the smallest picture, and the memory kept
    // for pictures at the shown size goes.
    void setUnseen(bool unseen);
    // Buffers kept for pictures at the shown size.
    std::size_t keptShownBuffers() const;

    // The scale of a JPEG picture while no view shows the pictures.
    static constexpr platform::JpegScale unseenScale{1, 8};

    // Both steps at once.
    PreviewFrame decode(const PreviewPartHeaders& headers, QByteArrayView body);
    // The frame number, times and overlay; no picture yet.
    static PreviewFrame readHeaders(const PreviewPartHeaders& headers);
    // Adds the picture of `body` (when the frame has a usable number and the body is not empty) and
    // stamps the frame's time of receipt.
    void decodePicture(PreviewFrame& frame, QByteArrayView body, Pictures pictures = Pictures::shown);

    // The scale of the fast ones that decodes a picture of `source` pixels smallest while it still
    // covers `target`; 1/1 when none does.
    static platform::JpegScale shownScale(QSize source, QSize target);

    // "x-frame-seq": a decimal integer with an optional sign that fits 64 bits; else -1.
    static std::int64_t readSequence(const std::optional<QByteArray>& value);
    // "x-media-pts": a decimal floating-point number; else none.
    static std::optional<double> readMediaTime(const std::optional<QByteArray>& value);

private:
    void addPictures(PreviewFrame& frame, QByteArrayView body, Pictures pictures);
    // The scale of the picture the live crop is cut from, and of every picture without a shown area.
    platform::JpegScale wholeScale(QSize source, const std::optional<records::OverlayPayload>& overlay) const;
    // The size a picture of `source` pixels is shown at; empty without a shown area.
    QSize shownSize(QSize source) const;
    // Drops what could not be made.
    static void finish(PreviewFrame& frame);

    platform::Clock& clock_;
    platform::JpegDecoder jpeg_;
    std::shared_ptr<platform::PictureBufferPool> pool_;
    std::shared_ptr<platform::PictureBufferPool> shownPool_;
    platform::PictureScaler shownScaler_;
    std::optional<int> maxWidth_;
    std::optional<QSize> shownArea_;
    bool unseen_ = false;
};

} // namespace orvane::connection
