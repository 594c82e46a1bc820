#pragma once
// The editable state behind the test-and-pair action of the processor profile editor: the address
// being typed, the consent to plain HTTP, the token typed while the editor is open, and the outcome
// of the last connection test with the identity a passing test returned.
//
// The editor runs each test with a short-lived API client of its own (GET "/processor") and hands
// the answer or the failure text back here; the draft decides what the answer means. An answer
// counts only for the test still in flight, any edit drops the previous outcome, a token typed for
// one origin is dropped when the address names another, and an engine that is not the one the
// profile was paired with is a mismatch, never a silent re-pairing. Main thread only.

#include "connection/ProcessorEndpoint.h"
#include "connection/ProcessorProfile.h"
#include "records/ProcessorIdentity.h"

#include <QUuid>
#include <optional>
#include <string>

namespace orvane::connection {

struct ProcessorPairingDraft {
    // One connection test.
    struct Request {
        QUuid id; // new and random per test
        ProcessorEndpoint endpoint;
        std::string token; // the draft's token when the test began
        std::optional<std::string> confirmedProcessorID;
    };

    std::string address;
    bool allowHTTP = false; // "Aceitar HTTP nesta rede privada"
    std::string token;      // typed while the editor is open; a stored token is never read back into it
    std::optional<std::string> result;
    bool resultOK = false;
    std::optional<records::ProcessorIdentity> identity;
    std::optional<std::string> mismatch;
    std::optional<QUuid> activeRequest;

    // An empty draft, for a new server.
    ProcessorPairingDraft() = default;
    // The draft of the profile being edited: its origin and HTTP consent, nothing else.
    explicit ProcessorPairingDraft(const ProcessorProfile& profile);

    // True while a test is in flight.
    bool testing() const { return activeRequest.has_value(); }

    // A new address text. Any change clears the outcome; a change of origin also empties the token.
    void setAddress(const std::string& text);
    // Applies the answer of `request` if it is the test in flight.
    void receive(const records::ProcessorIdentity& answered, const Request& request);
    // Ends `request` with a failure text if it is the test in flight.
    void fail(const std::string& text, const Request& request);

    // Drops the outcome and any test in flight; the editor calls it with every change of the consent
    // or the token and before every new test.
    void clearOutcome();
};

} // namespace orvane::connection
