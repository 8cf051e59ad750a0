#pragma once

// Builds an online runtime: a host or guest composition whose external
// transport is a platform room, reached through the room wire transport
// adapter over a room facade, and the handle the application shell keeps for
// that room. A host learns its player ids only when the room exists; a guest
// also learns the session id and epoch from the room.

#include <memory>
#include <optional>

#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "online/rooms/contract/room_facade.hpp"
#include "online/rooms/platform/online_platform.hpp"
#include "online/runtime/online_runtime_handle.hpp"

namespace Quorvane::Pellowick::Runtime::Online {

class OnlineRuntimeFactory final {
public:
    using FacadePointer = std::unique_ptr<Networking::ZadEzi::IOnlineRoomFacade>;
    using LaunchPointer = std::shared_ptr<RuntimeLaunchOptions>;
    using Limits = std::optional<Networking::Transport::TransportLimits>;
    using Profile = Networking::Platform::OnlineRuntimeProfile;

    static constexpr std::int32_t MaximumInFlightSends = 8;
    static constexpr double SendCompletionTimeoutSeconds = 15.0;
    static constexpr std::int32_t MaximumDrainSignalsPerTick = 256;

    OnlineRuntimeFactory() = delete;

    // ArgumentNullError "platformOptions" / "launchOptions" / "facade"; the transport's and the
    // composition's construction errors (the facade or the transport is disposed first).
    static std::unique_ptr<OnlineRuntimeHandle> CreateHostLobby(
        const Networking::Platform::OnlineRuntimeOptions* platformOptions, LaunchPointer launchOptions,
        FacadePointer roomFacade, const RuntimeCompositionFactory::ConfigureAuthority& configureAuthority = {},
        const RuntimeCompositionFactory::ConfigureReplica& configureReplica = {}, Limits transportLimits = {},
        const RuntimeCompositionFactory::ModuleList& additionalModules = {}, const Profile* profile = nullptr,
        OnlineRuntimeHandle::ClockPointer clock = nullptr, OnlineRuntimeHandle::CodecPointer codec = nullptr,
        OnlineRuntimeHandle::PlayerPropertiesEncoder encodePlayerProperties = {});
    static std::unique_ptr<OnlineRuntimeHandle> CreateHostLobby(
        const Networking::ZadEzi::ZadEziRuntimeOptions& platformOptions, LaunchPointer launchOptions,
        FacadePointer roomFacade, const RuntimeCompositionFactory::ConfigureAuthority& configureAuthority = {},
        const RuntimeCompositionFactory::ConfigureReplica& configureReplica = {}, Limits transportLimits = {},
        const RuntimeCompositionFactory::ModuleList& additionalModules = {}, const Profile* profile = nullptr,
        OnlineRuntimeHandle::ClockPointer clock = nullptr, OnlineRuntimeHandle::CodecPointer codec = nullptr,
        OnlineRuntimeHandle::PlayerPropertiesEncoder encodePlayerProperties = {});

    static std::unique_ptr<OnlineRuntimeHandle> CreateGuestLobby(
        const Networking::Platform::OnlineRuntimeOptions* platformOptions, LaunchPointer launchOptions,
        FacadePointer roomFacade, const RuntimeCompositionFactory::ConfigureReplica& configureReplica = {},
        Limits transportLimits = {}, const RuntimeCompositionFactory::ModuleList& additionalModules = {},
        const Profile* profile = nullptr, OnlineRuntimeHandle::ClockPointer clock = nullptr,
        OnlineRuntimeHandle::CodecPointer codec = nullptr,
        OnlineRuntimeHandle::PlayerPropertiesEncoder encodePlayerProperties = {});
    static std::unique_ptr<OnlineRuntimeHandle> CreateGuestLobby(
        const Networking::ZadEzi::ZadEziRuntimeOptions& platformOptions, LaunchPointer launchOptions,
        FacadePointer roomFacade, const RuntimeCompositionFactory::ConfigureReplica& configureReplica = {},
        Limits transportLimits = {}, const RuntimeCompositionFactory::ModuleList& additionalModules = {},
        const Profile* profile = nullptr, OnlineRuntimeHandle::ClockPointer clock = nullptr,
        OnlineRuntimeHandle::CodecPointer codec = nullptr,
        OnlineRuntimeHandle::PlayerPropertiesEncoder encodePlayerProperties = {});

    // Copies the profile's ephemeral rate and commit batch interval into the options; nothing without one.
    static void ApplyProfile(RuntimeLaunchOptions& options, const Profile* profile);

    // The room transport "network.transport.zadezi": no dependencies, 8 sends in flight, a 15 s send
    // completion time-out, 256 drain signals a tick. ArgumentNullError "facade".
    static OnlineRuntimeHandle::TransportPointer CreateTransport(
        const Networking::ZadEzi::ZadEziRuntimeOptions& options, FacadePointer facade,
        std::shared_ptr<const Foundation::Scheduling::IMonotonicClock> clock, Limits limits = {});
};

}  // namespace Quorvane::Pellowick::Runtime::Online
