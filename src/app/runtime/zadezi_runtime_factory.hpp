#pragma once

// Builds every room runtime the application enters: the single-player store
// over the local-session facade, and host and guest runtimes over a room
// facade. It chooses the facade and the player-property encoder and leaves the
// rest to the online runtime factory (clock, codec, transport, topology,
// session ids); the result is wrapped in a ZadEziRuntimeHandle.
//
// Without a facade of the caller's, the facade comes from the platform service
// (whose platform facade is bound to its compliance session); with neither the
// build is refused, so no lobby ever runs over a facade that cannot log in.

#include <memory>

#include "app/runtime/zadezi_runtime_handle.hpp"
#include "online/rooms/platform/prepared_account.hpp"
#include "online/runtime/online_runtime_factory.hpp"

namespace Quorvane::Pellowick::App::Runtime {

class ZadEziRuntimeFactory final {
public:
    using OnlineFactory = Pellowick::Runtime::Online::OnlineRuntimeFactory;
    using HandlePointer = std::unique_ptr<ZadEziRuntimeHandle>;
    using FacadePointer = OnlineFactory::FacadePointer;
    using LaunchPointer = OnlineFactory::LaunchPointer;
    using Limits = OnlineFactory::Limits;
    using Profile = OnlineFactory::Profile;
    using ConfigureAuthority = Pellowick::Runtime::RuntimeCompositionFactory::ConfigureAuthority;
    using ConfigureReplica = Pellowick::Runtime::RuntimeCompositionFactory::ConfigureReplica;
    using ModuleList = Pellowick::Runtime::RuntimeCompositionFactory::ModuleList;
    using ClockPointer = Pellowick::Runtime::Online::OnlineRuntimeHandle::ClockPointer;

    static constexpr const char* FacadeRequiredMessage =
        "A room facade, or the platform service that provides one, is required.";

    ZadEziRuntimeFactory() = delete;

    // The single-player store: one seat, the profile's transport limits, a local-session facade for `identity`,
    // IsSinglePlayer set. ArgumentNullError "profile" / "launchOptions" / "identity"; InvalidOperationError
    // "Account preparation is required." for an identity without an account and player id. `clock` is for
    // tests and launchers that step their own clock (none: the factory's default).
    static HandlePointer CreateLocalSession(const Networking::Platform::PreparedApplicationAccount* identity,
                                            const Networking::Platform::OnlineRuntimeOptions* platformOptions,
                                            LaunchPointer launchOptions, const ConfigureAuthority& configureAuthority,
                                            const ConfigureReplica& configureReplica,
                                            const ModuleList& additionalModules, const Profile* profile,
                                            ClockPointer clock = nullptr);

    // A host runtime over `platformFacade`, else over `platform`'s facade, else InvalidOperationError
    // FacadeRequiredMessage. ArgumentNullError "platformOptions"; the online factory's errors propagate.
    static HandlePointer CreateHostLobby(const Networking::Platform::OnlineRuntimeOptions* platformOptions,
                                         LaunchPointer launchOptions, const ConfigureAuthority& configureAuthority,
                                         const ConfigureReplica& configureReplica, Limits transportLimits,
                                         const ModuleList& additionalModules, FacadePointer platformFacade,
                                         Networking::Platform::IOnlinePlatformService* platform,
                                         const Profile* profile, ClockPointer clock = nullptr);
    static HandlePointer CreateHostLobby(const Networking::ZadEzi::ZadEziRuntimeOptions& platformOptions,
                                         LaunchPointer launchOptions, const ConfigureAuthority& configureAuthority,
                                         const ConfigureReplica& configureReplica, Limits transportLimits,
                                         const ModuleList& additionalModules, FacadePointer platformFacade,
                                         Networking::Platform::IOnlinePlatformService* platform,
                                         const Profile* profile, ClockPointer clock = nullptr);

    // A guest runtime (no authority); the room supplies the identities when the session is activated.
    static HandlePointer CreateGuestLobby(const Networking::Platform::OnlineRuntimeOptions* platformOptions,
                                          LaunchPointer launchOptions, const ConfigureReplica& configureReplica,
                                          Limits transportLimits, const ModuleList& additionalModules,
                                          FacadePointer platformFacade,
                                          Networking::Platform::IOnlinePlatformService* platform,
                                          const Profile* profile, ClockPointer clock = nullptr);
    static HandlePointer CreateGuestLobby(const Networking::ZadEzi::ZadEziRuntimeOptions& platformOptions,
                                          LaunchPointer launchOptions, const ConfigureReplica& configureReplica,
                                          Limits transportLimits, const ModuleList& additionalModules,
                                          FacadePointer platformFacade,
                                          Networking::Platform::IOnlinePlatformService* platform,
                                          const Profile* profile, ClockPointer clock = nullptr);

    // The local player's room properties from the signed-in account (three empty members without one).
    static Pellowick::Runtime::Online::OnlineRuntimeHandle::PlayerPropertiesEncoder PlayerPropertiesEncoder();
};

}  // namespace Quorvane::Pellowick::App::Runtime
