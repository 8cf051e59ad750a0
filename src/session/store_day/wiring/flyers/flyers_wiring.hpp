#pragma once

// The flyers at the entrance. On the host the flyer authority (command 680, snapshot section 682, save section
// 220) over FlyerWorld (flyer_world.hpp): the store's day and open state, ready and free players with empty hands,
// the rack of the bound scene, the street's passers-by and the customers within reach, the customers' recruit of
// a passer-by; the rack hand-out's order of passers-by (those not knocked down, nearest the rack first, ties by
// id) and its unlock from the business tree; a player's carry counts as taken while the player pushes the shared
// cart, carries the curbside carton or holds flyers. Every device registers the flyer replica; with a scene, the
// scene's last FlyerRackView becomes the rack: its label counts down what is left of the day's allowance, its
// action takes or returns a stack (or, once unlocked, hands flyers out from the rack) as one intent at a time; a
// rejection shows as a warning tip. Every presentation frame drains the replica's hand-outs: a rack hand-out
// flies its sheets to its recipients, a passer-by served from the rack answers (on the customer it became when
// recruited), a player's hand-out flies a sheet from the player's pack to the passer-by, who answers when it lands
// (one give at a time per pack: the local player hands out no other flyer meanwhile). While the scene is bound every customer and passer-by offers the hand-a-flyer action (FlyerNpcAction,
// through the store's services), a Give intent for that character. Switched by the balance tables' Flyers switch.
// Main thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/entry/client_entry.hpp"
#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "features/flyers/client/flyer_carry_presentation.hpp"
#include "features/flyers/client/flyer_held_view.hpp"
#include "features/flyers/client/flyer_rack_view.hpp"
#include "features/flyers/client/flyer_replica.hpp"
#include "features/flyers/server/flyer_authority.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"
#include "session/store_day/wiring/flyers/flyer_npc_action.hpp"

namespace Quorvane::Pellowick::Engine {
class EngineInstance;
}

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class FlyersWiring final : public IStoreDayFeatureWiring {
public:
    using FlyerAction = Features::Flyers::Shared::FlyerAction;

    static constexpr std::string_view ReturnLabel = "归还传单";
    static constexpr std::string_view TakePrefix = "领取传单（剩";
    static constexpr std::string_view TakeSuffix = "）";

    explicit FlyersWiring(StoreDayContext& session);
    ~FlyersWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Flyers; }
    // Host: the authority, also the store's services' Handouts until Dispose.
    void ConfigureAuthority() override;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    // ArgumentError "Invalid saved flyer day." for a flyer day after the saved store day; the flyer state's checks.
    void ValidateSavedState(const StoreCheckpointState& checkpoint) override;
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    void Bind(const Runtime::RuntimeComposition& composition) override;
    void BindScene(StoreDaySceneContext& scene) override;
    void UnbindScene() override;
    void Dispose() override;

    // What the rack offers: "归还传单" while the local player holds flyers, else what is left of the day's
    // allowance after the used and every held flyer, never below 0.
    static std::string RackLabel(std::int32_t dailyLimit, std::int32_t used, std::int64_t held, bool localHolds);
    // The rack's label for the replicated state.
    std::string Label() const;
    // One flyer intent (the passer-by's id for Give); false when refused locally or not sent.
    bool SubmitFlyer(FlyerAction action, std::optional<std::string> pedestrianId = std::nullopt);
    // One presentation frame: the replica's hand-outs since the last frame, and the local player's held stack (an
    // authoritative carryable in the hand while it holds flyers, its renderers hidden: the pack on the body stands
    // in for it; dropping it returns the flyers).
    void PresentFlyers();
    // The local player's held stack while it holds flyers, else null.
    Features::Flyers::Client::FlyerHeldView* HeldView() const noexcept { return _held.Get(); }

    // A player's carried-flyers visual (the pack on its figure), or null.
    using CarriedFlyers = std::function<Features::Flyers::Client::FlyerCarryPresentation*(std::string_view player)>;
    // Set by the device that draws the players' packs (empty to forget them): a player's hand-out then flies a
    // sheet from the actor's pack to the passer-by, who answers when it arrives; without packs the answer comes
    // at once.
    void SetCarriedFlyers(CarriedFlyers visualOf);
    // Takes the replica's hand-outs since the last call (a no-op once taken this frame): a rack hand-out flies its
    // sheets, a passer-by served from the rack answers, a player's hand-out waits for its give.
    void CollectHandouts();
    // Whether a player's hand-out waits for its give (its pack is kept until then).
    bool HandoutQueued(std::string_view actor) const;
    // Plays each waiting hand-out once its actor's pack is free; one whose actor has no pack is dropped.
    void PlayHandouts();
    // The local player's pack is playing a give (no other hand-out until it lands).
    bool FlyerGiving() const;

    const std::shared_ptr<Features::Flyers::Client::FlyerReplica>& Replica() const noexcept { return _replica; }
    // Host only; null on a guest and without Flyers rules.
    Features::Flyers::Server::FlyerAuthority* Authority() const noexcept { return _authority.get(); }
    // The rack of the bound scene, or null.
    Features::Flyers::Client::FlyerRackView* Rack() const noexcept { return _rack.Get(); }
    bool Pending() const noexcept { return _pending; }
    // Host: the rack hand-out's candidates, nearest the rack first; none while no rack is bound.
    std::optional<std::vector<std::string>> RackTargets() const;
    // The local player's held flyers.
    std::int32_t LocalCount() const;
    // The local player can hand a flyer to the customer or passer-by now: the client ready, nothing pending, the
    // local player up and holding flyers, the character shown (the host checks the distance).
    bool CanGiveFlyer(std::string_view characterId) const;

private:
    class FlyerWorld;

    bool ClientReady() const;
    void FlyerCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& done);
    Engine::Transform* ResolveRackRecipient(const std::string& id) const;
    // The character a hand-out went to (the customer a recruited passer-by became), and its key.
    Engine::SceneObject* FlyerRecipient(const Features::Flyers::Shared::FlyerState& handout, std::string& key) const;
    void ShowReaction(const Features::Flyers::Shared::FlyerState& handout) const;
    void PresentHeld(Features::Flyers::Client::FlyerRackView& rack, bool ready);
    void ReleaseHeld();

    StoreDayContext& _session;
    std::shared_ptr<Features::Flyers::Client::FlyerReplica> _replica;
    // Kept until the wiring is destroyed: the server's handlers refer to it.
    std::unique_ptr<Features::Flyers::Server::FlyerAuthority> _authority;
    Foundation::Subscription _tick;

    Pellowick::Client::Entry::ClientEntry* _clientEntry = nullptr;
    Engine::ObjectRef<Features::Flyers::Client::FlyerRackView> _rack;
    Engine::ObjectRef<Engine::Component> _uiRoot;  // an InGameUiRoot, where refusals are shown
    Engine::Scene _scene;
    Engine::EngineInstance* _engine = nullptr;
    Foundation::Subscription _results;
    Foundation::Subscription _frame;
    bool _pending = false;
    // The hand-a-flyer actions made on the characters while the scene is bound (they live with the characters).
    std::vector<Engine::ObjectRef<FlyerNpcAction>> _npcActions;
    Engine::ObjectRef<Features::Interaction::PlayerCarrySlot> _carry;
    Engine::ObjectRef<Features::Flyers::Client::FlyerHeldView> _held;
    CarriedFlyers _carried;
    // Players' hand-outs waiting for their give, in order.
    std::deque<Features::Flyers::Shared::FlyerState> _handouts;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
