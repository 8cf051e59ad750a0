/*
 * Builds host, guest and single-player runtimes by settling the facade and then handing the
 * remaining work to the online factory. The overloads taking an options pointer unwrap it and call
 * the overload taking a reference, and the single-player path is a host lobby with its own facade
 * and one seat. Launch options, facade and clock are passed on by move, so anything read from or
 * written to them has to happen before the hand-over. No state is kept between calls.
 */
#include "app/runtime/zadezi_runtime_factory.hpp"

#include <utility>

#include "app/runtime/zadezi_player_properties.hpp"
#include "core/foundation/errors.hpp"
#include "online/rooms/platform/local_session_facade.hpp"

namespace Quorvane::Pellowick::App::Runtime {
namespace {

using Networking::Platform::OnlineRuntimeOptions;
using Networking::ZadEzi::ZadEziRuntimeOptions;

// A null pointer is reported here under one parameter name for the local, host and guest paths
// alike.
const ZadEziRuntimeOptions& Unwrap(const OnlineRuntimeOptions* platformOptions) {
    if (platformOptions == nullptr) {
        throw Foundation::ArgumentNullError("platformOptions");
    }
    return platformOptions->ToLegacy();
}

// A facade from the caller wins, and the platform is then not asked to create one.
ZadEziRuntimeFactory::FacadePointer ChooseFacade(ZadEziRuntimeFactory::FacadePointer facade,
                                                 Networking::Platform::IOnlinePlatformService* platform) {
    if (facade == nullptr && platform != nullptr) {
        facade = platform->CreateRoomFacade();
    }
    // Covers both having no platform and a platform that returned no facade.
    if (facade == nullptr) {
        throw Foundation::InvalidOperationError(ZadEziRuntimeFactory::FacadeRequiredMessage);
    }
    return facade;
}

}  // namespace

Pellowick::Runtime::Online::OnlineRuntimeHandle::PlayerPropertiesEncoder ZadEziRuntimeFactory::PlayerPropertiesEncoder() {
    // The lambda captures nothing, so the encoder depends on no object that might be gone when it
    // is called.
    return [](const Networking::ZadEzi::ZadEziAccountInfo* account) { return ZadEziPlayerProperties::Encode(account); };
}

// Runs the host path with a local facade. Arguments are checked in the order profile, launch
// options, platform options, so with several missing the first of these is the one reported.
ZadEziRuntimeFactory::HandlePointer ZadEziRuntimeFactory::CreateLocalSession(
    const Networking::Platform::PreparedApplicationAccount* identity, const OnlineRuntimeOptions* platformOptions,
    LaunchPointer launchOptions, const ConfigureAuthority& configureAuthority, const ConfigureReplica& configureReplica,
    const ModuleList& additionalModules, const Profile* profile, ClockPointer clock) {
    // The profile is dereferenced below for its transport limits, and the launch options are
    // written to, so neither can be left for the online factory to check.
    if (profile == nullptr) {
        throw Foundation::ArgumentNullError("profile");
    }
    if (launchOptions == nullptr) {
        throw Foundation::ArgumentNullError("launchOptions");
    }
    const auto& options = Unwrap(platformOptions);
    // Replaces whatever seat count the caller set, and has to come before the launch options are
    // moved away.
    launchOptions->MaxPlayers = 1;
    // The identity goes nowhere else, so errors about it arise from this constructor, before a
    // runtime is built.
    auto facade = std::make_unique<Networking::Platform::LocalSessionFacade>(identity);
    // Passing the unwrapped reference selects the overload that does the building. The platform is
    // null because the facade is already present, so ChooseFacade simply returns it.
    auto handle = CreateHostLobby(options, std::move(launchOptions), configureAuthority, configureReplica,
                                  profile->TransportLimits(), additionalModules, std::move(facade), nullptr, profile,
                                  std::move(clock));
    // Set on the finished handle; up to this point the runtime is built like any other host lobby.
    handle->IsSinglePlayer = true;
    return handle;
}

ZadEziRuntimeFactory::HandlePointer ZadEziRuntimeFactory::CreateHostLobby(
    const OnlineRuntimeOptions* platformOptions, LaunchPointer launchOptions, const ConfigureAuthority& configureAuthority,
    const ConfigureReplica& configureReplica, Limits transportLimits, const ModuleList& additionalModules,
    FacadePointer platformFacade, Networking::Platform::IOnlinePlatformService* platform, const Profile* profile,
    ClockPointer clock) {
    // The options are unwrapped while the arguments are evaluated, so null options fail before a
    // platform is asked for a facade.
    return CreateHostLobby(Unwrap(platformOptions), std::move(launchOptions), configureAuthority, configureReplica,
                           std::move(transportLimits), additionalModules, std::move(platformFacade), platform, profile,
                           std::move(clock));
}

ZadEziRuntimeFactory::HandlePointer ZadEziRuntimeFactory::CreateHostLobby(
    const ZadEziRuntimeOptions& platformOptions, LaunchPointer launchOptions, const ConfigureAuthority& configureAuthority,
    const ConfigureReplica& configureReplica, Limits transportLimits, const ModuleList& additionalModules,
    FacadePointer platformFacade, Networking::Platform::IOnlinePlatformService* platform, const Profile* profile,
    ClockPointer clock) {
    // Done first so that a missing facade is refused before the online factory is called.
    auto facade = ChooseFacade(std::move(platformFacade), platform);
    // The handle takes ownership of the new runtime, and its constructor refuses a null one. The
    // encoder is supplied here so that host and guest players publish their properties in the same
    // format.
    return std::make_unique<ZadEziRuntimeHandle>(OnlineFactory::CreateHostLobby(
        platformOptions, std::move(launchOptions), std::move(facade), configureAuthority, configureReplica,
        std::move(transportLimits), additionalModules, profile, std::move(clock), nullptr, PlayerPropertiesEncoder()));
}

ZadEziRuntimeFactory::HandlePointer ZadEziRuntimeFactory::CreateGuestLobby(
    const OnlineRuntimeOptions* platformOptions, LaunchPointer launchOptions, const ConfigureReplica& configureReplica,
    Limits transportLimits, const ModuleList& additionalModules, FacadePointer platformFacade,
    Networking::Platform::IOnlinePlatformService* platform, const Profile* profile, ClockPointer clock) {
    // Differs from the host version in having no authority callback to pass on.
    return CreateGuestLobby(Unwrap(platformOptions), std::move(launchOptions), configureReplica,
                            std::move(transportLimits), additionalModules, std::move(platformFacade), platform, profile,
                            std::move(clock));
}

ZadEziRuntimeFactory::HandlePointer ZadEziRuntimeFactory::CreateGuestLobby(
    const ZadEziRuntimeOptions& platformOptions, LaunchPointer launchOptions, const ConfigureReplica& configureReplica,
    Limits transportLimits, const ModuleList& additionalModules, FacadePointer platformFacade,
    Networking::Platform::IOnlinePlatformService* platform, const Profile* profile, ClockPointer clock) {
    // Guests follow the same facade rule as hosts, including the error when neither a facade nor a
    // platform supplies one.
    auto facade = ChooseFacade(std::move(platformFacade), platform);
    return std::make_unique<ZadEziRuntimeHandle>(OnlineFactory::CreateGuestLobby(
        platformOptions, std::move(launchOptions), std::move(facade), configureReplica, std::move(transportLimits),
        additionalModules, profile, std::move(clock), nullptr, PlayerPropertiesEncoder()));
}

}  // namespace Quorvane::Pellowick::App::Runtime
