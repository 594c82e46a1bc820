#include "app-model/GuardedOperation.h"

#include "connection/APIClient.h"
#include "connection/APIError.h"
#include "connection/TransportError.h"
#include "platform/Async.h"
#include "platform/Failure.h"
#include "platform/FileError.h"
#include "platform/OperatorPress.h"
#include "platform/SystemLog.h"
#include "presentation/EngineText.h"

#include <QMetaObject>
#include <QPointer>
#include <stdexcept>
#include <utility>

namespace orvane::app {

namespace {

// The network layer's own words for a failure, kept out of what the operator reads.
const platform::SystemLog& failureLog() {
    static const platform::SystemLog log("app.orvane", "operations");
    return log;
}

// Hands a failure to `tell` as the exception it is; one that is no exception reads as unknown.
void tellThrown(const std::exception_ptr& failure, const std::function<void(const std::exception&)>& tell) {
    const bool told = platform::readFailure<std::exception>(
        failure,
        [&tell](const std::exception& error) {
            tell(error);
            return true;
        },
        false);
    if (!told) {
        tell(std::runtime_error("Erro desconhecido."));
    }
}

} // namespace

const platform::ErrorHandler GuardedOperation::toRunner = [](std::exception_ptr failure) {
    platform::throwOn(std::move(failure));
};

struct BusyClaim::Hold {
    BusyKeys& busy;
    QPointer<QObject> context;
    std::string key;
    ~Hold() {
        if (context) {
            busy.mutate([&](std::set<std::string>& keys) { keys.erase(key); });
        }
    }
};

std::optional<BusyClaim> BusyClaim::take(BusyKeys& busy, QObject* context, std::string key) {
    if (busy.peek().contains(key)) {
        return std::nullopt;
    }
    // A press within a double-click interval of the press that started the last request under this
    // key is the same intent, even when that request has been answered already.
    platform::IntentLedger& intents = platform::IntentLedger::of(context);
    if (intents.repeats(key)) {
        return std::nullopt;
    }
    intents.started(key);
    busy.mutate([&](std::set<std::string>& keys) { keys.insert(key); });
    return BusyClaim(std::make_shared<const Hold>(busy, QPointer<QObject>(context), std::move(key)));
}

const std::string& BusyClaim::key() const {
    return hold_->key;
}

std::string GuardedOperation::failureText(const std::exception& error) {
    if (const auto* engine = dynamic_cast<const connection::APIError*>(&error)) {
        return presentation::readableEngineMessage(engine->message);
    }
    if (const auto* transport = dynamic_cast<const connection::TransportError*>(&error)) {
        failureLog().error(transport->message() + " (" + transport->detail() + ")");
        return transport->message();
    }
    if (const auto* decoding = dynamic_cast<const records::DecodeError*>(&error)) {
        return "Resposta inesperada do motor: " + connection::APIClient::describe(*decoding);
    }
    // The standard library's own file errors read in English; they are told as ours are.
    const auto* file = dynamic_cast<const std::filesystem::filesystem_error*>(&error);
    if (file != nullptr && dynamic_cast<const platform::FileError*>(&error) == nullptr) {
        return platform::FileError::sentence("não foi possível usar o arquivo", file->path1(), file->code());
    }
    return error.what();
}

std::string GuardedOperation::failureText(std::exception_ptr failure) {
    std::string text;
    tellThrown(std::move(failure), [&text](const std::exception& error) { text = failureText(error); });
    return text;
}

bool GuardedOperation::run(Host host, std::string key, std::optional<std::string> context, bool requiresWrite,
                           Body body, Unrun whenNotRun) {
    if (requiresWrite && host.isReadOnly()) {
        host.notify(std::string(readOnlyWarning), notices::NoticeLevel::warning);
        if (whenNotRun) {
            whenNotRun(NotRun::readOnly);
        }
        return false;
    }
    std::optional<BusyClaim> claim = BusyClaim::take(host.busy, host.context, std::move(key));
    if (!claim) {
        if (whenNotRun) {
            whenNotRun(NotRun::busy);
        }
        return false;
    }
    return run(std::move(host), std::move(*claim), std::move(context), requiresWrite, std::move(body),
               std::move(whenNotRun));
}

bool GuardedOperation::run(Host host, BusyClaim claim, std::optional<std::string> context, bool requiresWrite,
                           Body body, Unrun whenNotRun) {
    if (requiresWrite && host.isReadOnly()) {
        host.notify(std::string(readOnlyWarning), notices::NoticeLevel::warning);
        if (whenNotRun) {
            whenNotRun(NotRun::readOnly);
        }
        return false;
    }
    Client client = host.client();
    connection::EndpointGeneration generation = client->generation();
    QObject* const target = host.context;
    // The task begins on the next turn of the event loop, so a switch made right after the call
    // still keeps its body from running.
    QMetaObject::invokeMethod(
        target,
        [host = std::move(host), claim = std::move(claim), context = std::move(context),
         client = std::move(client), generation = std::move(generation), body = std::move(body),
         whenNotRun = std::move(whenNotRun)]() mutable {
            platform::detach(task(std::move(host), std::move(claim), std::move(context), std::move(client),
                                  std::move(generation), std::move(body), std::move(whenNotRun)));
        },
        Qt::QueuedConnection);
    return true;
}

QCoro::Task<void> GuardedOperation::task(Host host, BusyClaim claim, std::optional<std::string> context,
                                         Client client, connection::EndpointGeneration generation, Body body,
                                         Unrun whenNotRun) {
    // The host goes with its context object: once that is gone, nothing of it is touched. The claim
    // taken at the call is held to the end of the task, however it ends.
    const BusyClaim held = std::move(claim);

    if (generation != host.currentGeneration()) {
        if (whenNotRun) {
            whenNotRun(NotRun::connectionChanged);
        }
        co_return;
    }
    // The body's own awaits throw their failures on (see `toRunner`); whatever leaves it is told here
    // while the generation holds.
    const platform::Guard current(host.context,
                                  [&host, &generation] { return generation == host.currentGeneration(); });
    const platform::ErrorHandler tell = [&host, &context](std::exception_ptr failure) {
        tellThrown(std::move(failure), [&](const std::exception& error) { host.report(error, context); });
    };
    if (co_await platform::awaitGuarded(body(client), current, tell) && host.succeeded) {
        host.succeeded();
    }
}

bool GuardedOperation::runWithResult(Host host, std::string key, ResultBody body, ResultHandler onResult,
                                     std::string busyText) {
    std::optional<BusyClaim> claim = BusyClaim::take(host.busy, host.context, std::move(key));
    if (!claim) {
        // The sheet that waits gets its answer, and with it its button, now.
        onResult(std::move(busyText));
        return false;
    }
    Client client = host.client();
    QObject* const target = host.context;
    QMetaObject::invokeMethod(
        target,
        [host = std::move(host), claim = std::move(*claim), client = std::move(client),
         body = std::move(body), onResult = std::move(onResult)]() mutable {
            platform::detach(resultTask(std::move(host), std::move(claim), std::move(client), std::move(body),
                                        std::move(onResult)));
        },
        Qt::QueuedConnection);
    return true;
}

QCoro::Task<void> GuardedOperation::resultTask(Host host, BusyClaim claim, Client client, ResultBody body,
                                               ResultHandler onResult) {
    const BusyClaim held = std::move(claim);

    const connection::EndpointGeneration generation = client->generation();
    // Nothing is told once the host is gone. A body that applied its result answers the caller even
    // when the connection was renewed after that (during a reload that follows, say): what it did on
    // the engine is done, and a caller left waiting could send it again. So the answer is awaited
    // while the host lives, and a failure is told only while the generation holds; otherwise the
    // caller hears that nothing was applied here.
    const platform::Guard alive(host.context);
    const platform::Guard tells(host.context,
                                [&host, &generation] { return generation == host.currentGeneration(); });
    const platform::Guarded<bool> applied = co_await platform::awaitGuarded(body(client), alive);
    if (applied.gone()) {
        co_return; // whoever waited went with the host
    }
    if (applied.failed() && tells.holds()) {
        onResult(failureText(applied.failure()));
    } else if (applied.value_or(false)) {
        onResult(std::nullopt);
    } else {
        onResult(std::string(staleAnswerText));
    }
}

} // namespace orvane::app
