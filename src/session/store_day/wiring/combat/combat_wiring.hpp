#pragma once

// Broom combat in the running store. On the host the combat authority (command 280, snapshot 480) rules on each
// swing over the nested CombatWorld (the host id, who holds the broom, where a character stands, where a knocked
// down character may stand up, the customers' and pedestrians' interruption and resumption, a struck passer-by's
// begging reaction joined to its interruption), ticked on every simulation step; the street traffic's road hits
// (cars, the curbside car, the delivery trucks) are planned by it (the services' PlanVehicleHit). TryPosition is also
// the session's answer to where a player, customer or pedestrian stands on the host, combat or not. The other
// features ask through the store's services, which the wiring fills: the authority (Fights) from ConfigureAuthority
// to Dispose; the positions, the broom, the local knock-down, the swing cooldown and the leaving of the work modes
// while it lives. It asks the begging stall and the street the same way.
//
// Every device registers the combat replica; with the scene's last PlayerFeatureRoot the local player's knock-down
// is presented on that root's presentation tick: the player leaves a claw machine (LeaveClaw) and a begging seat
// first, leaves cashier mode, construction mode and transient panels, has input blocked and the character
// controller off while down, and the held entity hidden; standing up gives every renderer of it its earlier
// forced-off flag back. With the scene's combat settings its own body falls like any other and the first-person
// view follows the head's eye while it lies (KnockdownHeadCamera), easing back to the standing view as it gets
// up. Attack sends the local player's swing as command 280. Every other character with a swing
// target (customers, passers-by, remote players) is shown knocked down by the scene's CombatKnockdownPresenter
// (fall, lying, getting up at the host's standing place) with its hit voice and effect, and every new hit sounds
// the world's "combat.impact"; a knocked-down remote player's presenter is under external pose control and a
// customer's speech bubble follows its head; the swing collider is off while its figure lies. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/renderer.hpp"
#include "features/events/client/combat_replica.hpp"
#include "features/events/scene/combat_knockdown_presenter.hpp"
#include "features/events/scene/knockdown_head_camera.hpp"
#include "features/events/server/combat_authority.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Networking::Multiplayer {
class MultiplayerSessionRouter;
}

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class CombatWiring final : public IStoreDayFeatureWiring {
public:
    using Position = std::vector<float>;
    using KnockdownState = Features::Combat::Shared::KnockdownState;

    // The navigation search around a knocked-down character's standing point: rings of 0.4 m, 2.4 radians a try.
    static constexpr int StandingTries = 17;
    static constexpr float StandingRing = 0.4f;
    static constexpr float StandingTurn = 2.4f;
    static constexpr float StandingSampleMeters = 2.0f;

    explicit CombatWiring(StoreDayContext& session);
    ~CombatWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Combat; }
    // Host: the authority, its tick on every simulation step and the traffic's vehicle hits.
    void ConfigureAuthority() override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    // The scene's last PlayerFeatureRoot, PlayerCarrySlot and InGameUiRoot; without a player root nothing is
    // presented.
    void BindScene(StoreDaySceneContext& scene) override;
    void UnbindScene() override;
    void Dispose() override;

    // The local player leaves construction mode (set by the store's device once construction mode is bound);
    // unset: none.
    std::function<void()> ExitConstructionMode;

    // Host: where a player (latest admitted pose of a Ready peer), a customer (the host's presentation) or a
    // pedestrian (the street state) stands; none when unknown. Never raises.
    std::optional<Position> TryPosition(bool customer, std::string_view id) const;
    // The same point held in place, without allocating (the road asks it for every character each step).
    using Point = std::array<float, 3>;
    std::optional<Point> TryPoint(bool customer, std::string_view id) const;
    static Position CombatArray(float x, float y, float z) { return {x, y, z}; }
    // Host: the authority's world.
    Features::Combat::Server::ICombatAuthorityWorld& World() const noexcept;

    // Local player: a swing at a character may be sent now; the swing itself (false when it was not sent).
    bool CanAttack(bool customer, std::string_view id) const;
    bool Attack(bool customer, std::string_view id);
    // Leaves cashier mode, construction mode and transient panels.
    void ExitCombatWorkModes();
    // One presentation frame: the swing cooldown, the begging seats of knocked-down players, the local knock-down.
    void TickCombat(double deltaSeconds);
    // The replica has the local player down or recovering.
    bool IsLocalKnockedDown() const;
    bool PresentingLocalKnockdown() const noexcept { return _localDown; }
    // The characters offering a swing: "c:" + id for customers and pedestrians, "p:" + id for remote players.
    bool HasAttackTarget(std::string_view key) const { return _actors.find(key) != _actors.end(); }
    float AttackCooldown() const noexcept { return _attackCooldown; }
    // The knock-down shown on another character ("c:" + id, "p:" + id), or null while none was shown.
    const Features::Combat::UI::CharacterKnockdown* KnockdownOf(std::string_view key) const {
        return _presenter ? _presenter->Knockdown(key) : nullptr;
    }

    Features::Combat::Server::CombatAuthority* Authority() const noexcept { return _authority.get(); }
    const std::shared_ptr<Features::Combat::Client::CombatReplica>& Replica() const noexcept { return _replica; }

