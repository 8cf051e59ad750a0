#pragma once

// The store's claw machine "claw.1" by the rear wall, its glass front facing the entrance: our flat-shaded cabinet
// with the claw's gantry, carriage, lift, cable and head, three hinged fingers whose hooks close under a prize, a
// pile floor with the chute in the front right corner (machine-local +x, +z) behind a low guard, and the prizes,
// plush balls in their rarity's colours that soon come to rest, on the pile; the chute's door and the confetti of a
// won prize (store_scene_claw_prizes.hpp). The ClawMachineSite the
// store day binds names the machine view, the operator anchor in front of the glass and the machine camera above
// it; the machine's interaction ("抓娃娃机", its availability text as the action) asks the view, which the store
// day binds. Everything hangs under the machine, whose holder lets go of the view, physics and gripper before the
// bodies go. Before the glass stands the opening gate, which the store day presents. The glass box also holds a
// decorative pile of a few plush bodies (refilled once with the machine's seeded list; they touch only the
// machine's cabinet and each other, never the prizes or the claw, and soon sleep), and beside the glass stands a
// scratch ticket.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/component.hpp"
#include "engine/core/scene.hpp"
#include "features/claw/simulation/claw_machine_physics.hpp"
#include "features/claw/simulation/claw_physical_gripper.hpp"
#include "features/claw/ui/claw_machine_view.hpp"
#include "features/claw/ui/claw_prize_pile.hpp"
#include "features/claw/ui/scratch_ticket_art.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "features/progression/guidance/ui/boss_phone_views.hpp"
#include "session/store_day/wiring/claw/claw_play_loop.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

// The machine's primary interaction: the view's availability and enter action with an empty hand.
class StoreSceneClawAction final : public Engine::Component,
                                   public Features::Interaction::IInteractionAction,
                                   public Features::Interaction::IInteractionIconAction {
public:
    void SetView(Features::Lottery::Client::ClawMachineView* view) noexcept { _view = view; }

    bool CanInteract(Features::Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Features::Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override;
    std::string ActionText() const override;
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }
    std::string ActionIconKey() const override;

private:
    Features::Lottery::Client::ClawMachineView* _view = nullptr;
};

// Owns the machine's view, physics and gripper for as long as the machine stands. Around every frame's physics
// step the gripper's fingers follow the claw's head: driven by their hinges on the device that simulates the
// machine, turned to the operator's reported angles on every other, so the drawn claw closes and opens as the
// player plays.
class StoreSceneClaw final : public Engine::Component {
public:
    static constexpr std::string_view MachineId = "claw.1";
    // As many bodies as the stock may hold (24) and the day's rotation adds before the oldest leave (2): a prize
    // never takes a slot freed on the same day.
    static constexpr std::size_t PrizeCount = 26;
    static constexpr float ReachMeters = 2.4f;
    static constexpr Engine::Vec3 Position{8.5F, 0.0F, 2.7F};

    static StoreSceneClaw& Build(Engine::Scene scene);

    StoreDay::ClawMachineSite& Site() const noexcept { return *_site; }
    Features::Lottery::Client::ClawMachineView& View() const noexcept { return *_view; }
    Engine::Transform& OperatorAnchor() const noexcept { return *_operator; }
    Features::Tutorial::Client::ClawOpeningGate& Gate() const noexcept { return *_gate; }
    // The seed of the decorative pile's list (the same on every device).
    static constexpr std::uint32_t DecorSeed = 0x636C6177U;
    Features::Lottery::Client::ClawPrizePile& DecorPile() const noexcept { return *_pile; }
    const Features::Lottery::Client::ScratchTicketArt& Ticket() const noexcept { return _ticket; }

protected:
    void OnDestroy() override;

private:
    std::unique_ptr<Features::Lottery::Client::ClawPhysicalGripper> _gripper;
    Foundation::Subscription _beforePhysics;
    Foundation::Subscription _afterPhysics;
    std::unique_ptr<Features::Lottery::Client::ClawMachinePhysics> _physics;
    std::vector<std::unique_ptr<Features::Lottery::Client::ClawPrizeVisual>> _visuals;
    std::unique_ptr<Features::Lottery::Client::ClawSuccessFeedback> _feedback;
    std::unique_ptr<Features::Lottery::Client::ClawMachineView> _view;
    StoreDay::ClawMachineSite* _site = nullptr;
    Engine::Transform* _operator = nullptr;
    Features::Tutorial::Client::ClawOpeningGate* _gate = nullptr;
    // The decorative pile, its fill's frame and the colliders its bodies pass through (the prizes and the claw's
    // fingers); the pile's bodies told so far.
    std::unique_ptr<Features::Lottery::Client::ClawPrizePile> _pile;
    Foundation::Subscription _pileFrame;
    std::vector<Engine::Physics::Collider*> _moving;
    std::size_t _decorSeen = 0;
    Features::Lottery::Client::ScratchTicketArt _ticket;
    // Tells the pile's new bodies to pass through the prizes and the fingers.
    void PassThroughMoving();
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
