#include "connection/EphemeralSession.h"

#include "connection/EphemeralSessionManagers.h"
#include "connection/RequestIdentity.h"
#include "connection/TransportError.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <coroutine>

namespace orvane::connection {

namespace {

// Bytes of an answer the transport takes from the network before the reader has them.
constexpr qint64 readBufferBytes = 1 << 20;

// Whether the reply ended without a usable answer. Qt also flags answers with an HTTP error status
// (404 as ContentNotFoundError, 400 as ProtocolInvalidOperationError, ...); those are answers.
bool isTransportFailure(const QNetworkReply& reply) {
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError) {
        return false;
    }
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        return true;
    }
    const int kind = static_cast<int>(error);
    return (kind >= 1 && kind <= 199) || error == QNetworkReply::ProtocolUnknownError ||
           error == QNetworkReply::ProtocolFailure;
}

} // namespace

std::optional<QByteArray> AnswerHead::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

// One hop of an exchange: a reply, its time-outs and the reader it feeds. It lives in the frame of
// `send` and is awaited there; it resumes its waiter on a later turn of the event loop, never from
// inside a signal of the reply.
class EphemeralSession::Transfer final : public QObject {
public:
    enum class Outcome { running, complete, declined, redirect, failed };
    using Follow = std::function<std::optional<OutgoingRequest>(const AnswerHead&)>;

    Transfer(QNetworkReply* reply, AnswerReader& reader, Follow follow, platform::Clock& clock,
             const TransferLimits& limits, platform::MonotonicTime deadline)
        : reply_(reply)
        , reader_(reader)
        , follow_(std::move(follow))
        , clock_(clock)
        , idle_(limits.idle)
        , floor_(limits.floor)
        , deadline_(deadline)
        , lastActivity_(clock.monotonicNow()) {
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] { takeHead(); });
        connect(reply, &QNetworkReply::readyRead, this, [this] { readAvailable(); });
        connect(reply, &QNetworkReply::downloadProgress, this, [this] { touch(); });
        connect(reply, &QNetworkReply::uploadProgress, this, [this] { touch(); });
        connect(reply, &QNetworkReply::finished, this, [this] { replyFinished(); });
        connect(reply, &QObject::destroyed, this, [this] {
            reply_ = nullptr;
            fail(TransportError::cancelled());
        });
        arm(lastActivity_);
    }

    ~Transfer() override {
        if (reply_) {
            disconnect(reply_, nullptr, this, nullptr);
            release(*reply_);
        }
    }

    void fail(TransportError error) {
        if (outcome != Outcome::running) {
            return;
        }
        this->error = std::move(error);
        finish(Outcome::failed);
    }

    // Awaiting it suspends until the transfer has an outcome.
    struct Ended {
        Transfer& transfer;
        bool await_ready() const noexcept { return transfer.outcome != Outcome::running; }
        void await_suspend(std::coroutine_handle<> waiter) { transfer.waiter_ = waiter; }
        void await_resume() const noexcept {}
    };
    Ended ended() { return Ended{*this}; }

    Outcome outcome = Outcome::running;
    AnswerHead head;
    std::optional<OutgoingRequest> next;
    std::optional<TransportError> error;

