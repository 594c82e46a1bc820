/*
 * Turns typed edits and the replies of connection tests into the draft's outcome. The id in
 * `activeRequest` is the gate: an edit, an answer or a failure resets it, so a late or repeated
 * reply is ignored. A new test must therefore set its id after `clearOutcome`, which would
 * otherwise erase it.
 */
#include "connection/ProcessorPairingDraft.h"

namespace orvane::connection {

namespace {

// The origin of a typed address, with consent granted so that the consent never counts as a change.
std::optional<std::string> originOf(const std::string& text) {
    const auto parsed = ProcessorEndpoint::parse(text, true);
    if (!parsed) {
        return std::nullopt;
    }
    return parsed->origin();
}

} // namespace

ProcessorPairingDraft::ProcessorPairingDraft(const ProcessorProfile& profile)
    : address(profile.origin)
    , allowHTTP(profile.allowsInsecureHTTP) {}

void ProcessorPairingDraft::clearOutcome() {
    activeRequest.reset();
    result.reset();
    identity.reset();
    mismatch.reset();
    resultOK = false;
}

void ProcessorPairingDraft::setAddress(const std::string& text) {
    if (text == address) {
        return;
    }
    const auto before = originOf(address);
    const auto after = originOf(text);
    address = text;
    if (before != after) {
        token.clear();
    }
    clearOutcome();
}

void ProcessorPairingDraft::receive(const records::ProcessorIdentity& answered, const Request& request) {
    if (!activeRequest || *activeRequest != request.id) {
        return;
    }
    activeRequest.reset();
    if (!answered.id || answered.id->empty()) {
        result = "O motor respondeu sem identidade (campo id). Atualize o motor para parear.";
        return;
    }
    // A profile without a confirmed id accepts whichever engine answers. On a mismatch `identity`
    // stays unset and `resultOK` false, as `clearOutcome` left them.
    if (request.confirmedProcessorID && !request.confirmedProcessorID->empty() &&
        *request.confirmedProcessorID != *answered.id) {
        mismatch = *answered.id;
        result = "Identidade diferente da que este perfil confirmou.";
        return;
    }
    identity = answered;
    resultOK = true;
    result = "OK: " + records::displayName(answered) + " · motor " + answered.engineVersion.value_or("?") +
             " · " + "API " + answered.apiVersion.value_or("?") + " · " +
             answered.platform.value_or("plataforma não informada") + ".";
}

void ProcessorPairingDraft::fail(const std::string& text, const Request& request) {
    if (!activeRequest || *activeRequest != request.id) {
        return;
    }
    activeRequest.reset();
    result = text;
}

} // namespace orvane::connection
