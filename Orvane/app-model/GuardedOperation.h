#pragma once
// The one way the application model changes something on the engine.
//
// `run` refuses a write on a read-only processor with one fixed warning, refuses quietly an operation
// whose busy key is already held (a second press that lands before the screen shows the first one
// under way), takes the key in that same step, and runs the body in a main-thread task that starts on the
// next turn of the event loop, with the API client taken at the call. The body runs only while the endpoint
// generation of that client is still the current one; a failure becomes one error notice (the context, ": "
// and the error's text) only while it is, and the busy key goes away on every exit. A caller that must
// learn of a body that never ran (a refusal, or a connection that changed before the task began) is
// told once, with the reason, through its `whenNotRun`; nothing tells it of an outcome that did not happen.
//
// `runWithResult` serves a sheet that waits for the answer: it reports through a callback instead
// of a notice (nothing on success, the failure's text otherwise). A failure is reported only while
// the generation holds; a success whenever the body says it applied its result, so a body that
// applied it and then saw the generation move (during a reload that follows) still answers.
//
// The body runs with the client it is given. It awaits through `platform::awaitGuarded` with a guard
// on the model and the client's generation, and `GuardedOperation::toRunner` as the handler: that
// handler throws the failure on out of the await, so it leaves the body and reaches the runner, which
// tells it as above (with the operation's context, under its busy key). An await that comes back
// while the guard no longer holds answers nothing and the body ends without touching the model:
//
//     const platform::Guard current = whileCurrent(client); // the model's own guard
//     const auto answer =
//         co_await platform::awaitGuarded(client->scenes(id), current, GuardedOperation::toRunner);
//     if (!answer) {
//         co_return; // the model is gone or the generation moved on
//     }
//
// A failure the body means to survive (an extra it can show without) is awaited with no handler,
// which sends it to the log.
//
// Main thread only.

#include "app-model/ResultHandler.h"
#include "connection/EndpointGeneration.h"
#include "notices/NoticeLevel.h"
#include "platform/Async.h"
#include "platform/Observed.h"

#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <string>
#include <string_view>

namespace orvane::connection {
class APIClient;
}

namespace orvane::app {

using BusyKeys = platform::Observed<std::set<std::string>>;

// One operation's hold on its busy key. It is taken only while the key is free, in the same step that
// inserts it, so a repeat of an operation under way is refused on the main thread before anything is
// sent, whatever the screens have shown yet. A press within the double-click interval of the press
// that started the key's last claim is refused too, answered or not: it is the same intent
// (platform/OperatorPress.h). Copies share the hold; the key goes when the last copy
// does, unless the context object (and with it the key set) is gone by then.
class BusyClaim {
public:
    // Nothing when `key` is held already, or when the operator's press repeats the one that took it last.
    static std::optional<BusyClaim> take(BusyKeys& busy, QObject* context, std::string key);

    const std::string& key() const;

private:
    struct Hold;
    explicit BusyClaim(std::shared_ptr<const Hold> hold)
        : hold_(std::move(hold)) {}
    std::shared_ptr<const Hold> hold_;
};

class GuardedOperation {
public:
    using Client = std::shared_ptr<connection::APIClient>;
    // The operation itself, given the client taken at the call.
    using Body = std::function<QCoro::Task<void>(Client)>;
    // The callback variant's operation: answers true once it has applied its result, false when it
    // found its generation gone and changed nothing.
    using ResultBody = std::function<QCoro::Task<bool>(Client)>;
    // Nothing on success, the failure's text otherwise.
    using ResultHandler = app::ResultHandler;

    // What the runner works on: the model's busy keys, client, generation and notices.
    struct Host {
        BusyKeys& busy;
        // Tasks start on this object's thread and never after it is gone; a task still waiting when it
        // goes touches nothing of the host afterwards (no busy key, no notice, no result callback).
        QObject* context;
        std::function<Client()> client;
        std::function<connection::EndpointGeneration()> currentGeneration;
        std::function<bool()> isReadOnly;
        std::function<void(const std::string& text, notices::NoticeLevel level)> notify;
        std::function<void(const std::exception& error, const std::optional<std::string>& context)> report;
        // Told when a body ran to its end while its generation was current; may be empty.
        std::function<void()> succeeded = {};
    };

    static constexpr std::string_view readOnlyWarning =
        "Este servidor foi compartilhado somente para leitura. Alterações devem ser feitas no servidor de "
        "origem com acesso de administrador.";

    // A body's failure handler for `platform::awaitGuarded`: throws the failure on, out of the body and
    // to the runner, which tells it. Called only while the body's guard holds.
    static const platform::ErrorHandler toRunner;

    // Why a call's body never ran.
    enum class NotRun {
        // A write on a processor shared for reading only (its warning is posted).
        readOnly,
        // A write while the processor's token is held back (its warning is posted).
        writesWithheld,
        // The key is held by the same operation under way, or the press repeats the one that took
        // it last: the same intent, already sent.
        busy,
        // The processor was switched or the connection renewed before the task began.
        connectionChanged,
    };
    // Told once, with the reason, when the body never runs: at once for a refusal (before `run`
    // answers false), on the task's turn when the connection changed first. Never for a body that
    // ran, and never once the host is gone.
    using Unrun = std::function<void(NotRun why)>;

    // Returns at once; the caller never waits for the body. Answers whether the body was scheduled
    // (false after the read-only refusal, and while `key` is held).
    static bool run(Host host, std::string key, std::optional<std::string> context, bool requiresWrite,
                    Body body, Unrun whenNotRun = {});
    // The same with the key claimed already, by an operation that had to wait for something before
    // it could send (the claim then goes with the body).
    static bool run(Host host, BusyClaim claim, std::optional<std::string> context, bool requiresWrite,
                    Body body, Unrun whenNotRun = {});

    // What a waiting sheet reads when the answer it waited for belongs to a connection the model no
    // longer follows: nothing of it was applied here.
    static constexpr std::string_view staleAnswerText =
        "A conexão com o motor mudou antes da resposta; nada foi aplicado aqui. Confira e tente de novo.";

    // Returns at once. No read-only refusal of its own (the client refuses a write itself) and no
    // generation test before the body. `onResult` is called exactly once: at once with `busyText`
    // while `key` is held (and then the answer is false); else with nothing when the body answered
    // true, with the failure's text while the generation is current, and with `staleAnswerText` when
    // the generation moved on first. Nothing is called once the host is gone.
    static bool runWithResult(Host host, std::string key, ResultBody body, ResultHandler onResult,
                              std::string busyText);

    // The text a failure reads as, always Portuguese: an engine error's message (with the parts it
    // passed on from elsewhere made readable), a transport failure's sentence (its library text
    // goes to the log), an unreadable answer's description, else the error's own description.
    static std::string failureText(const std::exception& error);
    // The same for a failure as an awaiting helper hands it over (one that is no exception reads as
    // unknown).
    static std::string failureText(std::exception_ptr failure);

private:
    static QCoro::Task<void> task(Host host, BusyClaim claim, std::optional<std::string> context,
                                  Client client, connection::EndpointGeneration generation, Body body,
                                  Unrun whenNotRun);
    static QCoro::Task<void> resultTask(Host host, BusyClaim claim, Client client, ResultBody body,
                                        ResultHandler onResult);
};

} // namespace orvane::app
