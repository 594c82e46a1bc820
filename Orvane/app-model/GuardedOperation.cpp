#include "app-model/GuardedOperation.h"

#include "connection/APIClient.h"
#include "connection/APIError.h"
#include "connection/TransportError.h"
#include "platform/Async.h"
#include "platform/FileError.h"
#include "platform/SystemLog.h"
#include "presentation/EngineText.h"

#include <QMetaObject>
#include <QPointer>
#include <utility>

namespace orvane::app {

namespace {

// Takes a task's busy key out when the task ends, however it ends, unless the host's context object
// (and with it the key set) is gone.
struct KeyRelease {
    const QPointer<QObject>& alive;
    BusyKeys& busy;
    const std::string& key;
    ~KeyRelease() {
        if (alive) {
            BusyKeyGuard::remove(busy, key);
        }
    }
};

// The network layer's own words for a failure, kept out of what the operator reads.
const platform::SystemLog& failureLog() {
    static const platform::SystemLog log("app.orvane", "operations");
    return log;
}

} // namespace

BusyKeyGuard::BusyKeyGuard(BusyKeys& busy, std::string key)
    : busy_(busy)
    , key_(std::move(key)) {
    insert(busy_, key_);
}

BusyKeyGuard::~BusyKeyGuard() {
    remove(busy_, key_);
}

void BusyKeyGuard::insert(BusyKeys& busy, const std::string& key) {
    std::set<std::string> keys = busy.peek();
    keys.insert(key);
    busy.set(std::move(keys));
}

void BusyKeyGuard::remove(BusyKeys& busy, const std::string& key) {
    std::set<std::string> keys = busy.peek();
    keys.erase(key);
    busy.set(std::move(keys));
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

bool GuardedOperation::run(Host host, std::string key, std::optional<std::string> context, bool requiresWrite,
                           Body body, Skipped whenSkipped) {
    if (requiresWrite && host.isReadOnly()) {
        host.notify(std::string(readOnlyWarning), notices::NoticeLevel::warning);
        return false;
    }
    Client client = host.client();
    connection::EndpointGeneration generation = client->generation();
    BusyKeyGuard::insert(host.busy, key);
    QObject* const target = host.context;
    // The task begins on the next turn of the event loop, so a switch made right after the call
    // still keeps its body from running.
    QMetaObject::invokeMethod(
        target,
        [host = std::move(host), key = std::move(key), context = std::move(context),
         client = std::move(client), generation = std::move(generation), body = std::move(body),
         whenSkipped = std::move(whenSkipped)]() mutable {
            platform::detach(task(std::move(host), std::move(key), std::move(context), std::move(client),
                                  std::move(generation), std::move(body), std::move(whenSkipped)));
        },
        Qt::QueuedConnection);
    return true;
}

QCoro::Task<void> GuardedOperation::task(Host host, std::string key, std::optional<std::string> context,
                                         Client client, connection::EndpointGeneration generation, Body body,
                                         Skipped whenSkipped) {
    // The host goes with its context object: once that is gone, nothing of it is touched. The key was
    // inserted at the call; this guard takes it out on every way out of the task.
    const QPointer<QObject> alive(host.context);
    const KeyRelease release{alive, host.busy, key};

    if (generation != host.currentGeneration()) {
        if (whenSkipped) {
            whenSkipped();
        }
        co_return;
    }
    try {
        co_await body(client);
    } catch (const std::exception& error) {
        if (alive && generation == host.currentGeneration()) {
            host.report(error, context);
        }
        co_return;
    }
    if (alive && generation == host.currentGeneration() && host.succeeded) {
        host.succeeded();
    }
}

void GuardedOperation::runWithResult(Host host, std::string key, ResultBody body, ResultHandler onResult) {
    Client client = host.client();
    BusyKeyGuard::insert(host.busy, key);
    QObject* const target = host.context;
    QMetaObject::invokeMethod(
        target,
        [host = std::move(host), key = std::move(key), client = std::move(client), body = std::move(body),
         onResult = std::move(onResult)]() mutable {
            platform::detach(resultTask(std::move(host), std::move(key), std::move(client), std::move(body),
                                        std::move(onResult)));
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> GuardedOperation::resultTask(Host host, std::string key, Client client, ResultBody body,
                                               ResultHandler onResult) {
    const QPointer<QObject> alive(host.context);
    const KeyRelease release{alive, host.busy, key};

    const connection::EndpointGeneration generation = client->generation();
    std::optional<std::string> failure;
    bool applied = false;
    try {
        applied = co_await body(client);
    } catch (const std::exception& error) {
        if (!alive || generation != host.currentGeneration()) {
            co_return;
        }
        failure = failureText(error);
    }
    if (!alive) {
        co_return;
    }
    // A body that applied its result answers the caller even when the connection was renewed after
    // that (during a reload that follows, say): what it did on the engine is done, and a caller left
    // waiting could send it again.
    if (failure) {
        onResult(std::move(failure));
    } else if (applied) {
        onResult(std::nullopt);
    }
}

} // namespace orvane::app
