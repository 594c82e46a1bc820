#include "connection/PreviewStream.h"

#include "connection/PreviewFrameDecoder.h"
#include "connection/PreviewPartParser.h"
#include "connection/StreamWorker.h"

#include <QMetaObject>
#include <QUrlQuery>
#include <utility>

namespace orvane::connection {

using namespace std::chrono_literals;

namespace {

// The "max_width" the request asks for, when it carries a positive one.
std::optional<int> askedWidth(const QUrl& url) {
    bool ok = false;
    const int width = QUrlQuery(url).queryItemValue(QStringLiteral("max_width")).toInt(&ok);
    return ok && width > 0 ? std::optional<int>(width) : std::nullopt;
}

// The media type of an answer, lower-cased, without its parameters.
QByteArray mediaType(const StreamAnswer& answer) {
    QByteArray type = answer.header("Content-Type");
    const qsizetype semicolon = type.indexOf(';');
    if (semicolon >= 0) {
        type.truncate(semicolon);
    }
    return type.trimmed().toLower();
}

} // namespace

// The cutting and decoding of a connection, on the stream's own thread.
class PreviewStream::Worker final : public StreamWorker {
public:
    Worker(PreviewStream& stream, platform::Clock& clock)
        : StreamWorker(stream.host_, clock,
                       Settings{.delays = {1s, 2s, 4s, 8s, longestDelay},
                                .defaultIdleLimit = defaultIdleLimit,
                                .maxRedirects = maxRedirects,
                                .readBufferCap = readBufferCap},
                       stream.makeRequest, stream.onConnected)
        , stream_(stream)
        , decoder_(clock) {}

protected:
    void begin(QNetworkRequest& request) override {
        resetParseState();
        announcedConnected_ = false;
        decoder_.setMaxWidth(askedWidth(request.url()));
    }

    void accepted(const StreamAnswer& answer) override {
        if (!announcedConnected_) {
            announcedConnected_ = true;
            reportConnected();
        }
        flushNativePart();
        if (mediaType(answer) == "multipart/x-mixed-replace") {
            parser_.reset();
            return;
        }
        // Any other answer is one part: the answer's headers are the part's headers.
        usingNativeParts_ = true;
        PreviewPartHeaders headers;
        for (const auto& [name, value] : answer.headers) {
            headers.insert(name.toLower(), value);
        }
        const qint64 announced = answer.contentLength.value_or(0);
        const auto lengthHeader = headers.constFind(QByteArrayLiteral("content-length"));
        const PreviewPartParser::Length length =
            announced > 0 && announced <= partCap
                ? PreviewPartParser::Length{PreviewPartParser::Length::Kind::bytes, qsizetype(announced)}
                : PreviewPartParser::readLength(lengthHeader == headers.cend()
                                                    ? std::nullopt
                                                    : std::optional<QByteArray>(lengthHeader.value()));
        if (length.kind == PreviewPartParser::Length::Kind::broken) {
            nativePartBroken_ = true; // its body is ignored until the next answer
            return;
        }
        nativePartHeaders_ = std::move(headers);
        if (length.kind == PreviewPartParser::Length::Kind::bytes) {
            nativePartExpectedLength_ = length.bytes;
        }
    }

    void received(QByteArrayView bytes) override {
        if (!usingNativeParts_) {
            // The parts point into the transport's buffer: a part decoded or replaced while it is
            // read is never copied, and only the one left waiting is kept.
            for (PreviewPart& part : parser_.borrow(bytes)) {
                offer(part.headers, std::move(part.body));
            }
            if (waiting_) {
                waiting_->body.keep();
            }
            return;
        }
        if (nativePartBroken_) {
            return;
        }
        nativePartBuffer_.append(bytes);
        if (nativePartBuffer_.size() > partCap) {
            clearNativePart();
            nativePartBroken_ = true;
            return;
        }
        if (nativePartExpectedLength_ && nativePartBuffer_.size() >= *nativePartExpectedLength_) {
            const PreviewPartHeaders headers = nativePartHeaders_.value_or(PreviewPartHeaders{});
            nativePartBuffer_.truncate(*nativePartExpectedLength_);
            offer(headers, PreviewBody(std::move(nativePartBuffer_)));
            clearNativePart();
        }
    }

