#pragma once

// What the engine bridge expects of the application shell it drives.

#include <cstdint>

#include "engine/core/scene.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/task.hpp"

namespace Quorvane::Pellowick::VisualEffects {
class VisualEffectPlayer;
}

namespace Quorvane::Pellowick::Runtime {

class IGameApplicationController {
public:
    virtual ~IGameApplicationController() = default;
    virtual void BindScene(Engine::Scene scene) = 0;
    virtual void UnbindScene(Engine::Scene scene) = 0;
    // Asked for after every scene binding; the application starts on the first
    // request and ignores the later ones.
    virtual Foundation::Threading::Task<void> StartAsync() = 0;
    virtual Foundation::Threading::Task<void> ShutdownAsync() = 0;
    // The frame time already multiplied by the engine's time scale.
    virtual void Tick(float scaledDeltaTime) = 0;
    // The scene's effect player, or null.
    virtual VisualEffects::VisualEffectPlayer* GetSceneEffects(Engine::Scene scene) = 0;
    virtual void Dispose() = 0;

protected:
    IGameApplicationController() = default;
    IGameApplicationController(const IGameApplicationController&) = default;
    IGameApplicationController& operator=(const IGameApplicationController&) = default;
};

// Platform input of the application itself (invitations), taken in once per
// frame before the runtime is ticked.
class IGameApplicationIngress {
public:
    virtual ~IGameApplicationIngress() = default;
    virtual void TransportIngress() = 0;

protected:
    IGameApplicationIngress() = default;
    IGameApplicationIngress(const IGameApplicationIngress&) = default;
    IGameApplicationIngress& operator=(const IGameApplicationIngress&) = default;
};

class IGameApplicationPause {
public:
    virtual ~IGameApplicationPause() = default;
    virtual void ApplicationPause(bool paused) = 0;

protected:
    IGameApplicationPause() = default;
    IGameApplicationPause(const IGameApplicationPause&) = default;
    IGameApplicationPause& operator=(const IGameApplicationPause&) = default;
};

// Settles the local player's personal progress before the player leaves the room.
class IGamePersonalDepartureParticipant {
public:
    virtual ~IGamePersonalDepartureParticipant() = default;
    virtual Foundation::Threading::Task<void> PreparePersonalDepartureAsync(
        Foundation::Threading::CancellationToken token) = 0;

protected:
    IGamePersonalDepartureParticipant() = default;
    IGamePersonalDepartureParticipant(const IGamePersonalDepartureParticipant&) = default;
    IGamePersonalDepartureParticipant& operator=(const IGamePersonalDepartureParticipant&) = default;
};

enum class PersonalDepartureSafety : std::int32_t {
    Settled = 0,
    Preserved = 1,
    Unsafe = 2,
};

class IGamePersonalDepartureRecovery {
public:
    virtual ~IGamePersonalDepartureRecovery() = default;
    virtual PersonalDepartureSafety PreservePersonalDeparture() = 0;
    // Withdraws a prepared departure when leaving is abandoned.
    virtual void CancelPersonalDeparture() = 0;

protected:
    IGamePersonalDepartureRecovery() = default;
    IGamePersonalDepartureRecovery(const IGamePersonalDepartureRecovery&) = default;
    IGamePersonalDepartureRecovery& operator=(const IGamePersonalDepartureRecovery&) = default;
};

}  // namespace Quorvane::Pellowick::Runtime
