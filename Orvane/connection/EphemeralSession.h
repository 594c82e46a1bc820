#pragma once
// The transport under every engine request: a QNetworkAccessManager, borrowed for the session's life
// from those kept for reuse (`EphemeralSessionManagers`), that keeps nothing between requests but open
// connections (a cookie jar that stores nothing, no disk cache, no credential reuse) and never
// follows a redirect by itself. Redirects are followed here by hand, one hop at a time, and only
// when the owner's redirect question says so; the 3xx answer is otherwise the final one.
//
// (GCC 12 destroys an aggregate initialised inside a co_await expression twice, see platform/Async.h:
// build the request as a named object and move it in.)
//
// A session made on the main thread ends its network manager with the application
// (`platform::ApplicationTeardown`): from then on every exchange fails at once as cancelled. A
// session made on a worker thread lives and ends on that thread, whose owner ends its exchanges
// before the application goes.
//
// The time-outs run on the injectable clock: `idle` ends a transfer during which no byte moved for
// that long, `total` ends the whole exchange, redirects included; either ends with
// `TransportError::timedOut()`. A transfer with a progress floor also ends, with
// `TransportError::tooSlow()`, when its answer's body brings fewer than the floor's bytes in a stretch
// of the floor's window: from the answer's head on, each window is counted afresh. An answer that
// trickles (a byte now and then) keeps the idle time-out from ever passing; the floor ends it.

#include "platform/ApplicationTeardown.h"
#include "platform/Clock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QNetworkRequest>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <stop_token>
#include <utility>

class QNetworkAccessManager;

namespace orvane::connection {

// The status line and headers of an answer.
struct AnswerHead {
    bool isHttp = false;
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // The length the server announced, -1 when it announced none.
    qint64 announcedLength = -1;
    QUrl url;

    std::optional<QByteArray> header(QByteArrayView name) const;
};

// Takes the body of the final answer of an exchange as it streams in.
class AnswerReader {
public:
    virtual ~AnswerReader() = default;
    // The final answer's head; false when its body is not wanted (the transfer ends at once).
    virtual bool begin(const AnswerHead& head) = 0;
    // The next bytes of the body; false stops the transfer (the reader keeps its own reason).
    virtual bool append(QByteArrayView bytes) = 0;
};

struct OutgoingRequest {
    QNetworkRequest request;
    QByteArray method;
    // A body, also an empty one, is sent as given; none sends no body at all.
    std::optional<QByteArray> body;
};

// The redirect question: given the exchange's initial request and the request the redirect proposes,
// the request to send next, or nothing to stop at the 3xx answer.
using RedirectQuestion = std::function<std::optional<QNetworkRequest>(const QNetworkRequest& initial,
                                                                      const QNetworkRequest& proposed)>;

// The least a transfer must bring to count as moving: `bytes` of the body per `window`.
struct ProgressFloor {
    std::int64_t bytes = 0;
    platform::Duration window{};
};

struct TransferLimits {
    platform::Duration idle;
    platform::Duration total;
    std::optional<ProgressFloor> floor = std::nullopt;
};

class EphemeralSession {
public:
    enum class End {
        complete,        // the whole body went to the reader
        declinedByReader // the reader wanted no (more) body
    };
    struct Result {
        AnswerHead head;
        End end = End::complete;
    };

    EphemeralSession(TransferLimits limits, RedirectQuestion redirects,
                     platform::Clock& clock = platform::Clock::system());
    ~EphemeralSession();
    EphemeralSession(const EphemeralSession&) = delete;
    EphemeralSession& operator=(const EphemeralSession&) = delete;

    // Sends `request`, following redirects as the redirect question allows, and streams the final
    // answer's body into `reader`. Throws `TransportError` when no usable answer arrives, when a
    // time-out passes and when `stop` is requested (also before the start: then nothing is sent).
    QCoro::Task<Result> send(OutgoingRequest request, AnswerReader& reader, std::stop_token stop = {});

    // Ends every exchange under way at once with `TransportError::cancelled()`: its timers are
    // cancelled and its reply let go (deleted on the next turn) before this returns, so nothing of it touches
    // the clock or the reader afterwards; each waiter resumes on a later turn of the event loop. For an owner
    // that goes away while its calls still wait. On the session's own thread only.
    void cancelAll();

    // The settings every request of the session carries (no cache, no cookies, no credential reuse,
    // no automatic redirect).
    static void prepare(QNetworkRequest& request);

    // How many redirect hops one exchange follows at most; the next 3xx answer is then the final one.
    static constexpr int maxRedirects = 16;
    // Bytes of an answer the transport takes from the network before the reader has them.
    static constexpr qint64 readBufferBytes = 1 << 20;

private:
    class Transfer;
    struct Exchange;

    std::optional<OutgoingRequest> redirectFor(const Exchange& exchange, const AnswerHead& head) const;
    void startHop(Exchange& exchange, AnswerReader& reader);

    TransferLimits limits_;
    RedirectQuestion redirects_;
    platform::Clock& clock_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    // The exchanges under way; shared with their frames, which may end after the session.
    std::shared_ptr<std::set<Exchange*>> exchanges_ = std::make_shared<std::set<Exchange*>>();
    // Last, so that it is withdrawn before anything it ends goes.
    platform::ApplicationTeardown::Enrolment teardown_;
};

} // namespace orvane::connection