    // What the connection posted is stale from here on: it is dropped at once rather than
    // delivered behind the end.
    void ended() override {
        resetParseState();
        announcedConnected_ = false;
        host().setActive(-1);
        reportDisconnected();
    }

    void stopped() override { resetParseState(); }

public:
    // Decodes the waiting part and posts it, unless the main thread has yet to take the frame before.
    void deliverWaiting() {
        if (!waiting_ || !stream_.claimMailbox()) {
            return;
        }
        Waiting shown = std::move(*waiting_);
        waiting_.reset();
        // A frame that measures the followed track keeps its picture for the live crop as well.
        const std::optional<std::string> followed = stream_.followed();
        const bool measures = followed && measuredTrack(shown.frame.overlay, shown.frame.seq, *followed);
        const Shown shownState = stream_.shown();
        decoder_.setShownArea(shownState.area);
        decoder_.setUnseen(shownState.unseen);
        const platform::WallTime receivedAt = shown.frame.receivedAt;
        decoder_.decodePicture(shown.frame, shown.body.view(scratch_),
                               measures ? PreviewFrameDecoder::Pictures::shownAndWhole
                                        : PreviewFrameDecoder::Pictures::shown);
        if (shown.frame.remade) {
            shown.frame.receivedAt = receivedAt; // made again, not received again
        }
        // The newest picture made at the smallest scale is made again once a view shows it.
        small_.reset();
        if (shownState.unseen && !measures && shown.frame.image) {
            small_ = Small{shown.frame, shown.body.toByteArray()};
            small_->frame.image.reset();
            small_->frame.wholeImage.reset();
            small_->frame.pictureSize = QSize();
        }
        shown.body = PreviewBody();

        // A replaced frame's measurement is never shown: only the picture the crop is cut from.
        PreviewCarry carried =
            carry_.take(shown.frame, followed, [this](PreviewFrame& frame, QByteArrayView body) {
                decoder_.decodePicture(frame, body, PreviewFrameDecoder::Pictures::wholeOnly);
            });
        stream_.postFrame(connection(), std::move(shown.frame), std::move(carried));
    }

    // A view shows the pictures again: the newest part, when its picture was made at the smallest
    // scale, is made again at the shown size and goes to the main thread as a frame does, unless a
    // newer part is on its way (that one is made at the shown size anyway).
    void remakeSmall() {
        if (!small_ || waiting_ || stream_.shown().unseen) {
            return;
        }
        small_->frame.remade = true;
        waiting_ = Waiting{std::move(small_->frame), PreviewBody(std::move(small_->body))};
        small_.reset();
        deliverWaiting();
    }

private:
    // A part whose headers are read and whose picture is not decoded yet.
    struct Waiting {
        PreviewFrame frame;
        PreviewBody body;
    };
    // The newest part delivered with its picture at the smallest scale: the frame without its
    // picture and the part's bytes (within the part cap).
    struct Small {
        PreviewFrame frame;
        QByteArray body;
    };

    // At every answer: a part without length that is still held ends here.
    void flushNativePart() {
        if (usingNativeParts_ && nativePartHeaders_ && !nativePartBuffer_.isEmpty()) {
            offer(*nativePartHeaders_, PreviewBody(std::move(nativePartBuffer_)));
        }
        clearNativePart();
    }

    void clearNativePart() {
        nativePartHeaders_.reset();
        nativePartBuffer_.clear();
        nativePartExpectedLength_.reset();
        nativePartBroken_ = false;
    }

    void offer(const PreviewPartHeaders& headers, PreviewBody body) {
        ++stream_.partsRead_;
        PreviewFrame frame = PreviewFrameDecoder::readHeaders(headers);
        if (frame.seq < 0) {
            // Not a frame: it goes out only when no frame is on its way, and is never decoded.
            if (!waiting_ && !stream_.mailboxHoldsFrame()) {
                decoder_.decodePicture(frame, {});
                stream_.postFrame(connection(), std::move(frame), PreviewCarry{});
            }
            return;
        }
        if (waiting_ && !waiting_->frame.remade) {
            // (A part made again was delivered once already: it carries nothing more.)
            carry_.replaced(std::move(waiting_->frame), std::move(waiting_->body), stream_.followed());
        }
        waiting_ = Waiting{std::move(frame), std::move(body)};
        deliverWaiting();
    }

