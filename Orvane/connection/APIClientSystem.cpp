// Endpoints of health, identity, sharing, state, settings and providers.

#include "connection/APIClient.h"
#include "connection/JSONBody.h"
#include "connection/ProviderConfirmation.h"
#include "records/EngineSettings.h"
#include "records/EngineState.h"
#include "records/Health.h"
#include "records/LinkedProcessor.h"
#include "records/ProcessorIdentity.h"
#include "records/Provider.h"
#include "records/ServerShare.h"
#include "records/SettingsPatch.h"

namespace orvane::connection {

namespace {

// Makes a deep copy, so the argument may be a temporary that dies at the end of the statement, as
// the encoded text in `updateSettings` and `updateProvider` does.
QByteArray bytesOf(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QCoro::Task<records::Health> APIClient::health() {
    const QByteArray bytes = co_await data("GET", "/health");
    co_return decode<records::Health>(bytes);
}

// Besides returning the identity, this has a lasting effect on the client: an answer that declares
// read-only access marks the connection. An answer without `access` leaves the mark as it was, and
// nothing here clears it.
QCoro::Task<records::ProcessorIdentity> APIClient::processor() {
    const QByteArray bytes = co_await data("GET", "/processor");
    records::ProcessorIdentity identity = decode<records::ProcessorIdentity>(bytes);
    if (identity.access && identity.access->readOnly == true) {
        markReadOnly();
    }
    co_return identity;
}

// Has no result: it succeeds by returning and fails by throwing. A caller that goes on to create
// or revoke shares should await it to the end first.
QCoro::Task<void> APIClient::verifySharingAdministrator(std::string expectedProcessorID) {
    // Must come before the `isReadOnly` check below, since `processor` is what records the
    // engine's read-only answer on this client.
    const records::ProcessorIdentity identity = co_await processor();
    // Identity before rights, rights before the shares are asked for.
    if (expectedProcessorID.empty() || !identity.id || *identity.id != expectedProcessorID) {
        throw APIError::identityMismatch();
    }
    if (isReadOnly()) {
        throw APIError::administratorRequired();
    }
    // The last proof is a real request: an engine that refuses the key makes `data` throw. The
    // list itself is discarded, but it is still decoded so that an answer of another shape fails
    // too.
    const QByteArray bytes = co_await data("GET", "/shares");
    decode<records::ServerShares>(bytes);
}

QCoro::Task<records::ServerShare> APIClient::createShare(std::string name) {
    boost::json::object body;
    body["name"] = name;
    std::optional<QByteArray> payload = jsonBody(body);
    QueryItems query;
    const QByteArray bytes = co_await data("POST", "/shares", std::move(query), std::move(payload));
    co_return decode<records::ServerShare>(bytes);
}

// The three values, the token among them, travel in the JSON body; none becomes part of the path
// or the query.
QCoro::Task<records::LinkedProcessor> APIClient::createPeer(std::string name, std::string url,
                                                            std::string token) {
    boost::json::object body;
    body["name"] = name;
    body["url"] = url;
    body["token"] = token;
    std::optional<QByteArray> payload = jsonBody(body);
    QueryItems query;
    const QByteArray bytes = co_await data("POST", "/peers", std::move(query), std::move(payload));
    co_return decode<records::LinkedProcessor>(bytes);
}

QCoro::Task<records::EngineState> APIClient::state() {
    const QByteArray bytes = co_await data("GET", "/state");
    co_return decode<records::EngineState>(bytes);
}

QCoro::Task<records::EngineSettings> APIClient::settings() {
    const QByteArray bytes = co_await data("GET", "/settings");
    co_return decode<records::EngineSettings>(bytes);
}

// Encodes the typed patch and returns the settings as the engine reports them afterwards. Callers
// should take over that result instead of applying the patch to their own copy.
QCoro::Task<records::EngineSettings> APIClient::updateSettings(records::SettingsPatch patch) {
    std::optional<QByteArray> payload = bytesOf(encoder_.encode(patch).value());
    QueryItems query;
    const QByteArray bytes = co_await data("PUT", "/settings", std::move(query), std::move(payload));
    co_return decode<records::EngineSettings>(bytes);
}

QCoro::Task<records::ProvidersResponse> APIClient::providers() {
    const QByteArray bytes = co_await data("GET", "/providers");
    co_return decode<records::ProvidersResponse>(bytes);
}

// Gives an empty optional for a failed request, an answer that does not decode and an answer
// without the field alike, so `updateProvider` has one case to handle.
QCoro::Task<std::optional<std::string>> APIClient::providerConfirmation() {
    std::optional<std::string> confirmation;
    try {
        const QByteArray bytes = co_await data("POST", "/providers/confirmation");
        // Uses the decoder's result type, which can be tested, where the `decode` helper would
        // throw.
        records::DecodeResult<Confirmation> answer = decoder_.decode<Confirmation>(bytes);
        if (answer) {
            confirmation = std::move(answer->confirmation);
        }
    } catch (const std::exception&) {
        // Without a confirmation the change goes out all the same; the engine decides.
    }
    co_return confirmation;
}

QCoro::Task<records::ProvidersResponse> APIClient::updateProvider(records::ProviderConfig config) {
    // Encoded before the confirmation is requested, so a config that cannot be encoded fails
    // without any traffic.
    std::optional<QByteArray> payload = bytesOf(encoder_.encode(config).value());
    // Awaited before the PUT is built because its value goes into that request's header. With no
    // value the header is left out altogether, not sent empty.
    const std::optional<std::string> confirmation = co_await providerConfirmation();
    HeaderMap headers;
    if (confirmation) {
        headers["X-ORVX-Confirmation"] = *confirmation;
    }
    QueryItems query;
    const QByteArray bytes =
        co_await data("PUT", "/providers", std::move(query), std::move(payload), std::move(headers));
    records::DecodeResult<records::ProvidersResponse> answer =
        decoder_.decode<records::ProvidersResponse>(bytes);
    // Decoding alone is not enough: an answer may decode and still hold neither a config nor a
    // status. Only one with at least one of them is returned.
    if (answer && (answer->config || answer->status)) {
        co_return std::move(answer).value();
    }
    // By now the PUT has gone through, since a failed one would have thrown. The current providers
    // are read with a second request instead of reporting an error for a change that was made.
    co_return co_await providers();
}

} // namespace orvane::connection
