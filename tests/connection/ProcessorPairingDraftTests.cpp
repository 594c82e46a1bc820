/*
 * Exercises the pairing draft as plain state, with no network: a test sets the address and token,
 * starts a request, feeds an answer or a failure back by hand and reads the outcome fields. The
 * request's id joins the two halves, because receive and fail act only while activeRequest still
 * holds it. Editing the address text drops the running request and the outcome, and drops the
 * typed token as well when the parsed origin is no longer the same.
 */
#include "connection/ProcessorPairingDraft.h"
#include "records/Equality.h"

#include <gtest/gtest.h>

using namespace orvane::connection;
using orvane::records::ProcessorIdentity;

namespace {

ProcessorIdentity identityOf(std::optional<std::string> id, std::optional<std::string> name = "Sala") {
    ProcessorIdentity identity;
    identity.id = std::move(id);
    identity.name = std::move(name);
    return identity;
}

// Starts a test the way the editor does: from a cleared outcome, with a new request.
ProcessorPairingDraft::Request startTest(ProcessorPairingDraft& draft,
                                         std::optional<std::string> confirmedProcessorID = std::nullopt) {
    // Clearing first keeps a result or mismatch of an earlier round from satisfying the next
    // expectation; tests that start several requests on one draft depend on it.
    draft.clearOutcome();
    const auto parsed = ProcessorEndpoint::parse(draft.address, draft.allowHTTP);
    EXPECT_TRUE(parsed.ok());
    ProcessorPairingDraft::Request request{QUuid::createUuid(), parsed.endpoint(), draft.token,
                                           std::move(confirmedProcessorID)};
    // Without this id on the draft, receive and fail would take the answer for a stale one and
    // leave the result unset.
    draft.activeRequest = request.id;
    return request;
}

void expectNoOutcome(const ProcessorPairingDraft& draft) {
    EXPECT_FALSE(draft.activeRequest);
    EXPECT_FALSE(draft.testing());
    EXPECT_FALSE(draft.result);
    EXPECT_FALSE(draft.resultOK);
    EXPECT_FALSE(draft.identity);
    EXPECT_FALSE(draft.mismatch);
}

} // namespace

TEST(ProcessorPairingDraft, StartsFromTheEditedProfile) {
    ProcessorProfile profile;
    profile.id = "prof_a";
    profile.origin = "http://192.168.1.50:8765";
    profile.allowsInsecureHTTP = true;
    const ProcessorPairingDraft draft(profile);
    EXPECT_EQ(draft.address, "http://192.168.1.50:8765");
    EXPECT_TRUE(draft.allowHTTP);
    // The token field starts empty even when a saved profile is edited; nothing stored is
    // prefilled.
    EXPECT_EQ(draft.token, "");
    expectNoOutcome(draft);
    EXPECT_EQ(ProcessorPairingDraft().address, "");
}

TEST(ProcessorPairingDraft, TheTypedTokenFollowsTheOrigin) {
    struct Step {
        std::string address;
        bool tokenKept;
    };
    const std::vector<Step> steps = {
        {"HTTPS://h/", true},        // same origin as https://h:443
        {"h", true},                 // the shorthand names it too
        {"https://h:8765", false},   // another port
        {"https://h:8765/x", false}, // unparsable: no origin any more
        {"https://h:8765/y", true},  // still none
        {"https://h:8765", false},   // an origin again
        {"http://192.168.1.5", false},
        {"192.168.1.5:80", true}, // the consent flag never counts as a change of origin
    };
    ProcessorPairingDraft draft;
    draft.address = "https://h:443";
    for (const auto& step : steps) {
        SCOPED_TRACE(step.address);
        // Everything is refilled before each step, so the step passes only if setAddress itself
        // cleared the outcome, also where the token is kept.
        draft.token = "typed";
        draft.result = "old outcome";
        draft.resultOK = true;
        draft.mismatch = "B";
        draft.identity = identityOf("A");
        draft.activeRequest = QUuid::createUuid();
        draft.setAddress(step.address);
        EXPECT_EQ(draft.address, step.address);
        EXPECT_EQ(draft.token, step.tokenKept ? "typed" : "");
        expectNoOutcome(draft);
    }
}

TEST(ProcessorPairingDraft, TheSameTextChangesNothing) {
    ProcessorPairingDraft draft;
    draft.address = "https://h";
    draft.token = "typed";
    const auto request = startTest(draft);
    // Setting identical text must not count as an edit, or it would cancel the test in flight.
    draft.setAddress("https://h");
    EXPECT_EQ(draft.activeRequest, request.id);
    EXPECT_EQ(draft.token, "typed");
}