    void resetParseState() {
        parser_.reset();
        usingNativeParts_ = false;
        clearNativePart();
        waiting_.reset();
        carry_.clear();
        small_.reset();
    }

    PreviewStream& stream_;
    PreviewPartParser parser_;
    PreviewFrameDecoder decoder_;
    bool announcedConnected_ = false;
    bool usingNativeParts_ = false;
    std::optional<PreviewPartHeaders> nativePartHeaders_;
    QByteArray nativePartBuffer_;
    std::optional<qsizetype> nativePartExpectedLength_;
    bool nativePartBroken_ = false;
    // The newest frame part not yet decoded, and what the parts it replaced carried.
    std::optional<Waiting> waiting_;
    std::optional<Small> small_;
    PreviewCarryBuilder carry_;
    // The bytes of a body that spans several received arrays, gathered for the decoder.
    QByteArray scratch_;
};

PreviewStream::PreviewStream(platform::Clock& clock, QObject* parent)
    : QObject(parent)
    , host_(*this, QStringLiteral("local.orvane.preview")) {
    auto worker = std::make_unique<Worker>(*this, clock);
    worker_ = worker.get();
    host_.launch(std::move(worker));
}

PreviewStream::~PreviewStream() = default;

void PreviewStream::start() {
    host_.start();
}

void PreviewStream::stop() {
    host_.stop();
}

void PreviewStream::follow(std::optional<std::string> trackID) {
    std::lock_guard lock(mailboxLock_);
    followed_ = std::move(trackID);
}

std::optional<std::string> PreviewStream::followed() {
    std::lock_guard lock(mailboxLock_);
    return followed_;
}

void PreviewStream::setShownArea(std::optional<QSize> devicePixels) {
    bool wasUnseen = false;
    {
        std::lock_guard lock(mailboxLock_);
        shownArea_ = devicePixels && !devicePixels->isEmpty() ? devicePixels : std::nullopt;
        wasUnseen = std::exchange(unseen_, false);
    }
    if (wasUnseen) {
        // The picture last made small is made again without waiting for the next part.
        Worker* worker = worker_;
        QMetaObject::invokeMethod(
            worker, [worker] { worker->remakeSmall(); }, Qt::QueuedConnection);
    }
}

void PreviewStream::setUnseen() {
    std::lock_guard lock(mailboxLock_);
    shownArea_.reset();
    unseen_ = true;
}

bool PreviewStream::unseen() {
    std::lock_guard lock(mailboxLock_);
    return unseen_;
}

PreviewStream::Shown PreviewStream::shown() {
    std::lock_guard lock(mailboxLock_);
    return Shown{shownArea_, unseen_};
}

bool PreviewStream::claimMailbox() {
    std::lock_guard lock(mailboxLock_);
    if (mailbox_ && mailbox_->frame.seq >= 0) {
        wakeWorker_ = true;
        return false;
    }
    return true;
}

bool PreviewStream::mailboxHoldsFrame() {
    std::lock_guard lock(mailboxLock_);
    return mailbox_ && mailbox_->frame.seq >= 0;
}

void PreviewStream::postFrame(std::int64_t seq, PreviewFrame frame, PreviewCarry carried) {
    bool wasEmpty = false;
    {
        std::lock_guard lock(mailboxLock_);
        if (frame.seq < 0 && mailbox_ && mailbox_->frame.seq >= 0) {
            return; // a part that is not a frame never takes the place of one
        }
        wasEmpty = !mailbox_.has_value();
        mailbox_ = Pending{seq, std::move(frame), std::move(carried)};
    }
    if (wasEmpty) {
        QMetaObject::invokeMethod(
            this, [this] { deliverFrame(); }, Qt::QueuedConnection);
    }
}

void PreviewStream::deliverFrame() {
    std::optional<Pending> pending;
    bool wake = false;
    {
        std::lock_guard lock(mailboxLock_);
        pending.swap(mailbox_);
        wake = std::exchange(wakeWorker_, false);
    }
    if (wake) {
        // The next picture is decoded while this frame is handled.
        Worker* worker = worker_;
        QMetaObject::invokeMethod(
            worker, [worker] { worker->deliverWaiting(); }, Qt::QueuedConnection);
    }
    if (pending && host_.isActive(pending->seq) && onFrame) {
        onFrame(pending->frame, pending->carried);
    }
}

} // namespace orvane::connection
