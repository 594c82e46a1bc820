/*
 * Checks how a provider form becomes a request body and what is held once the save is answered.
 * providerBody turns the form fields into a ProviderConfig, and heldProviderAfterSave combines the
 * answer, that sent config and the previously held state. Config and status are settled
 * separately, each taken from the answer when present. Without a config in the answer, the sent
 * one is held, minus its typed key and with the earlier masked key. The coding tests then check
 * the same records as JSON.
 */
#include "SameJSON.h"
#include "records/Coding.h"
#include "records/Equality.h"
#include "records/Provider.h"

#include <gtest/gtest.h>

namespace orvane::records {
namespace {

// Only the key varies between tests. Designated initialisers must follow the order in which the
// fields are declared, so reordering the struct breaks this call.
ProviderBodyFields fields(std::string typedKey) {
    return ProviderBodyFields{.kind = "ollama",
                              .baseUrl = "",
                              .model = "llava:13b",
                              .typedKey = std::move(typedKey),
                              .timeoutS = 45,
                              .externalTransmissionAllowed = false};
}

// Only an empty text means that no key was typed. Blanks are neither trimmed nor taken as empty: "
// " is sent as three spaces and " sk-123 " keeps both outer ones. The masked form is not part of
// what the form sends.
TEST(ProviderBody, CarriesTheFormAndOnlyATypedKey) {
    struct Case {
        const char* what;
        std::string typedKey;
        std::optional<std::string> apiKey;
    };
    const Case cases[] = {
        {"no key typed", "", std::nullopt},
        {"a key of spaces is a key", "   ", "   "},
        {"typed as is", " sk-123 ", " sk-123 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProviderConfig body = providerBody(fields(c.typedKey));
        EXPECT_EQ(body.kind, "ollama");
        EXPECT_EQ(body.baseUrl, ""); // an empty text is sent, not left out
        EXPECT_EQ(body.model, "llava:13b");
        EXPECT_EQ(body.timeoutS, 45.0);
        EXPECT_EQ(body.externalTransmissionAllowed, false);
        EXPECT_EQ(body.apiKey, c.apiKey);
        EXPECT_FALSE(body.apiKeyMasked);
    }
}

class ProviderSave : public ::testing::Test {
protected:
    // The earlier config differs from the sent one in kind and model, so a test can tell which of
    // the two a held value came from. GoogleTest builds the fixture anew for each test, so a test
    // may change previous freely.
    ProviderSave() {
        ProviderConfig config;
        config.kind = "openai_compatible";
        config.model = "old-model";
        config.apiKeyMasked = "sk-…9f2";
        previous.config = config;
        ProviderStatus status;
        status.state = "ready";
        previous.status = status;

        sent = providerBody(fields("sk-new-secret"));
    }

    HeldProvider previous;
    ProviderConfig sent;
};

// With no config in the answer, kind and model come from the sent body and the masked key from
// previous.config, because the sent body has none. The status is the answer's, not the earlier
// "ready".
TEST_F(ProviderSave, AnswerWithOnlyStatusKeepsTheSentConfigurationWithoutItsTypedKey) {
    ProvidersResponse answer;
    answer.status = ProviderStatus{};
    answer.status->state = "model_missing";

    const HeldProvider held = heldProviderAfterSave(answer, sent, previous);

    ASSERT_TRUE(held.config);
    EXPECT_EQ(held.config->model, "llava:13b");
    EXPECT_EQ(held.config->kind, "ollama");
    EXPECT_FALSE(held.config->apiKey) << "the typed key must not stay in the held configuration";
    EXPECT_EQ(held.config->apiKeyMasked, "sk-…9f2");
    ASSERT_TRUE(held.status);
    EXPECT_EQ(held.status->state, "model_missing");
}

// The answer's config replaces the held one whole. It sets no kind, and the equality below shows
// that none is filled in from the sent or the previous config.
TEST_F(ProviderSave, AnswerWithOnlyConfigReplacesItAndKeepsTheStatus) {
    ProvidersResponse answer;
    answer.config = ProviderConfig{};
    answer.config->model = "llava:13b";
    answer.config->apiKeyMasked = "sk-…cret";

    const HeldProvider held = heldProviderAfterSave(answer, sent, previous);

    EXPECT_EQ(held.config, answer.config);
    EXPECT_EQ(held.status, previous.status);
}

// The answer is empty and no earlier config exists, so there is no masked key to carry over. It
// must stay unset and not be derived from the typed key.
TEST_F(ProviderSave, WithoutAPreviousConfigurationNoMaskedKeyIsInvented) {
    previous.config.reset();
    const HeldProvider held = heldProviderAfterSave(ProvidersResponse{}, sent, previous);
    ASSERT_TRUE(held.config);
    EXPECT_FALSE(held.config->apiKey);
    EXPECT_FALSE(held.config->apiKeyMasked);
    EXPECT_EQ(held.status, previous.status);
}

// An untyped key leaves "api_key" out of the JSON entirely, whereas the empty base_url is written
// as "". Sending an empty key instead would make the two cases look the same to the receiver.
TEST(ProviderCoding, TheBodySaysNothingAboutAKeyThatWasNotTyped) {
    EXPECT_TRUE(testing::sameJSON(
        encode(providerBody(fields(""))).value(),
        R"({"kind":"ollama","base_url":"","model":"llava:13b","timeout_s":45,"external_transmission_allowed":false})"));
    EXPECT_TRUE(testing::sameJSON(encode(providerBody(fields("  "))).value(),
                                  R"({"kind":"ollama","base_url":"","model":"llava:13b","api_key":"  ",
                                      "timeout_s":45,"external_transmission_allowed":false})"));
}

// Config and status may each be missing, but a value of the wrong type inside either fails the
// whole answer: a null among the models, or "yes" for a boolean.
TEST(ProviderCoding, AnswersReadWholeOrNotAtAll) {
    auto empty = decode<ProvidersResponse>("{}");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->config);
    EXPECT_FALSE(empty->status);

    constexpr const char* full = R"({
      "config": {"kind": "openai_compatible", "base_url": "https://llm.example/v1", "model": "gpt-vision",
                 "api_key_masked": "sk-…9f2", "timeout_s": 30.5, "external_transmission_allowed": true},
      "status": {"state": "ready", "models": ["gpt-vision"], "capabilities": {"vision": true, "local": false},
                 "message": "", "checked_at": "2024-05-01T22:00:00Z"}})";
    auto answer = decode<ProvidersResponse>(full);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status->capabilities->vision, true);
    // A capability that was not sent stays unset and does not become false, unlike "local", which
    // was sent as false.
    EXPECT_FALSE(answer->status->capabilities->text);
    EXPECT_TRUE(testing::sameJSON(encode(*answer).value(), full));

    EXPECT_FALSE(decode<ProvidersResponse>(R"({"status":{"models":["a",null]}})"));
    EXPECT_FALSE(decode<ProviderStatus>(R"({"capabilities":{"local":"yes"}})"));
}

} // namespace
} // namespace orvane::records
