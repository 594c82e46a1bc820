#pragma once
// The language-model provider the engine may ask about an event: how the engine reaches it and the pair
// the providers endpoint answers. What the engine last found out about it is in
// "records/ProviderStatus.h".

#include "records/ProviderStatus.h"

#include <boost/describe/class.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

struct ProviderConfig {
    // "ollama" or "openai_compatible" are offered; any other kind is kept and sent back unchanged.
    std::optional<std::string> kind;
    std::optional<std::string> baseUrl;
    std::optional<std::string> model;
    // The engine's masked form of the key it holds; for display only, never sent.
    std::optional<std::string> apiKeyMasked;
    // A newly typed key; only ever in a body, never shown and never kept.
    std::optional<std::string> apiKey;
    std::optional<double> timeoutS;
    std::optional<bool> externalTransmissionAllowed;
};
BOOST_DESCRIBE_STRUCT(ProviderConfig, (),
                      (kind, baseUrl, model, apiKeyMasked, apiKey, timeoutS, externalTransmissionAllowed))

// The answer of GET and PUT /providers. Never compared or hashed.
struct ProvidersResponse {
    std::optional<ProviderConfig> config;
    std::optional<ProviderStatus> status;

    using Wrapper = void;
};
BOOST_DESCRIBE_STRUCT(ProvidersResponse, (), (config, status))

// What the intelligence tab hands over when it saves the provider.
struct ProviderBodyFields {
    std::string kind;
    std::string baseUrl;
    std::string model;
    // The secure key field as typed; empty means the operator typed no new key.
    std::string typedKey;
    double timeoutS = 0;
    bool externalTransmissionAllowed = false;
};

// The body of PUT /providers: kind, base address, model, time limit and consent always present (texts
// sent as they are, empty ones included); `apiKey` only when a key was typed, exactly as typed;
// `apiKeyMasked` never.
ProviderConfig providerBody(const ProviderBodyFields& fields);

// The provider configuration and status the application holds.
struct HeldProvider {
    std::optional<ProviderConfig> config;
    std::optional<ProviderStatus> status;
};

// What is held after a successful save: the answer's configuration, or else the one that was sent
// without its typed key and with the previously held masked key; the answer's status, or else the
// previous one.
HeldProvider heldProviderAfterSave(const ProvidersResponse& answer, const ProviderConfig& sent,
                                   const HeldProvider& previous);

} // namespace orvane::records
