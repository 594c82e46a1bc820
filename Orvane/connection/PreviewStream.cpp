#include "connection/PreviewStream.h"

#include "connection/PreviewFrameDecoder.h"
#include "connection/PreviewPartParser.h"
#include "connection/StreamWorker.h"

#include <QMetaObject>
#include <QNetworkReply>
#include <QUrlQuery>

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
QByteArray mediaType(const QNetworkReply& reply) {
    QByteArray type = reply.rawHeader("Content-Type");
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

    void accepted(const QNetworkReply& reply) override {
        if (!announcedConnected_) {
            announcedConnected_ = true;
            reportConnected();
        }
        flushNativePart();
        if (mediaType(reply) == "multipart/x-mixed-replace") {
            parser_.reset();
            return;
        }
        // Any other answer is one part: the answer's headers are the part's headers.
        usingNativeParts_ = true;
        PreviewPartHeaders headers;
        for (const auto& [name, value] : reply.rawHeaderPairs()) {
            headers.insert(name.toLower(), value);
        }
        const qint64 announced = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong();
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

    void received(const QByteArray& bytes) override {
        if (!usingNativeParts_) {
            // Of the parts completed together only the newest becomes a frame: the older ones
            // would be replaced before the main thread took them, and decoding them would only
            // let the picture fall behind the engine.
            std::vector<PreviewPart> parts = parser_.append(bytes);
            if (!parts.empty()) {
                deliver(parts.back().headers, parts.back().body);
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
            deliver(headers, QByteArrayView(nativePartBuffer_).first(*nativePartExpectedLength_));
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

private:
    // At every answer: a part without length that is still held ends here.
    void flushNativePart() {
        if (usingNativeParts_ && nativePartHeaders_ && !nativePartBuffer_.isEmpty()) {
            deliver(*nativePartHeaders_, nativePartBuffer_);
        }
        clearNativePart();
    }

    void clearNativePart() {
        nativePartHeaders_.reset();
        nativePartBuffer_.clear();
        nativePartExpectedLength_.reset();
        nativePartBroken_ = false;
    }

    void deliver(const PreviewPartHeaders& headers, QByteArrayView body) {
        stream_.postFrame(connection(), decoder_.decode(headers, body));
    }

    void resetParseState() {
        parser_.reset();
        usingNativeParts_ = false;
        clearNativePart();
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
};

PreviewStream::PreviewStream(platform::Clock& clock, QObject* parent)
    : QObject(parent)
    , host_(*this, QStringLiteral("local.orvane.preview")) {
    host_.launch(std::make_unique<Worker>(*this, clock));
}

PreviewStream::~PreviewStream() = default;

void PreviewStream::start() {
    host_.start();
}

void PreviewStream::stop() {
    host_.stop();
}

void PreviewStream::postFrame(std::int64_t seq, PreviewFrame frame) {
    bool wasEmpty = false;
    {
        std::lock_guard lock(mailboxLock_);
        wasEmpty = !mailbox_.has_value();
        mailbox_ = Pending{seq, std::move(frame)};
    }
    if (wasEmpty) {
        QMetaObject::invokeMethod(
            this, [this] { deliverFrame(); }, Qt::QueuedConnection);
    }
}

void PreviewStream::deliverFrame() {
    std::optional<Pending> pending;
    {
        std::lock_guard lock(mailboxLock_);
        pending.swap(mailbox_);
    }
    if (pending && host_.isActive(pending->seq) && onFrame) {
        onFrame(pending->frame);
    }
}

} // namespace orvane::connection