private:
    void touch() { lastActivity_ = clock_.monotonicNow(); }

    // Ends a reply that is no longer wanted (nothing of it reaches the transfer any more). It is
    // deleted, which stops its transport, rather than aborted: an answer with an error status has
    // its own failure on the way, and Qt would fail an aborted reply a second time when it comes.
    static void release(QNetworkReply& reply) { reply.deleteLater(); }

    // One timer watches both time-outs and the progress floor's window. It is armed for whichever
    // ends first and, when it fires early because bytes moved meanwhile, again for the rest;
    // re-arming it on every chunk would cost a timer per read.
    void arm(platform::MonotonicTime now) {
        platform::Duration delay = std::min(idle_ - (now - lastActivity_), deadline_ - now);
        if (windowEnd_) {
            delay = std::min(delay, *windowEnd_ - now);
        }
        timer_ = clock_.singleShot(std::max(delay, platform::Duration::zero()), this, [this] { check(); });
    }

    void check() {
        const platform::MonotonicTime now = clock_.monotonicNow();
        if (now >= deadline_ || now - lastActivity_ >= idle_) {
            fail(TransportError::timedOut());
            return;
        }
        if (windowEnd_ && now >= *windowEnd_) {
            if (windowBytes_ < floor_->bytes) {
                fail(TransportError::tooSlow());
                return;
            }
            windowBytes_ = 0;
            windowEnd_ = now + floor_->window;
        }
        arm(now);
    }

    void takeHead() {
        if (headTaken_ || outcome != Outcome::running || !reply_) {
            return;
        }
        headTaken_ = true;
        touch();
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        head.isHttp = status.isValid();
        head.status = status.toInt();
        head.headers = reply_->rawHeaderPairs();
        bool known = false;
        const qint64 length = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        head.announcedLength = known ? length : -1;
        head.url = reply_->url();
        if (std::optional<OutgoingRequest> hop = follow_(head)) {
            next = std::move(hop);
            finish(Outcome::redirect);
            return;
        }
        reading_ = reader_.begin(head);
        if (!reading_) {
            finish(Outcome::declined);
            return;
        }
        if (floor_) {
            // The body's first window opens with the head.
            windowBytes_ = 0;
            windowEnd_ = lastActivity_ + floor_->window;
            arm(lastActivity_);
        }
    }

    void readAvailable() {
        if (outcome != Outcome::running || !reply_) {
            return;
        }
        takeHead();
        if (outcome != Outcome::running || !reading_) {
            return;
        }
        touch();
        const QByteArray bytes = reply_->readAll();
        windowBytes_ += bytes.size();
        if (!bytes.isEmpty() && !reader_.append(bytes)) {
            finish(Outcome::declined);
        }
    }

    void replyFinished() {
        if (outcome != Outcome::running || !reply_) {
            return;
        }
        if (isTransportFailure(*reply_)) {
            // A status line that came means the answer broke off on its way.
            const bool answerBegun = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
            fail(TransportError::fromReply(*reply_, answerBegun));
            return;
        }
        readAvailable();
        if (outcome == Outcome::running) {
            finish(Outcome::complete);
        }
    }

    void finish(Outcome end) {
        if (outcome != Outcome::running) {
            return;
        }
        outcome = end;
        timer_.cancel();
        if (reply_) {
            disconnect(reply_, nullptr, this, nullptr);
            release(*reply_);
            reply_ = nullptr;
        }
        if (waiter_) {
            QMetaObject::invokeMethod(
                this, [waiter = std::exchange(waiter_, {})] { waiter.resume(); }, Qt::QueuedConnection);
        }
    }

    QPointer<QNetworkReply> reply_;
    AnswerReader& reader_;
    Follow follow_;
    platform::Clock& clock_;
    platform::Duration idle_;
    std::optional<ProgressFloor> floor_;
    platform::MonotonicTime deadline_;
    platform::MonotonicTime lastActivity_;
    // The end of the progress floor's current window and the body's bytes in it, from the head on.
    std::optional<platform::MonotonicTime> windowEnd_;
    std::int64_t windowBytes_ = 0;
    platform::Timer timer_;
    bool headTaken_ = false;
    bool reading_ = false;
    std::coroutine_handle<> waiter_;
};

EphemeralSession::EphemeralSession(TransferLimits limits, RedirectQuestion redirects, platform::Clock& clock)
    : limits_(limits)
    , redirects_(std::move(redirects))
    , clock_(clock)
    , manager_(EphemeralSessionManagers::borrow()) {
    if (EphemeralSessionManagers::onMainThread()) {
        teardown_ = platform::ApplicationTeardown::enrol([this] {
            // The exchanges end as cancelled; the manager goes with its replies and its thread.
            cancelAll();
            manager_.reset();
        });
    }
}

EphemeralSession::~EphemeralSession() {
    // Every reply of this session let go before its manager serves another one.
    cancelAll();
    EphemeralSessionManagers::giveBack(std::move(manager_));
}

void EphemeralSession::prepare(QNetworkRequest& request) {
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(0);
    RequestIdentity::apply(request);
}

// What one exchange keeps across its hops. It lives on the heap so that the coroutine frame holds
// a single owner; members are destroyed in reverse order, the stop callback first.
struct EphemeralSession::Exchange {
    QNetworkRequest initial;
    OutgoingRequest current;
    platform::MonotonicTime deadline;
    int hop = 0;
    bool cancelled = false;
    // A stop may be requested from any thread; it is carried out on this one. The context object
    // drops a posted stop that arrives after the exchange has ended.
    QObject stopContext;
    std::unique_ptr<Transfer> active;
    std::optional<std::stop_callback<std::function<void()>>> onStop;
};

