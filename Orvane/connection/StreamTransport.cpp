/*
 * Runs HTTP GETs on libcurl's multi-socket interface from a Qt event loop. libcurl names the
 * sockets and the time-out it waits for, the session turns them into notifiers and a timer, and
 * their signals lead through `drive()` back into libcurl, which calls the transfer's header and
 * body callbacks. Head and body handlers run inside those calls, so what they ask of the session
 * is queued while `driving_` is above zero and carried out by `settle()`. Ends are reported from
 * there too, except that an aborted transfer reports its own on a later turn.
 */
#include "connection/StreamTransport.h"

#include "connection/RequestIdentity.h"

#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <curl/curl.h>
#include <mutex>

namespace orvane::connection {

namespace {

void initializeLibrary() {
    // Sessions may be made on several threads; the flag makes the later ones wait until the one
    // global set-up is complete.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

QByteArray StreamAnswer::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    // A header sent with an empty value gives the same result as a missing one.
    return {};
}

// ---- Transfer -----------------------------------------------------------------------------------

StreamTransfer::StreamTransfer(StreamSession& session, void* easy, const QUrl& url)
    : QObject(&session)
    , session_(&session)
    , easy_(easy) {
    answer_.url = url;
}

StreamTransfer::~StreamTransfer() {
    // Null when the session went first: it has then already cleaned up the handle.
    if (session_ != nullptr) {
        session_->forget(this);
    }
    curl_slist_free_all(static_cast<curl_slist*>(headerList_));
}

void StreamTransfer::abort() {
    if (finished_ || aborted_) {
        return;
    }
    // Set before detaching, so that callbacks still to come from a running libcurl call refuse
    // their data and `collectEnded()` leaves the report to the queued call below. That call is
    // dropped if the transfer is destroyed first.
    aborted_ = true;
    session_->detach(easy_);
    // The end comes on a later turn, as after any other end, never inside the caller.
    QMetaObject::invokeMethod(
        this, [this] { done(QStringLiteral("A transferência foi cancelada.")); }, Qt::QueuedConnection);
}

void StreamTransfer::hold() {
    held_ = true;
}

void StreamTransfer::release() {
    held_ = false;
    if (paused_ && !finished_ && !aborted_) {
        // Cleared before resuming, because `resume()` may run `onBody()` at once, and a handler
        // that holds again there can set it anew.
        paused_ = false;
        session_->resume(easy_);
    }
}

std::size_t StreamTransfer::onHeaderLine(char* data, std::size_t size, std::size_t count, void* self) {
    if (self == nullptr) {
        return 0; // its transfer is gone
    }
    return static_cast<StreamTransfer*>(self)->headerLine(QByteArrayView(data, qsizetype(size * count)));
}

std::size_t StreamTransfer::headerLine(QByteArrayView line) {
    // Any other count than the line's own ends the transfer.
    if (aborted_ || finished_) {
        return 0;
    }
    // Counts every header line, those of interim answers and trailers included, and is not reset
    // between them. Exactly 1,000,000 bytes still pass; one more fails the transfer.
    headBytes_ += line.size();
    if (headBytes_ > headCap) {
        failure_ = QStringLiteral("O cabeçalho da resposta é grande demais.");
        return 0;
    }
    if (headDelivered_) {
        return std::size_t(line.size()); // trailers of a chunked body are not read
    }
    if (line.startsWith("HTTP/")) {
        answer_.headers.clear(); // an interim answer's headers belong to it alone
        return std::size_t(line.size());
    }
    const QByteArrayView text = line.trimmed();
    // The blank line closes a head. After a 103 the collected headers wait to be cleared by the
    // next status line; after a 200 they are delivered.
    if (text.isEmpty()) {
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 100 && status <= 199) {
            return std::size_t(line.size()); // an interim answer; the real one follows
        }
        answer_.status = int(status);
        curl_off_t length = -1;
        curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // libcurl gives -1 for an unknown length, which leaves `contentLength` unset; an announced
        // 0 is kept as 0.
        if (length >= 0) {
            answer_.contentLength = qint64(length);
        }
        headDelivered_ = true;
        if (handlers_.head) {
            handlers_.head(answer_);
        }
        // While libcurl is running, `abort()` can only queue the removal, so the refused count is
        // what stops the transfer at once.
        return aborted_ ? 0 : std::size_t(line.size());
    }
    if ((line.front() == ' ' || line.front() == '\t') && !answer_.headers.isEmpty()) {
        // "X-A: one" followed by "  two" becomes the value "one two".
        QByteArray& value = answer_.headers.back().second;
        value.append(' ').append(text);
        return std::size_t(line.size());
    }
    const qsizetype colon = text.indexOf(':');
    // Lines without a colon, or with nothing before it, are skipped without failing the transfer.
    if (colon > 0) {
        answer_.headers.append(
            {text.first(colon).trimmed().toByteArray(), text.sliced(colon + 1).trimmed().toByteArray()});
    }
    return std::size_t(line.size());
}

std::size_t StreamTransfer::onBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<StreamTransfer*>(self);
    const std::size_t bytes = size * count;
    if (transfer == nullptr || transfer->aborted_ || transfer->finished_) {
        return CURL_WRITEFUNC_ERROR;
    }
    if (transfer->held_) {
        // libcurl keeps these bytes and offers them again once resumed.
        transfer->paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (transfer->handlers_.body) {
        transfer->handlers_.body(QByteArrayView(data, qsizetype(bytes)));
    }
    return transfer->aborted_ ? CURL_WRITEFUNC_ERROR : bytes;
}

void StreamTransfer::done(const QString& failure) {
    if (finished_) {
        return;
    }
    // Set before the handler runs, so that an `abort()` from inside it does nothing and no second
    // end can follow.
    finished_ = true;
    if (handlers_.end) {
        handlers_.end(failure);
    }
}

// ---- Session ------------------------------------------------------------------------------------

StreamSession::StreamSession(QObject* parent)
    : QObject(parent) {
    initializeLibrary();
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &StreamSession::onSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &StreamSession::onTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    timer_.setSingleShot(true);
    // With no socket to name, this call lets libcurl handle whatever time-outs are due.
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { drive(CURL_SOCKET_TIMEOUT, 0); });
}