TEST(ProcessorPairingDraft, OnlyTheTestInFlightIsAnswered) {
    ProcessorPairingDraft draft;
    draft.address = "https://h";
    const auto older = startTest(draft);
    const auto newer = startTest(draft);
    // Both kinds of late reply to the older request arrive while the newer one runs; neither may
    // end it or write a result.
    draft.receive(identityOf("A"), older);
    draft.fail("falhou", older);
    EXPECT_EQ(draft.activeRequest, newer.id);
    EXPECT_FALSE(draft.result);

    const auto abandoned = startTest(draft);
    // The edit removes the active id, so the replies that follow match nothing.
    draft.setAddress("https://other");
    draft.receive(identityOf("A"), abandoned);
    draft.fail("falhou", abandoned);
    expectNoOutcome(draft);

    const auto failing = startTest(draft);
    draft.fail("Erro 502", failing);
    EXPECT_FALSE(draft.testing());
    EXPECT_EQ(draft.result, "Erro 502");
    EXPECT_FALSE(draft.resultOK);
    // fail already cleared the active id, so a second reply with that id cannot replace the error
    // text.
    draft.receive(identityOf("A"), failing);
    EXPECT_EQ(draft.result, "Erro 502") << "the request already ended";
}

TEST(ProcessorPairingDraft, AnAnswerWithoutIdentityCannotPair) {
    // An absent id and an empty one are treated alike: the request ends with an explanation, and
    // neither identity nor mismatch is set.
    for (const std::optional<std::string>& id :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        ProcessorPairingDraft draft;
        draft.address = "https://h";
        const auto request = startTest(draft);
        draft.receive(identityOf(id), request);
        EXPECT_FALSE(draft.testing());
        EXPECT_EQ(draft.result, "O motor respondeu sem identidade (campo id). Atualize o motor para parear.");
        EXPECT_FALSE(draft.resultOK);
        EXPECT_FALSE(draft.identity);
        EXPECT_FALSE(draft.mismatch);
    }
}

TEST(ProcessorPairingDraft, AnotherEngineThanThePairedOneIsAMismatch) {
    ProcessorPairingDraft draft;
    draft.address = "https://h";
    auto request = startTest(draft, "A");
    draft.receive(identityOf("B"), request);
    // The mismatch holds the id that answered, not the confirmed one, and identity stays empty so
    // that the other engine cannot be paired by accident.
    EXPECT_EQ(draft.mismatch, "B");
    EXPECT_EQ(draft.result, "Identidade diferente da que este perfil confirmou.");
    EXPECT_FALSE(draft.resultOK);
    EXPECT_FALSE(draft.identity);

    // With no confirmed id, or an empty one, there is nothing to compare, so "B" passes just as it
    // does when "B" was confirmed.
    for (const std::optional<std::string>& confirmed :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("B")}) {
        request = startTest(draft, confirmed);
        draft.receive(identityOf("B"), request);
        EXPECT_TRUE(draft.resultOK);
        EXPECT_EQ(draft.identity, identityOf("B"));
        EXPECT_FALSE(draft.mismatch);
    }
}

TEST(ProcessorPairingDraft, APassingTestSummarisesTheEngine) {
    struct Case {
        ProcessorIdentity identity;
        std::string summary;
    };
    ProcessorIdentity versions = identityOf("id-1");
    versions.engineVersion = "2.1";
    versions.apiVersion = "1";
    ProcessorIdentity everything = versions;
    everything.platform = "linux-x86_64";
    ProcessorIdentity emptyTexts = identityOf("id-1", "");
    emptyTexts.engineVersion = "";
    emptyTexts.apiVersion = "";
    emptyTexts.platform = "";
    // Absent versions print "?" and an absent platform prints a fixed phrase, while texts that are
    // present but empty print as they are. The name differs: when empty, it gives way to the id,
    // so the last case starts with "OK: id-1".
    const std::vector<Case> cases = {
        {versions, "OK: Sala · motor 2.1 · API 1 · plataforma não informada."},
        {identityOf("id-1"), "OK: Sala · motor ? · API ? · plataforma não informada."},
        {everything, "OK: Sala · motor 2.1 · API 1 · linux-x86_64."},
        {emptyTexts, "OK: id-1 · motor  · API  · ."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary);
        ProcessorPairingDraft draft;
        draft.address = "https://h";
        const auto request = startTest(draft);
        draft.receive(c.identity, request);
        EXPECT_EQ(draft.result, c.summary);
        EXPECT_TRUE(draft.resultOK);
    }
}