void EphemeralSession::cancelAll() {
    for (Exchange* exchange : *exchanges_) {
        exchange->cancelled = true;
        if (exchange->active) {
            exchange->active->fail(TransportError::cancelled());
        }
    }
}

std::optional<OutgoingRequest> EphemeralSession::redirectFor(const Exchange& exchange,
                                                             const AnswerHead& head) const {
    if (exchange.hop >= maxRedirects || !head.isHttp || head.status < 300 || head.status > 399) {
        return std::nullopt;
    }
    const std::optional<QByteArray> location = head.header("Location");
    if (!location || location->isEmpty()) {
        return std::nullopt;
    }
    const QUrl target = head.url.resolved(QUrl::fromEncoded(*location));
    if (!target.isValid()) {
        return std::nullopt;
    }
    const OutgoingRequest& current = exchange.current;
    OutgoingRequest proposed = current;
    proposed.request.setUrl(target);
    const bool keepsMethod = current.method == "GET" || current.method == "HEAD";
    if (head.status == 303 || ((head.status == 301 || head.status == 302) && !keepsMethod)) {
        if (current.method != "HEAD") {
            proposed.method = "GET";
        }
        proposed.body.reset();
        proposed.request.setRawHeader("Content-Type", QByteArray());
    }
    std::optional<QNetworkRequest> decided = redirects_(exchange.initial, proposed.request);
    if (!decided) {
        return std::nullopt;
    }
    proposed.request = std::move(*decided);
    return proposed;
}

void EphemeralSession::startHop(Exchange& exchange, AnswerReader& reader) {
    const OutgoingRequest& current = exchange.current;
    QNetworkReply* reply = current.body
                               ? manager_->sendCustomRequest(current.request, current.method, *current.body)
                               : manager_->sendCustomRequest(current.request, current.method);
    // Without a limit the transport reads the socket as fast as the peer sends, ahead of the
    // reader's own caps; with it, a peer faster than the reader is held back by TCP.
    reply->setReadBufferSize(readBufferBytes);
    exchange.active = std::make_unique<Transfer>(
        reply, reader, [this, &exchange](const AnswerHead& head) { return redirectFor(exchange, head); },
        clock_, limits_, exchange.deadline);
}

QCoro::Task<EphemeralSession::Result> EphemeralSession::send(OutgoingRequest request, AnswerReader& reader,
                                                             std::stop_token stop) {
    if (stop.stop_requested()) {
        throw TransportError::cancelled();
    }
    auto exchange = std::make_unique<Exchange>();
    prepare(request.request);
    exchange->initial = request.request;
    exchange->current = std::move(request);
    exchange->deadline = clock_.monotonicNow() + limits_.total;
    Exchange* state = exchange.get();
    exchanges_->insert(state);
    struct Unlisted {
        std::shared_ptr<std::set<Exchange*>> exchanges;
        Exchange* exchange;
        ~Unlisted() { exchanges->erase(exchange); }
    } unlisted{exchanges_, state};
    exchange->onStop.emplace(stop, std::function<void()>([state] {
                                 QMetaObject::invokeMethod(
                                     &state->stopContext,
                                     [state] {
                                         if (state->active) {
                                             state->active->fail(TransportError::cancelled());
                                         }
                                     },
                                     Qt::QueuedConnection);
                             }));

    for (;;) {
        if (!manager_) {
            throw TransportError::cancelled(); // the application has ended
        }
        startHop(*state, reader);
        co_await state->active->ended();
        if (state->cancelled) {
            throw TransportError::cancelled();
        }
        Transfer& transfer = *state->active;
        if (transfer.outcome == Transfer::Outcome::failed) {
            throw TransportError(*transfer.error);
        }
        if (transfer.outcome != Transfer::Outcome::redirect) {
            break;
        }
        state->current = std::move(*transfer.next);
        ++state->hop;
    }
    Result result;
    result.head = state->active->head;
    result.end =
        state->active->outcome == Transfer::Outcome::complete ? End::complete : End::declinedByReader;
    co_return result;
}

} // namespace orvane::connection