StreamSession::~StreamSession() {
    // Nothing is watched or timed any more while the transfers go.
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, nullptr);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, nullptr);
    timer_.stop();
    for (StreamTransfer* transfer : transfers_) {
        curl_multi_remove_handle(multi_, transfer->easy_);
        curl_easy_cleanup(transfer->easy_);
        // The transfers are children and are deleted after this body, by the QObject destructor.
        // Without a session they do not call `forget()`, and `finished_` turns `abort()` and
        // `release()` into no-ops for the session.
        transfer->session_ = nullptr;
        transfer->finished_ = true;
    }
    // These handles have no transfer in `transfers_` any more, so none is cleaned up twice.
    for (void* easy : toDetach_) {
        curl_multi_remove_handle(multi_, easy);
        curl_easy_cleanup(easy);
    }
    transfers_.clear();
    watches_.clear();
    curl_multi_cleanup(multi_);
}

StreamTransfer* StreamSession::get(const QNetworkRequest& asked, qsizetype readSize) {
    QNetworkRequest request = asked;
    RequestIdentity::apply(request);
    CURL* easy = curl_easy_init();
    auto* transfer = new StreamTransfer(*this, easy, request.url());
    transfers_.push_back(transfer);

    curl_slist* headers = nullptr;
    for (const QByteArray& name : request.rawHeaderList()) {
        headers = curl_slist_append(headers, (name + ": " + request.rawHeader(name)).constData());
    }
    // libcurl uses the list without copying it, so the transfer keeps it and frees it in its
    // destructor.
    transfer->headerList_ = headers;

    const QByteArray url = request.url().toEncoded();
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // The path goes out exactly as the stream built it.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    // Keeps libcurl from using signals, which act on the whole process and do not suit transfers
    // on several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // The asked size is bounded on both sides: one below `CURL_MAX_WRITE_SIZE` is raised to it,
    // one above `CURL_MAX_READ_SIZE` is lowered.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE,
                     long(std::clamp<qsizetype>(readSize, CURL_MAX_WRITE_SIZE, CURL_MAX_READ_SIZE)));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &StreamTransfer::onHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &StreamTransfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
    // The way back from a bare handle to its transfer, used by `settle()` and `collectEnded()`.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer);
    // Adding only arms the timer through `onTimer()`; the work starts from the event loop, which
    // leaves the caller time to set the handlers.
    attach(easy);
    return transfer;
}

int StreamSession::onSocket(void*, int socket, int what, void* self, void*) {
    static_cast<StreamSession*>(self)->watch(socket, what);
    return 0;
}

int StreamSession::onTimer(void*, long milliseconds, void* self) {
    auto* session = static_cast<StreamSession*>(self);
    // A negative value asks for the timer to be removed. Zero fires on a later turn of the loop,
    // not inside this callback, where libcurl must not be entered again. The cap of one day,
    // 86,400,000 ms, fits an int.
    if (milliseconds < 0) {
        session->timer_.stop();
    } else {
        session->timer_.start(int(std::min<long>(milliseconds, 24L * 3600 * 1000)));
    }
    return 0;
}

void StreamSession::watch(int socket, int what) {
    Watch& watch = watches_[socket];
    const auto notifier = [this, socket](std::unique_ptr<QSocketNotifier>& slot, QSocketNotifier::Type type,
                                         bool wanted) {
        if (!wanted) {
            if (slot) {
                // A notifier may be the one whose signal is being handled: it goes once that is over.
                slot->setEnabled(false);
                // Releasing empties the slot, so a later wish for the same direction builds a new
                // notifier while the old one waits to be deleted.
                slot.release()->deleteLater();
            }
            return;
        }
        if (!slot) {
            slot = std::make_unique<QSocketNotifier>(qintptr(socket), type);
            const int events = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
            QObject::connect(slot.get(), &QSocketNotifier::activated, this,
                             [this, socket, events] { drive(socket, events); });
        }
        slot->setEnabled(true);
    };
    const bool remove = what == CURL_POLL_REMOVE;
    // `what` is the full new state, not a change: `CURL_POLL_INOUT` turns both notifiers on, and a
    // following `CURL_POLL_IN` drops the one for writing.
    notifier(watch.read, QSocketNotifier::Read, !remove && (what & CURL_POLL_IN) != 0);
    notifier(watch.write, QSocketNotifier::Write, !remove && (what & CURL_POLL_OUT) != 0);
    if (remove) {
        // Both slots are empty by now, so erasing the entry destroys no notifier directly.
        watches_.erase(socket);
    }
}

