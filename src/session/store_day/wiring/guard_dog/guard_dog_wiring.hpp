#pragma once

// The guard dogs in the running store: every security employee comes with a dog. On the host the dog authority over
// GuardDogWorld (the guards of the employee roster, the scene's home and roam points, players, thieves and companions,
// walking on the customers' navigation, the bite as combat's knock-down), which holds a pursued thief in the store and
// is ticked on every simulation step. Every device registers the dog replica; with the scene's last StoreDogScene one
// view per spawned dog of a working guard, presented on the player root's tick (headless: the engine's presentation
// frame), petting through command 690 one request at a time (at most 5 s), a rejection shown as a warning tip, and a
// dog that starts to bark heard where it stands. The host device offers "{}" every 0.2 s on 1090, which the authority
// answers with the dogs' poses; a device takes a pose sample above the floor of the same authority and epoch, so a
// restarted host (counting from 1 again) is heard. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/entry/client_entry_records.hpp"
#include "core/client/replication/authority_receive_floor.hpp"
#include "core/foundation/event.hpp"
#include "core/protocol/command_messages.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/tween.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "features/staff/guard_dog/client/dog_replica.hpp"
#include "features/staff/guard_dog/server/dog_authority.hpp"
#include "features/staff/guard_dog/view/store_dog_scene.hpp"
#include "features/staff/guard_dog/view/store_dog_view.hpp"
#include "features/staff/scene/employee_actor_view.hpp"
#include "features/staff/shared/employee_records.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"
#include "session/store_day/spine/presentation_frames.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;
class GuardDogWorld;

class GuardDogWiring final : public IStoreDayFeatureWiring {
public:
    using Authority = Features::StoreDog::Server::StoreDogAuthority;
    using Replica = Features::StoreDog::Client::StoreDogReplica;
    using DogState = Features::StoreDog::Shared::DogState;

    static constexpr double PulseSeconds = 0.2;
    static constexpr double PetWaitSeconds = 5.0;
    static constexpr std::string_view SceneMissing = "Store dog scene assets are not configured.";
    // A shown dog that starts barking is heard where it stands, half a metre up (the local player within earshot).
    static constexpr std::string_view BarkSound = "dog.bark";
    static constexpr float BarkVolume = 0.6f;

    explicit GuardDogWiring(StoreDayContext& session);
    ~GuardDogWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Dog; }
    // Host: the authority over the world, the thief hold and the tick. The authority's own errors for bad rules.
    void ConfigureAuthority() override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    // InvalidOperationError SceneMissing for a StoreDogScene without template or home; a scene without any
    // StoreDogScene (headless) shows no dogs but still pulses and takes samples.
    void BindScene(StoreDaySceneContext& scene) override;
    void UnbindScene() override;
    void Dispose() override;

    // One rendered frame: the pet wait, the views and, on the host device, the pulse.
    void PresentDog(double seconds);
    void DogCommandCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& result);
    // A pose sample, under the router's pinned authority and epoch.
    void ReceiveDog(const Networking::Protocol::EphemeralMessage& message);
    void ReceiveDog(const Networking::Protocol::EphemeralMessage& message, std::string_view authorityPlayerId,
                    std::uint32_t authorityEpoch);
    // The guard works (on the roster, not paused, not being dismissed), its dog is spawned and not busy (petted,
    // barking, chasing, biting).
    bool CanPetDogLocally(std::string_view employeeId) const;
    // The view's interaction: the client is ready, no pet is pending, the player is free, the hand given and empty.
    bool PetAvailable(std::string_view employeeId, Features::Interaction::PlayerCarrySlot* carry) const;
    // Sends the pet request (690) for the dog's current revision; true when it was queued.
    bool Pet(std::string_view employeeId);

    Authority* DogAuthority() const noexcept { return _authority.get(); }
    const std::shared_ptr<Replica>& DogReplica() const noexcept { return _replica; }
    GuardDogWorld* World() const noexcept { return _world.get(); }
    Features::StoreDog::View::StoreDogScene* DogScene() const noexcept { return _dogScene.Get(); }
    const Pellowick::Client::Replication::AuthorityReceiveFloor& ReceiveFloor() const noexcept { return _received; }
    std::uint64_t PulseSequence() const noexcept { return _sequence; }
    double PendingSeconds() const noexcept { return _pendingSeconds; }
    // The employee ids of the dogs shown now.
    std::vector<std::string> PresentedDogs() const;

private:
    struct DogPresentation {
        Engine::ObjectRef<Features::StoreDog::View::StoreDogView> View;
        // The guard's name plate over the dog.
        Engine::ObjectRef<Features::Employees::Client::Scene::EmployeeActorView> Actor;
        std::string CustomName;
        // The body shown stroking the dog, its hand target and the stroke.
        Engine::ObjectRef<Features::Player::Client::RemotePlayerPresenter> PetBody;
        Engine::ObjectRef<Engine::SceneObject> Hand;
        Engine::Tween Stroke;
    };

    bool Ready() const;
    void Pulse(double seconds);
    DogPresentation CreateDog(const Features::Employees::Shared::EmployeeState& guard);
    // A shown dog's animation state changed (its view's animate callback): a bark is heard.
    void DogAnimated(const std::string& employeeId, std::string_view state);
    // The dog's pet target and name plate under the guard's display name.
    void NameDog(DogPresentation& dog, const Features::Employees::Shared::EmployeeState& guard) const;
    // The petter's right hand stroking a petted dog within 2 m; ended otherwise.
    void PresentDogPet(DogPresentation& dog, const DogState& state, bool ready);
    static void EndDogPet(DogPresentation& dog);
    static void RemoveDog(DogPresentation& dog);
    void UnbindDog();

    StoreDayContext& _session;
    std::shared_ptr<Replica> _replica;
    // Kept until the wiring is destroyed: the server's registrations refer to them.
    std::shared_ptr<GuardDogWorld> _world;
    std::unique_ptr<Authority> _authority;
    Engine::ObjectRef<Features::StoreDog::View::StoreDogScene> _dogScene;
    Engine::ObjectRef<Features::Player::Client::PlayerFeatureRoot> _player;
    Engine::ObjectRef<Ui::InGameUiRoot> _uiRoot;
    std::map<std::string, DogPresentation, std::less<>> _dogViews;
    Engine::Scene _scene{};
    Engine::EngineInstance* _engine = nullptr;
    Pellowick::Client::Replication::AuthorityReceiveFloor _received;
    double _pulse = 0.0;
    double _pendingSeconds = 0.0;
    std::uint64_t _sequence = 0;
    Foundation::Subscription _tick;
    PresentationFrames _presentation;
    Foundation::Subscription _completed;
    Foundation::Subscription _samples;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
