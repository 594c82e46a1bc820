#include "records/Provider.h"

namespace orvane::records {

ProviderConfig providerBody(const ProviderBodyFields& fields) {
    ProviderConfig body;
    body.kind = fields.kind;
    body.baseUrl = fields.baseUrl;
    body.model = fields.model;
    if (!fields.typedKey.empty())
        body.apiKey = fields.typedKey;
    body.timeoutS = fields.timeoutS;
    body.externalTransmissionAllowed = fields.externalTransmissionAllowed;
    return body;
}

HeldProvider heldProviderAfterSave(const ProvidersResponse& answer, const ProviderConfig& sent,
                                   const HeldProvider& previous) {
    HeldProvider held;
    if (answer.config) {
        held.config = answer.config;
    } else {
        // The typed key never stays in memory past the request; the engine's masked form of the key it
        // held before is all there is to show until it reports a new one.
        ProviderConfig kept = sent;
        kept.apiKey.reset();
        kept.apiKeyMasked = previous.config ? previous.config->apiKeyMasked : std::nullopt;
        held.config = std::move(kept);
    }
    held.status = answer.status ? answer.status : previous.status;
    return held;
}

} // namespace orvane::records
