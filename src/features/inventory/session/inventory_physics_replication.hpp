#pragma once

// The device side of owner-simulated box physics, as the scene binding runs it
// every presentation tick. Bodies the local player simulates are sampled at
// most once per 0.05 s into physics batches (ephemeral state 1100, schema 2,
// at most 2 frames, round-robin over 2-body groups when 3 or more are
// eligible) that the router sends to the host (a body the host keeps, once its
// resting frame has gone out, is not sampled again while the echo is awaited,
// and after the echo only every 2 s); the host's canonical batches
// are kept per body until the reliable inventory state agrees with their owner
// and epoch, then drive the other devices' bodies. A body that came to rest is
// handed back in two steps: its sleeping frame must come back from the host,
// then settle command 213 is sent (again with a new request id after a
// rejection) until the reliable ownership changes. After MaximumSettleRejections
// rejections the settle is dropped: the body is simulated again from where it
// rests and sampling takes it up at once.
//
// Bodies are reached through IInventoryPhysicsBodies, which the scene binding
// implements over its NetworkPhysicsBody components. Malformed or foreign
// batches and command payloads are ignored. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/entry/client_entry_records.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/text.hpp"
#include "features/inventory/client/inventory_client_runtime.hpp"
#include "features/inventory/client/inventory_replica.hpp"
#include "core/multiplayer/physics/network_physics_wire.hpp"
#include "core/protocol/command_messages.hpp"
#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

using Multiplayer::Physics::NetworkPhysicsBodyRole;
using Multiplayer::Physics::NetworkPhysicsFrameDto;
using Multiplayer::Physics::NetworkPhysicsPositionDto;
using Multiplayer::Physics::NetworkPhysicsRotationDto;
using Multiplayer::Physics::NetworkPhysicsStateDto;

// The physics bodies a scene binding holds, by entity id.
class IInventoryPhysicsBodies {
public:
    virtual ~IInventoryPhysicsBodies() = default;

    // Every bound body's id, ordinal order (read in place: valid until bodies are bound or released).
    virtual const std::vector<std::string>& SortedIds() const = 0;
    virtual bool IsBound(std::string_view entityId) const = 0;
    // Uninitialized for an unbound id.
    virtual NetworkPhysicsBodyRole Role(std::string_view entityId) const = 0;
    virtual std::uint32_t AuthorityEpoch(std::string_view entityId) const = 0;
    // Locally simulated and at rest.
    virtual bool IsSleeping(std::string_view entityId) = 0;
    virtual bool TryGetPose(std::string_view entityId, NetworkPhysicsPositionDto& position,
                            NetworkPhysicsRotationDto& rotation) = 0;
    // NetworkPhysicsBody::TryCaptureLocalFrame, PushObserverFrame and EnterAwaitingReliableSettle.
    virtual bool TryCaptureLocalFrame(std::string_view entityId, std::uint64_t sequence,
                                      std::optional<NetworkPhysicsFrameDto>& frame) = 0;
    virtual bool PushObserverFrame(std::string_view entityId, const NetworkPhysicsFrameDto& frame) = 0;
    virtual void EnterAwaitingReliableSettle(std::string_view entityId, const NetworkPhysicsFrameDto& frame) = 0;
    // Gives a body frozen for a settle back to the local simulation where it rests, under `reliable`'s owner and
    // epoch.
    virtual void ResumeLocalSimulation(std::string_view entityId, const NetworkPhysicsStateDto& reliable) = 0;
};

// The batch sequence numbers of one runtime's bindings: each batch takes the next; 0 is never used.
class PhysicsSequenceCounter final {
public:
    explicit PhysicsSequenceCounter(std::uint64_t last = 0) noexcept : _last(last) {}
    std::uint64_t Next() noexcept {
        _last = _last == UINT64_MAX ? 1 : _last + 1;
        return _last;
    }

private:
    std::uint64_t _last;
};

class InventoryPhysicsReplication final {
public:
    static constexpr float PhysicsSampleIntervalSeconds = 0.05f;
    static constexpr float PhysicsGroupEchoTimeoutSeconds = 0.35f;
    static constexpr float SettleEchoTimeoutSeconds = 1.0f;
    static constexpr float SettleCommandRetrySeconds = 0.25f;
    static constexpr double SleepingBoxRefreshSeconds = 2.0;
    static constexpr std::size_t GroupSize = 2;
    static constexpr std::int32_t MaximumSettleRejections = 3;

    struct PhysicsSamplingGroup {
        std::vector<std::string> BoxEntityIds;
        std::int32_t NextOffset = 0;
        std::uint64_t FirstSequence = 0;
        float AgeSeconds = 0.0f;
    };
    struct CanonicalPhysicsFrame {
        std::string OwnerPlayerId;
        NetworkPhysicsFrameDto Frame;

        friend bool operator==(const CanonicalPhysicsFrame&, const CanonicalPhysicsFrame&) = default;
    };
    struct SleepingBoxSample {
        std::uint32_t Epoch = 0;
        NetworkPhysicsPositionDto Position;
        NetworkPhysicsRotationDto Rotation;
        double NextSampleSeconds = 0.0;
    };
    enum class SettlePhase : std::uint8_t { AwaitingCanonicalEcho = 1, AwaitingReliableCommit = 2 };
    struct PendingSettle {
        std::string BoxEntityId;
        std::uint32_t OwnershipEpoch = 0;
        std::uint64_t PhysicsSequence = 0;
        SettlePhase Phase = SettlePhase::AwaitingCanonicalEcho;
        std::string RequestId;
        float AgeSeconds = 0.0f;
        float RetrySeconds = 0.0f;
        bool CommandSubmitted = false;
        std::int32_t Rejections = 0;
    };

