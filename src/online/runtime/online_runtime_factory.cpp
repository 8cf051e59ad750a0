/*
 * Turns the arguments of the public lobby functions into one Request and builds the runtime from
 * it in Create. Launch options are normalized first, then clock, codec and limits get their
 * defaults, then the transport is built over the facade, and finally the composition and its
 * handle. The same clock and transport are shared by the parts that need them. A failure after the
 * transport exists disposes it before the error goes on to the caller.
 */
#include "online/runtime/online_runtime_factory.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "online/rooms/platform/local_session_facade.hpp"

namespace Quorvane::Pellowick::Runtime::Online {

using Foundation::ArgumentNullError;
using Foundation::Scheduling::IMonotonicClock;
using Networking::ZadEzi::RoomWireTransportAdapter;
using Networking::ZadEzi::ZadEziRuntimeOptions;

namespace {

// Carries the arguments of one Create call. The raw pointers borrow from the public function's
// parameters, which may be default temporaries, so nothing may keep them after Create returns.
// Callers fill the struct by position, so moving a field means changing both of them.
struct Request {
    bool Host = false;
    const ZadEziRuntimeOptions* PlatformOptions = nullptr;
    OnlineRuntimeFactory::LaunchPointer LaunchOptions;
    OnlineRuntimeFactory::FacadePointer Facade;
    const RuntimeCompositionFactory::ConfigureAuthority* ConfigureAuthority = nullptr;
    const RuntimeCompositionFactory::ConfigureReplica* ConfigureReplica = nullptr;
    OnlineRuntimeFactory::Limits TransportLimits;
    const RuntimeCompositionFactory::ModuleList* AdditionalModules = nullptr;
    // May be null, as may Clock and Codec; the other raw pointers are dereferenced without a
    // check.
    const OnlineRuntimeFactory::Profile* Profile = nullptr;
    OnlineRuntimeHandle::ClockPointer Clock;
    OnlineRuntimeHandle::CodecPointer Codec;
    OnlineRuntimeHandle::PlayerPropertiesEncoder Encoder;
};

// Rewrites the caller's options for the chosen role. A guest loses any session id and epoch it was
// given and ignores the offline flag. A host keeps its own values where they are set: epoch 7
// stays 7, while 0 counts as unset and becomes 1.
void PrepareOptions(RuntimeLaunchOptions& options, bool host, bool offline) {
    options.LocalPlayerId.clear();
    options.AuthorityPlayerId.clear();
    if (!host) {
        options.Topology = RuntimeTopology::Guest;
        options.PreserveLocalSessionOnResume = false;
        options.SessionId.clear();
        options.AuthorityEpoch = 0;
        return;
    }
    options.Topology = RuntimeTopology::Host;
    options.PreserveLocalSessionOnResume = offline;
    // An offline session has a single player, whatever limit the caller asked for.
    if (offline) {
        options.MaxPlayers = 1;
    }
    if (Foundation::Text::IsNullOrWhiteSpace(options.SessionId)) {
        options.SessionId = RuntimeLaunchOptions::CreateSessionId();
    }
    if (options.AuthorityEpoch == 0) {
        options.AuthorityEpoch = 1;
    }
}

// Works on the caller's launch options in place, so they stay changed even if a later step throws.
std::unique_ptr<OnlineRuntimeHandle> Create(Request request) {
    if (!request.LaunchOptions) {
        throw ArgumentNullError("launchOptions");
    }
    auto& options = *request.LaunchOptions;
    // Must be read before the facade is moved into the transport. A null facade simply gives false
    // here and is rejected later by CreateTransport.
    const bool offline = dynamic_cast<const Networking::Platform::LocalSessionFacade*>(request.Facade.get()) != nullptr;
    PrepareOptions(options, request.Host, offline);
    // Runs after the role setup and replaces the caller's send rate and batch interval when a
    // profile is given.
    OnlineRuntimeFactory::ApplyProfile(options, request.Profile);

    std::shared_ptr<IMonotonicClock> clock = request.Clock;
    if (!clock) {
        clock = std::make_shared<Foundation::Scheduling::StopwatchMonotonicClock>();
    }
    // Supplied and default clocks are both wrapped, and the wrapped one goes to transport,
    // composition and handle alike, so their times can be compared.
    clock = Foundation::Scheduling::SuspensionAwareClock::Wrap(std::move(clock));
    auto codec = request.Codec;
    if (!codec) {
        codec = std::make_shared<Networking::Protocol::JsonWireCodec>(
            Networking::Protocol::WireProtocol::TransportHardMaxUtf8Bytes,
            Networking::Protocol::JsonWireCodec::DefaultMaxJsonDepth);
    }
    // Limits passed by the caller win over those of the profile. With neither, the value stays
    // empty and goes to the adapter that way.
    auto limits = request.TransportLimits;
    if (!limits && request.Profile != nullptr) {
        limits = request.Profile->TransportLimits();
    }

    // Stays outside the try block because there is no transport to dispose if this call throws.
    auto transport =
        OnlineRuntimeFactory::CreateTransport(*request.PlatformOptions, std::move(request.Facade), clock, limits);
    try {
        auto composition =
            request.Host
                ? RuntimeCompositionFactory::CreateHost(request.LaunchOptions, transport, *request.ConfigureAuthority,
                                                        *request.ConfigureReplica, clock, codec, std::nullopt,
                                                        *request.AdditionalModules)
                : RuntimeCompositionFactory::CreateGuest(request.LaunchOptions, transport, *request.ConfigureReplica,
                                                         clock, codec, *request.AdditionalModules);
        // Copied because the request merely points to the caller's profile, while the handle lives
        // on after this call.
        std::optional<OnlineRuntimeFactory::Profile> profile;
        if (request.Profile != nullptr) {
            profile = *request.Profile;
        }
        return std::make_unique<OnlineRuntimeHandle>(std::make_shared<RuntimeComposition>(std::move(composition)),
                                                     transport, clock, codec, std::move(request.Encoder),
                                                     std::move(profile));
    } catch (...) {
        // Covers failures of both the composition and the handle. Releasing the pointer alone
        // would leave the shutdown to whoever else shares the transport. The bare throw keeps the
        // original error type.
        transport->Dispose();
        throw;
    }
}

// Checks for null before anything else, so this error is reported ahead of missing launch options.
// The result is a reference, so the platform options must stay alive until the lobby is built.
const ZadEziRuntimeOptions& Unwrap(const Networking::Platform::OnlineRuntimeOptions* platformOptions) {
    if (platformOptions == nullptr) {
        throw ArgumentNullError("platformOptions");
    }
    return platformOptions->ToLegacy();
}

}  // namespace

std::unique_ptr<OnlineRuntimeHandle> OnlineRuntimeFactory::CreateHostLobby(
    const Networking::Platform::OnlineRuntimeOptions* platformOptions, LaunchPointer launchOptions,
    FacadePointer roomFacade, const RuntimeCompositionFactory::ConfigureAuthority& configureAuthority,
    const RuntimeCompositionFactory::ConfigureReplica& configureReplica, Limits transportLimits,
    const RuntimeCompositionFactory::ModuleList& additionalModules, const Profile* profile,
    OnlineRuntimeHandle::ClockPointer clock, OnlineRuntimeHandle::CodecPointer codec,
    OnlineRuntimeHandle::PlayerPropertiesEncoder encodePlayerProperties) {
    // The unwrapped type selects the other overload, so this call does not recurse.
    return CreateHostLobby(Unwrap(platformOptions), std::move(launchOptions), std::move(roomFacade), configureAuthority,
                           configureReplica, std::move(transportLimits), additionalModules, profile, std::move(clock),
                           std::move(codec), std::move(encodePlayerProperties));
}

std::unique_ptr<OnlineRuntimeHandle> OnlineRuntimeFactory::CreateHostLobby(
    const ZadEziRuntimeOptions& platformOptions, LaunchPointer launchOptions, FacadePointer roomFacade,
    const RuntimeCompositionFactory::ConfigureAuthority& configureAuthority,
    const RuntimeCompositionFactory::ConfigureReplica& configureReplica, Limits transportLimits,
    const RuntimeCompositionFactory::ModuleList& additionalModules, const Profile* profile,
    OnlineRuntimeHandle::ClockPointer clock, OnlineRuntimeHandle::CodecPointer codec,
    OnlineRuntimeHandle::PlayerPropertiesEncoder encodePlayerProperties) {
    // The addresses taken here remain valid because Create finishes before this function returns.
    return Create(Request{true, &platformOptions, std::move(launchOptions), std::move(roomFacade), &configureAuthority,
                          &configureReplica, std::move(transportLimits), &additionalModules, profile, std::move(clock),
                          std::move(codec), std::move(encodePlayerProperties)});
}

std::unique_ptr<OnlineRuntimeHandle> OnlineRuntimeFactory::CreateGuestLobby(
    const Networking::Platform::OnlineRuntimeOptions* platformOptions, LaunchPointer launchOptions,
    FacadePointer roomFacade, const RuntimeCompositionFactory::ConfigureReplica& configureReplica,
    Limits transportLimits, const RuntimeCompositionFactory::ModuleList& additionalModules, const Profile* profile,
    OnlineRuntimeHandle::ClockPointer clock, OnlineRuntimeHandle::CodecPointer codec,
    OnlineRuntimeHandle::PlayerPropertiesEncoder encodePlayerProperties) {
    return CreateGuestLobby(Unwrap(platformOptions), std::move(launchOptions), std::move(roomFacade), configureReplica,
                            std::move(transportLimits), additionalModules, profile, std::move(clock), std::move(codec),
                            std::move(encodePlayerProperties));
}

std::unique_ptr<OnlineRuntimeHandle> OnlineRuntimeFactory::CreateGuestLobby(
    const ZadEziRuntimeOptions& platformOptions, LaunchPointer launchOptions, FacadePointer roomFacade,
    const RuntimeCompositionFactory::ConfigureReplica& configureReplica, Limits transportLimits,
    const RuntimeCompositionFactory::ModuleList& additionalModules, const Profile* profile,
    OnlineRuntimeHandle::ClockPointer clock, OnlineRuntimeHandle::CodecPointer codec,
    OnlineRuntimeHandle::PlayerPropertiesEncoder encodePlayerProperties) {
    // A guest has no authority to configure, and the guest branch of Create never reads this
    // field. The empty callback keeps the pointer non-null, and static storage keeps its address
    // valid.
    static const RuntimeCompositionFactory::ConfigureAuthority noAuthority;
    return Create(Request{false, &platformOptions, std::move(launchOptions), std::move(roomFacade), &noAuthority,
                          &configureReplica, std::move(transportLimits), &additionalModules, profile, std::move(clock),
                          std::move(codec), std::move(encodePlayerProperties)});
}

// Sets two values and leaves the rest of the options alone. The profile's transport limits are
// handled in Create, because explicit limits take precedence there.
void OnlineRuntimeFactory::ApplyProfile(RuntimeLaunchOptions& options, const Profile* profile) {
    if (profile == nullptr) {
        return;
    }
    options.EphemeralSendRateHz = profile->EphemeralSendRateHz();
    options.CommitBatchIntervalSeconds = profile->CommitBatchIntervalSeconds();
}

OnlineRuntimeHandle::TransportPointer OnlineRuntimeFactory::CreateTransport(
    const ZadEziRuntimeOptions& options, FacadePointer facade, std::shared_ptr<const IMonotonicClock> clock,
    Limits limits) {
    // Checked before the adapter is built, so the error names this function's own parameter.
    if (!facade) {
        throw ArgumentNullError("facade");
    }
    // A failed constructor destroys the facade it was handed, which disposes it.
    return std::make_shared<RoomWireTransportAdapter>(
        &options, std::move(clock), std::move(facade), std::move(limits), RoomWireTransportAdapter::DefaultModuleId,
        std::vector<std::string>{}, MaximumInFlightSends, MaximumDrainSignalsPerTick, SendCompletionTimeoutSeconds);
}

}  // namespace Quorvane::Pellowick::Runtime::Online