void StreamSession::drive(int socket, int events) {
    int running = 0;
    // A body handler that aborts in this call finds the count at 1 and its handle goes to
    // `toRemove_`; `settle()` takes it out after the count is back at 0.
    ++driving_;
    curl_multi_socket_action(multi_, curl_socket_t(socket), events, &running);
    --driving_;
    settle();
}

void StreamSession::resume(void* easy) {
    if (driving_ > 0) {
        toResume_.push_back(easy);
        return;
    }
    // Resuming can call the body handler, so it counts as a libcurl call like the one in
    // `drive()`.
    ++driving_;
    // The bytes it kept are usually handed on before this returns.
    curl_easy_pause(easy, CURLPAUSE_CONT);
    --driving_;
    settle();
}

void StreamSession::settle() {
    // Removal comes before clean-up because a transfer aborted and then destroyed during one call
    // is on both lists; the other order would use a freed handle. Each list is emptied before its
    // loop, so later requests collect in a fresh one.
    for (void* easy : std::exchange(toRemove_, {})) {
        curl_multi_remove_handle(multi_, easy);
    }
    for (void* easy : std::exchange(toDetach_, {})) {
        curl_multi_remove_handle(multi_, easy);
        curl_easy_cleanup(easy);
    }
    for (void* easy : std::exchange(toAttach_, {})) {
        curl_multi_add_handle(multi_, easy);
    }
    collectEnded();
    // One at a time: a transfer that goes meanwhile takes itself off the list.
    while (!toResume_.empty()) {
        void* easy = toResume_.front();
        toResume_.erase(toResume_.begin());
        StreamTransfer* transfer = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
        if (transfer != nullptr && !transfer->aborted_ && !transfer->finished_) {
            resume(easy);
        }
    }
}

void StreamSession::collectEnded() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        CURL* easy = message->easy_handle;
        // Copied before the handle is removed, since the message does not outlive the removal.
        const CURLcode result = message->data.result;
        curl_multi_remove_handle(multi_, easy);
        StreamTransfer* transfer = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
        if (transfer == nullptr || transfer->aborted_) {
            continue; // an aborted transfer reports its own end
        }
        QString failure;
        // A header callback that refuses its line yields only a general write error, so the reason
        // kept in `failure_` takes precedence over libcurl's text.
        if (result != CURLE_OK) {
            failure = transfer->failure_.isEmpty() ? QString::fromUtf8(curl_easy_strerror(result))
                                                   : transfer->failure_;
        }
        const QPointer<StreamTransfer> alive(transfer);
        transfer->done(failure);
        if (alive == nullptr) {
            break;
        }
    }
}

void StreamSession::attach(void* easy) {
    if (driving_ > 0) {
        toAttach_.push_back(easy);
        return;
    }
    curl_multi_add_handle(multi_, easy);
}

// A transfer still waiting to be added is simply not added.
bool StreamSession::cancelAttach(void* easy) {
    const auto waiting = std::find(toAttach_.begin(), toAttach_.end(), easy);
    if (waiting == toAttach_.end()) {
        return false;
    }
    // libcurl never saw this handle, so there is nothing to remove from it.
    toAttach_.erase(waiting);
    return true;
}

// Takes a transfer out of the session; its handle stays alive until then.
void StreamSession::detach(void* easy) {
    if (cancelAttach(easy)) {
        return;
    }
    if (driving_ > 0) {
        toRemove_.push_back(easy);
        return;
    }
    // The handle is not cleaned up here: the transfer still holds it, and `forget()` does that
    // when the transfer is destroyed.
    curl_multi_remove_handle(multi_, easy);
}

void StreamSession::forget(StreamTransfer* transfer) {
    transfers_.erase(std::remove(transfers_.begin(), transfers_.end(), transfer), transfers_.end());
    void* easy = transfer->easy_;
    toResume_.erase(std::remove(toResume_.begin(), toResume_.end(), easy), toResume_.end());
    // libcurl may still call back for this handle if the transfer is destroyed during one of its
    // calls. The null pointers make both callbacks refuse the data, and `collectEnded()` skip the
    // report.
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, nullptr);
    if (cancelAttach(easy)) {
        curl_easy_cleanup(easy);
        return;
    }
    if (driving_ > 0) {
        toDetach_.push_back(easy);
        return;
    }
    // A transfer that ended or was aborted has already left; removing its handle again has no
    // effect.
    curl_multi_remove_handle(multi_, easy);
    curl_easy_cleanup(easy);
}

} // namespace orvane::connection