    // Subscribes to the router's authority ephemeral states and the client's command completions. Raises
    // ArgumentNullError naming "router", "client", "bodies" or "sequences". `bodies` must outlive the object.
    InventoryPhysicsReplication(std::shared_ptr<Networking::Multiplayer::MultiplayerSessionRouter> router,
                                Features::Inventory::Client::InventoryClientRuntime* client,
                                IInventoryPhysicsBodies* bodies, std::shared_ptr<PhysicsSequenceCounter> sequences,
                                std::vector<NetworkPhysicsStateDto> standaloneStates = {});
    InventoryPhysicsReplication(const InventoryPhysicsReplication&) = delete;
    InventoryPhysicsReplication& operator=(const InventoryPhysicsReplication&) = delete;
    ~InventoryPhysicsReplication() { Dispose(); }

    // The tick's steps in order: AdvanceSamplingGroup, AdvancePendingSettle, ApplyCanonicalPhysicsFrames,
    // SampleLocalPhysics.
    void Tick(float unscaledDeltaSeconds);
    void AdvanceSamplingGroup(float unscaledDeltaSeconds);
    void AdvancePendingSettle(float unscaledDeltaSeconds);
    void ApplyCanonicalPhysicsFrames();
    void SampleLocalPhysics(float unscaledDeltaSeconds);

    void HandleAuthorityEphemeral(const Networking::Protocol::EphemeralMessage& message);
    void HandleReliableCommandCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& notice);
    // Before a box's or carryable's changed ownership is applied.
    void ClearSettleIfReliableOwnershipChanged(std::string_view entityId, std::string_view ownerPlayerId,
                                               std::uint32_t epoch, std::string_view heldByPlayerId);
    // A snapshot or a box removal: forgets the pending settle, the sampling group and the canonical frames.
    void Reset();
    // Reset and unsubscribe; later calls do nothing.
    void Dispose();
    bool IsDisposed() const noexcept { return _disposed; }

    const std::optional<PendingSettle>& CurrentSettle() const noexcept { return _pendingSettle; }
    const std::optional<PhysicsSamplingGroup>& SamplingGroup() const noexcept { return _samplingGroup; }
    std::int32_t RoundRobinOffset() const noexcept { return _physicsRoundRobinOffset; }
    const std::vector<std::string>& EligibleIds() const noexcept { return _eligiblePhysicsBoxes; }
    bool TryGetCanonicalFrame(std::string_view entityId, CanonicalPhysicsFrame& frame) const;
    std::size_t CanonicalFrameCount() const noexcept { return _canonicalFrames.size(); }

private:
    template <class V>
    using IdMap = std::map<std::string, V, Foundation::Text::Utf16OrdinalLess>;

    const std::string& LocalPlayerId() const { return _client->LocalPlayerId(); }
    // The body's reliable physics state: the carryable's, else the standalone copy.
    std::optional<NetworkPhysicsStateDto> ReliableState(std::string_view entityId) const;
    bool IsPersistentWorldBody(std::string_view entityId) const;
    // The body sleeps where `sample` has it, at its epoch, and the presentation clock is before its time.
    bool RestsAsSampled(const std::string& entityId, const SleepingBoxSample& sample);
    // The router handed a batch of this device to the transport: the resting frames of ours it carried await
    // their echo.
    void HandleClientEphemeralSent(const Networking::Protocol::EphemeralMessage& message);
    void BuildEligibleList();
    std::vector<std::string> SelectSamplingGroup();
    void CompleteGroup();
    void ObserveGroupEcho(std::string_view ownerPlayerId, const NetworkPhysicsFrameDto& frame);
    void TryAcceptSettleEcho(const NetworkPhysicsFrameDto& frame);
    void SubmitSettle();
    // Forgets the settle in its commit phase and lets the body move again.
    void AbandonSettle();

    std::shared_ptr<Networking::Multiplayer::MultiplayerSessionRouter> _router;
    Features::Inventory::Client::InventoryClientRuntime* _client;
    IInventoryPhysicsBodies* _bodies;
    std::shared_ptr<PhysicsSequenceCounter> _sequences;
    IdMap<NetworkPhysicsStateDto> _standalone;

    float _physicsSampleAccumulator = 0.0f;
    double _physicsPresentationSeconds = 0.0;
    std::vector<std::string> _eligiblePhysicsBoxes;
    std::optional<PhysicsSamplingGroup> _samplingGroup;
    std::int32_t _physicsRoundRobinOffset = 0;
    IdMap<CanonicalPhysicsFrame> _canonicalFrames;
    IdMap<SleepingBoxSample> _sleepingBoxSamples;
    // The persistent world bodies at rest in the last batch handed to the router (its sequence beside them), and
    // those whose resting frame the transport took, until their echo or PhysicsGroupEchoTimeoutSeconds after it.
    std::uint64_t _submittedSequence = 0;
    std::vector<std::pair<std::string, SleepingBoxSample>> _submittedResting;
    IdMap<SleepingBoxSample> _awaitingEcho;
    std::optional<PendingSettle> _pendingSettle;
    bool _disposed = false;
    Foundation::Subscription _ephemeralSubscription;
    Foundation::Subscription _commandSubscription;
    Foundation::Subscription _sentSubscription;
};

}  // namespace Quorvane::Pellowick::Session::Inventory
