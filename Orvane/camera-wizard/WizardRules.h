#pragma once
// The camera wizard's pure rules: what identifies the connection data of a draft, what one test
// covered and whether it still counts, how camera addresses are validated, stripped and masked,
// and whether the processor takes a kind of source. Values in, a value out; nothing here reads
// the model or touches a view.

#include "app-model/CameraAddressMask.h"
#include "app-model/CameraWizardDraft.h"
#include "connection/EndpointGeneration.h"
#include "connection/ProcessorProfile.h"
#include "records/Declarations.h"
#include "records/ProcessorIdentity.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvane::camera_wizard {

using app::CameraWizardDraft;
using app::WizardSourceKind;

// The kinds in the order the origin cards show them.
inline constexpr WizardSourceKind allKinds[] = {WizardSourceKind::usb, WizardSourceKind::network,
                                                WizardSourceKind::online, WizardSourceKind::file};

// What one connection test covered.
struct WizardFingerprint {
    connection::EndpointGeneration generation;
    WizardSourceKind kind = WizardSourceKind::usb;
    std::string connection;

    friend bool operator==(const WizardFingerprint&, const WizardFingerprint&) = default;
};

// The result of one connection test.
struct WizardTestOutcome {
    WizardFingerprint fingerprint;
    bool ok = false;
    std::string summary;
    std::optional<std::string> detail;

    friend bool operator==(const WizardTestOutcome&, const WizardTestOutcome&) = default;
};

// Whether the processor takes a kind of source, with the note shown on its card.
struct WizardAvailability {
    bool enabled = true;
    std::optional<std::string> note;

    friend bool operator==(const WizardAvailability&, const WizardAvailability&) = default;
};

struct CameraWizardRules {
    // Five bullets: every hidden part of an address.
    static constexpr std::string_view mask = app::camera_address::mask;
    static constexpr int pageHostCount = 16;

    // The text that identifies the draft's connection data ("none" without a kind).
    static std::string connectionSignature(const CameraWizardDraft& draft);
    // "0" for an empty password, else the lower-case hexadecimal SHA-256 of its UTF-8 bytes.
    static std::string passwordDigest(std::string_view password);
    // The draft with which an existing source is edited; nothing for a kind the wizard does not know.
    static std::optional<CameraWizardDraft> fromSource(const records::Source& source);

    // Why the draft cannot be tested yet; nothing when it can. `address` is the composed address.
    static std::optional<std::string> connectionProblem(const CameraWizardDraft& draft,
                                                        const connection::ProcessorProfile& profile,
                                                        const std::optional<std::string>& address);
    static std::optional<std::string> credentialTransportProblem(std::string_view url,
                                                                 const connection::ProcessorProfile& profile);
    static bool urlCarriesCredentials(std::string_view address);
    // The user part named but without a password ("rtsp://ana@host/s").
    static bool userWithoutPassword(std::string_view address);
    static std::string strippedPasswordURL(std::string_view address);
    // The address as every screen shows it (app-model/CameraAddressMask.h).
    static std::string maskCredentials(std::string_view address);

    static bool testMatchesConnection(const std::optional<WizardTestOutcome>& outcome,
                                      const CameraWizardDraft& draft,
                                      const connection::EndpointGeneration& generation);
    static bool testIsValid(const std::optional<WizardTestOutcome>& outcome, const CameraWizardDraft& draft,
                            const connection::EndpointGeneration& generation);
    static bool canSave(const std::optional<WizardTestOutcome>& outcome, const CameraWizardDraft& draft,
                        const connection::EndpointGeneration& generation);

    static WizardAvailability availability(WizardSourceKind kind, const connection::ProcessorProfile& profile,
                                           const std::optional<records::ProcessorCapabilities>& capabilities);

    static std::optional<std::string> pausedCaptureMarkReason(const std::optional<std::string>& captureState,
                                                              std::optional<bool> paused);

    // The RTSP address offered for a host that the engine's camera search found: the standard
    // port when the host names none, brackets around an IPv6 literal.
    static std::string candidateAddress(std::string_view host);
};

} // namespace orvane::camera_wizard
