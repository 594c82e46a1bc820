#pragma once
// The link with the selected engine: the connection and its profiles, the processor that answers,
// its health and state, the two streams, the current API client and whether the engine answers.

#include "app-model/AppModelTypes.h"
#include "app-model/ObservedMembers.h"
#include "connection/EndpointGeneration.h"
#include "connection/ProcessorProfile.h"
#include "platform/Observed.h"
#include "records/EngineState.h"
#include "records/Health.h"
#include "records/LinkedProcessor.h"
#include "records/ProcessorIdentity.h"

#include <QObject>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::connection {
class APIClient;
class ProcessorStore;
} // namespace orvane::connection

namespace orvane::app {

class ModelDialogs;

struct LinkState {
    // Why a write is refused while the engine at the profile's address is not the paired one.
    static constexpr std::string_view withheldWriteWarning =
        "Outro processador respondeu neste endereço: alterações ficam bloqueadas até o perfil ser "
        "pareado de novo.";

    // A profile whose address answered with another engine's identity, until it is paired again.
    struct WithheldToken {
        std::string profileID;
        std::string origin;
        std::optional<std::string> confirmedProcessorID;
    };

    HookedObserved<Connection> connection;
    platform::Observed<std::vector<connection::ProcessorProfile>> profiles;
    platform::Observed<std::string> selectedProfileID;
    platform::Observed<std::optional<records::ProcessorIdentity>> processor;
    platform::Observed<ProcessorStatus> processorStatus;
    ComparedObserved<std::vector<records::LinkedProcessor>> linkedProcessors;
    // How the last read of `linkedProcessors` failed, for the connection it was made for (none after
    // one that succeeded, and at every switch or reconnect), whoever asked for it: the connect that
    // follows a switch asks too, and the sharing settings tell its failure as their own. Compared by
    // identity.
    struct LinkedReadFailure {
        connection::EndpointGeneration generation;
        std::exception_ptr error;
    };
    platform::Observed<std::shared_ptr<const LinkedReadFailure>> linkedProcessorsFailure;
    ComparedObserved<std::optional<records::Health>> health;
    platform::Observed<bool> sseConnected{false};
    platform::Observed<bool> previewConnected{false};
    // Replaced at every switch or reconnect; compared by identity. Operations still running keep
    // the client they started with.
    platform::Observed<std::shared_ptr<connection::APIClient>> api;
    HookedObserved<std::optional<records::EngineState>> state;
    // Counts the seconds since start; what reads an age that grows with time subscribes to it.
    platform::Observed<std::int64_t> ageTick{0};
    // The engine is linked but neither answered that request nor brought anything on its streams
    // since; cleared as soon as it does either.
    platform::Observed<bool> engineNotAnswering{false};
    // Counts the engine's returns: each time it answers after the link was down or it was found
    // silent (the first link counts too). What failed to load while it was away is asked for again
    // when this changes.
    platform::Observed<std::uint64_t> engineReturns{0};
    std::optional<WithheldToken> withheldToken;
};

class LinkOperations {
public:
    // The link is connected and the engine answers (not found silent).
    virtual bool engineAnswers() const = 0;
    // The selected processor accepts no changes from this application.
    virtual bool isReadOnly() const = 0;
    // The selected processor is the trusted engine on this computer.
    virtual bool engineIsLocal() const = 0;
    // The stored profile `selectedProfileID` names, else the local profile.
    virtual connection::ProcessorProfile selectedProfile() const = 0;
    // Once, when the first window is shown: connects and starts the 6 s health tick.
    virtual void start() = 0;
    // The servers linked into the engine, mirrored as profiles; throws a failed read.
    virtual QCoro::Task<void> refreshLinkedProcessors() = 0;
    virtual void observeLinkedProcessor(const records::LinkedProcessor& link) = 0;
    virtual void selectProfile(const std::string& id) = 0;
    virtual void refreshProfiles() = 0;
    virtual void refreshSession() = 0;
    virtual void reconnect() = 0;
    // The client's generation is the current one.
    virtual bool isCurrent(const connection::APIClient& client) const = 0;
    // The stored token of the profile in use is kept out of every request (another engine answered).
    virtual bool tokenWithheld() const = 0;
    // A write that got no answer (it timed out, or its connection broke off) may still be applied by
    // the engine: `reread` runs once, on a later turn, after the engine next answers (a message, a
    // frame or a health answer), to read again what the write touched. Nothing runs once `owner` is
    // gone.
    virtual void rereadWhenEngineAnswers(const QObject* owner, std::function<void()> reread) = 0;

    // ---- What screens read of the model's own workings
    // The endpoint generation requests are sent under now.
    virtual connection::EndpointGeneration currentGeneration() const = 0;
    // The operator's answers to the model's questions; none until the shell has set them.
    virtual std::shared_ptr<ModelDialogs> modelDialogs() const = 0;

    // The stored processor profiles and their tokens.
    virtual connection::ProcessorStore& processorStore() = 0;

protected:
    ~LinkOperations() = default;
};

} // namespace orvane::app