private:
    class CombatWorld;

    // A player's point from the router's latest pose sample, decoded once per sample (TryPoint).
    std::optional<Point> PlayerPoint(const Networking::Multiplayer::MultiplayerSessionRouter& router,
                                     std::string_view id) const;

    std::optional<KnockdownState> LocalState() const;
    void BindPresenter(StoreDaySceneContext& context);
    void PresentKnockdowns(float deltaSeconds);
    void KnockdownShown(const std::string& key, bool down);
    bool PrepareRecoveryPose(const std::string& key);
    void BeginLocalKnockdown();
    void EndLocalKnockdown(const std::optional<KnockdownState>& state);
    void HideCombatCarry();
    // The local body in the presenter (once its avatar has a body) and the view on its head while it lies.
    void RegisterLocalBody();
    void TickHeadCamera(float deltaSeconds);
    void RestoreCombatCarry();
    void UnbindCombat();
    // Every customer, pedestrian and remote player gets a "BroomInteraction" child with the swing target.
    void RefreshActors();
    void RegisterTarget(const std::string& key, Engine::SceneObject& root, bool customer, bool street,
                        const std::string& id);
    void RemoveActor(const std::string& key);

    struct Actor {
        Engine::ObjectRef<Engine::SceneObject> Target;  // the "BroomInteraction" child
        bool Street = false;
        bool Player = false;
        Engine::ObjectRef<Engine::SceneObject> Carry;  // a remote player's carry socket, off while down
        bool CarryActive = true;
    };
    // The scene UI root's audio, looked up when a voice plays (the root is given its audio after the binding).
    class UiAudio final : public Audio::IAudioPlayback {
    public:
        std::function<Audio::IAudioPlayback*()> Target;
        bool PlayLocal(const Audio::AudioPlaybackRequest& request) override {
            auto* audio = Target ? Target() : nullptr;
            return audio != nullptr && audio->PlayLocal(request);
        }
        bool PlaySfx2D(const std::shared_ptr<Engine::AudioClip>& clip, float volume) override {
            auto* audio = Target ? Target() : nullptr;
            return audio != nullptr && audio->PlaySfx2D(clip, volume);
        }
    };

    StoreDayContext& _session;
    std::shared_ptr<CombatWorld> _world;
    std::shared_ptr<Features::Combat::Client::CombatReplica> _replica;
    // Kept until the wiring is destroyed: the server's registrations refer to it.
    std::unique_ptr<Features::Combat::Server::CombatAuthority> _authority;
    Foundation::Subscription _tick;

    Engine::SceneObject* _sceneRoot = nullptr;
    Engine::ObjectRef<Features::Player::Client::PlayerFeatureRoot> _player;
    Engine::ObjectRef<Features::Interaction::PlayerCarrySlot> _carry;
    Foundation::Subscription _present;
    std::optional<Engine::Scene> _scene;
    float _attackCooldown = 0.0f;
    std::map<std::string, Actor, std::less<>> _actors;
    static constexpr std::uint32_t NotSeen = 0xFFFFFFFFu;
    std::uint32_t _customerRevision = NotSeen;
    std::uint32_t _streetRevision = NotSeen;
    Foundation::Subscription _remoteAdded;
    Foundation::Subscription _remoteRemoving;
    // The other characters' knock-downs, with the scene's combat settings; none without them.
    UiAudio _audio;
    std::unique_ptr<Features::Combat::Scene::CombatKnockdownPresenter> _presenter;
    // The scene's combat settings the presenter was made with (each new actor's voice is read from them).
    Engine::ObjectRef<Features::Combat::Scene::CombatSceneSettings> _settings;

    // The local knock-down as presented.
    bool _localDown = false;
    bool _controllerEnabled = true;
    bool _holdSocketActive = true;
    Features::Combat::Scene::KnockdownHeadCamera _headCamera;
    Engine::ObjectRef<Features::Interaction::CarryableEntity> _hiddenCarry;
    std::vector<std::pair<Engine::ObjectRef<Engine::Renderer>, bool>> _carryVisibility;

    // Each player's last pose sample as PlayerPoint read it (its schema, sequence and payload) and the point it
    // gave: the road asks for every player each step, and a sample is decoded only when it is new.
    struct ReadPose {
        std::string PlayerId;
        std::uint16_t Schema = 0;
        std::uint64_t Sequence = 0;
        std::string Payload;
        std::optional<Point> At;
    };
    static constexpr std::size_t MaxReadPoses = 16;
    mutable std::vector<ReadPose> _readPoses;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
