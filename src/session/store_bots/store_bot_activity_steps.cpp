// The activities player's steps: a chat line, a radio switch, a guard for the dog (hired when the store has none),
// the starter drone switched on at its pad, the dog petted, a claw round (seated by E, one grab, stood up again),
// once the day is open two boxes ordered, the broom off its hook, a customer (else a passer-by) knocked down with it,
// a piece of litter swept (when there is any), the broom back on its hook, the handcart grabbed, loaded with a loose
// box and parked, and a wait for the drone to fly a box.

#include "session/store_bots/store_bot_activities.hpp"

#include <cmath>
#include <vector>

#include "core/crypto/random.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/events/shared/combat_records.hpp"
#include "features/social/shared/chat_rules.hpp"
#include "features/staff/guard_dog/view/store_dog_scene.hpp"
#include "features/staff/guard_dog/view/store_dog_view.hpp"
#include "features/staff/shared/employee_records.hpp"
#include "session/store_bots/store_bot_quote.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_day/wiring/claw/claw_wiring.hpp"
#include "session/store_day/wiring/cleaning/cleaning_wiring.hpp"
#include "session/store_day/wiring/combat/combat_wiring.hpp"
#include "session/store_day/wiring/drone/drone_wiring.hpp"
#include "session/store_day/wiring/employees/employees_wiring.hpp"
#include "session/store_day/wiring/guard_dog/guard_dog_wiring.hpp"
#include "session/store_day/wiring/radio/radio_wiring.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"
#include "session/store_day/wiring/street_population/street_population_wiring.hpp"
#include "session/store_room/store_room_player_actions.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_scene/store_scene_claw.hpp"
#include "session/store_scene/store_scene_drones.hpp"

namespace Quorvane::Pellowick::Session::StoreBots::Activities {
namespace {

using Features::Employees::Shared::EmployeeRole;
using namespace DriverLines;

// Subject is empty until the client accepts the line, then holds its request id. The step ends
// when the chat replica shows that id, so equal text from another device is not mistaken for it.
Progress SendChat(Play& p) {
    const auto history = p.Store().Social().Chat()->Capture();
    if (!p.Run.Subject.empty()) {
        const bool seen = std::any_of(history.begin(), history.end(),
                                      [&](const auto& line) { return line.RequestId == p.Run.Subject; });
        return seen ? Progress::Done : Progress::Working;
    }
    Features::Chat::Shared::ChatRequest request{Crypto::NewRandomHexId128(), "第" + std::to_string(p.Run.Day) +
                                                                                 "天，开门营业！"};
    // When the submit is refused Subject stays empty, and the next tick tries again with a new id.
    if (p.Composition.Client()->TrySubmitIntent(Pellowick::Client::Entry::ClientIntent{
            Features::Chat::Shared::ChatRules::Command, Features::Chat::Shared::ChatRules::Schema,
            Networking::Protocol::Mapping::RecordJson::Write(request)})) {
        p.Run.Subject = request.RequestId;
        // WatchActivities reports chat lines whose id is not in this set, so the id goes in before
        // the line comes back through the replica.
        p.Run.SentChat.insert(request.RequestId);
        p.Say("chat \"" + request.Text + "\"");
    }
    return Progress::Working;
}

// Subject holds the track asked for, and the step ends when the radio's replica plays it. Until
// then the request is repeated every 3 s.
Progress SwitchRadio(Play& p) {
    auto& radio = p.Store().Radio();
    if (!radio.Replica()->IsReady()) {
        return Progress::Working;
    }
    const auto state = radio.Replica()->Capture();
    // Without the check for an empty Subject, a radio that is off, with an empty track id, would
    // match before anything was asked.
    if (!p.Run.Subject.empty() && state.TrackId == p.Run.Subject) {
        p.Say("radio on " + state.TrackId);
        return Progress::Done;
    }
    if (p.Run.Subject.empty() || p.StageSeconds() > 3.0) {
        // The next track after the one playing.
        const auto& tracks = Features::Radio::Shared::RadioWire::Tracks;
        const auto at = std::find(tracks.begin(), tracks.end(), state.TrackId);
        // With tracks A, B and C, A leads to B and C wraps round to A. A track not in the list, as
        // when the radio is off, also starts at A.
        const auto next = at == tracks.end() || at + 1 == tracks.end() ? tracks.begin() : at + 1;
        if (radio.SelectRadio(*next)) {
            p.Run.Subject = std::string(*next);
            p.Run.StageStartedAt = p.Now;
        }
    }
    return Progress::Working;
}

// Returns the first security employee's id, or an empty string when there is none. PetDog uses the
// same id to find the dog, whose state and target both go by the guard's id.
std::string GuardId(const Play& p) {
    for (const auto& employee : p.Store().Employees().Replica()->Capture().Employees) {
        if (employee.Role == EmployeeRole::Security) {
            return employee.Id;
        }
    }
    return {};
}

// The hiring is confirmed by the employees replica and not by Submit: the guard check at the top
// ends the step on a later tick. A guard from an earlier day ends it without hiring.
Progress HireGuard(Play& p) {
    if (const auto guard = GuardId(p); !guard.empty()) {
        p.Say("the guard " + guard + " works here");
        return Progress::Done;
    }
    auto* employees = p.Store().Employees().Client();
    if (employees == nullptr) {
        return Progress::Skipped;
    }
    // Stage 0 means nothing was sent yet, so a refused Submit is tried again next tick. After a
    // send NextStage restarts the clock, and another request follows if no guard has appeared in 5
    // s.
    if (p.Run.Stage == 0 || p.StageSeconds() > 5.0) {
        Features::Employees::Shared::EmployeeRequest request;
        request.RequestId = Crypto::NewRandomHexId128();
        request.Action = Features::Employees::Shared::EmployeeAction::Hire;
        request.Role = EmployeeRole::Security;
        if (employees->Submit(request)) {
            p.Say("hiring a guard");
            p.NextStage();
        }
    }
    return Progress::Working;
}

// Success is read from the drone's replica, so a drone left on from an earlier day ends the step
// before any walking.
Progress SwitchDroneOn(Play& p) {
    if (p.Store().Drones().DroneReplica()->Capture().Enabled) {
        p.Say("the drone is on");
        return Progress::Done;
    }
    auto* pad = p.Interaction.Scene().Drones ? p.Interaction.Scene().Drones->Pad(StarterPad) : nullptr;
    if (pad == nullptr || pad->Home() == nullptr) {
        return Progress::Working;
    }
    const Vec3 home = pad->Home()->GetTransform().Position();
    // The player stands 1.6 m from the drone's home along negative x. The view turns to the home
    // point, but the target that must answer there is the pad's own.
    if (p.WalkTo(p.OnFloor({home.x - 1.6f, 0.0f, home.z})) && p.Aimed(home, TargetOf(&pad->Object()))) {
        p.Press(Engine::Key::E);
    }
    return Progress::Working;
}

// Needs the guard's dog in the scene; until both are there the step keeps waiting, so a guard who
// arrives late still counts. It is done when the replica names this player as the dog's petter.
Progress PetDog(Play& p) {
    const auto guard = GuardId(p);
    auto& dogs = p.Store().GuardDogs();
    if (guard.empty() || dogs.DogScene() == nullptr) {
        return Progress::Working;
    }
    if (const auto state = dogs.DogReplica()->Capture(guard); state && state->Petter == p.Self) {
        p.Say("petted " + guard + "'s dog");
        return Progress::Done;
    }
    Features::StoreDog::View::StoreDogView* dog = nullptr;
    // Several dogs may be in the scene; the right one is the view whose target id is the guard's
    // id.
    for (auto* view : dogs.DogScene()->Object().GetScene().FindComponents<Features::StoreDog::View::StoreDogView>()) {
        const auto* target = TargetOf(&view->Object());
        if (target != nullptr && target->TargetId() == guard) {
            dog = view;
        }
    }
    if (dog == nullptr || dog->PetAnchor() == nullptr) {
        return Progress::Working;
    }
    // The dog may walk on: the stand follows it.
    const Vec3 at = dog->GetTransform().Position();
    // The wide tolerance lets the arrival settle while the dog moves. If it steps 0.3 m away the
    // stand shifts about as far, which is within 0.5 m, whereas the default 0.05 m would restart
    // the settling time.
    if (p.WalkTo(p.StandBy(at, 1.2f), 0.5f) && dogs.CanPetDogLocally(guard) &&
        p.Aimed(dog->PetAnchor()->GetTransform().Position(), TargetOf(&dog->Object()))) {
        p.Press(Engine::Key::E);
    }
    return Progress::Working;
}

// Plays one round in stages: 0 sits down, 1 grabs, 2 waits for the round to end and leaves, 3 (the
// default) waits until the seat is free again. The machine's record is read afresh each tick, so
// every stage judges by the replicated state.
Progress PlayClaw(Play& p) {
    auto& claw = p.Store().Claw();
    auto* site = p.Interaction.Scene().Claw;
    // A new store prepares its first day as day 0.
    const auto day = std::max(1, p.Store().Replica()->Capture().DayNumber);
    if (site == nullptr) {
        p.Say("no claw machine in the scene");
        return Progress::Skipped;
    }
    if (!claw.ClawOpen(day)) {
        p.Say("the claw machine is closed today");
        return Progress::Skipped;
    }
    const auto machine = claw.Replica()->Find(StoreScene::StoreSceneClaw::MachineId);
    if (!machine) {
        return Progress::Working;
    }
    auto& loop = claw.PlayLoop();
    switch (p.Run.Stage) {
        case 0: {  // seated by E in front of the glass
            if (loop.Seated()) {
                // The cycle at sitting down is the mark for the grab: seated at cycle 4, the round
                // has begun once the replica shows 5.
                p.Run.Mark = machine->Cycle;
                p.NextStage();
                break;
            }
            const Vec3 standing = site->OperatorAnchor().Position();
            // The stand is 0.4 m from the operator anchor along negative z, and the view aims 1 m
            // above the machine's origin.
            if (p.WalkTo(p.OnFloor(standing + Vec3(0.0f, 0.0f, -0.4f))) &&
                p.Aimed(site->GetTransform().Position() + Vec3(0.0f, 1.0f, 0.0f), TargetOf(&site->Object()))) {
                p.Press(Engine::Key::E);
            }
            break;
        }
        case 1:  // one grab once the host handed the machine over
            // The local seat and the replicated owner can change at different times, so both are
            // checked. Grab goes to the play loop and not through Play::Press, so the one-second
            // pacing is kept by hand here.
            if (machine->Owner == p.Self && loop.Seated() && p.Now >= p.Run.NextPressAt) {
                p.Run.NextPressAt = p.Now + PressSeconds;
                loop.Grab();
            }
            if (machine->Cycle > static_cast<std::uint32_t>(p.Run.Mark)) {
                p.NextStage();
            }
            break;
        case 2:  // the round played out: stand up
            // Idle counts as well as Result, so a result phase that passed between two ticks does
            // not hold the player in the seat. The 20 s limit makes sure LeaveClaw is asked for
            // even if neither phase shows.
            if (machine->Phase == Features::Lottery::Shared::ClawPhase::Result ||
                machine->Phase == Features::Lottery::Shared::ClawPhase::Idle || p.StageSeconds() > 20.0) {
                p.Say("claw round " + std::to_string(machine->Cycle) + " played, result " +
                      std::to_string(static_cast<int>(machine->Result)));
                claw.LeaveClaw();
                p.NextStage();
            }
            break;
        default:
            // Leaving is complete when the local seat is empty and the replica no longer names
            // this player as owner.
            if (!loop.Seated() && machine->Owner != p.Self) {
                // PlayActivities then takes Walker from the avatar again; otherwise the next walk
                // would start from where the player stood before sitting down.
                p.Run.Placed = false;  // the seat moved the player
                return Progress::Done;
            }
            // Asks to leave again every 5 s; just the clock is restarted, so the stage stays the
            // same.
            if (p.StageSeconds() > 5.0) {
                claw.LeaveClaw();
                p.Run.StageStartedAt = p.Now;
            }
            break;
    }
    return Progress::Working;
}

// Done once the host took the order (it is in the orders replica); a refused one (a quote gone stale) is sent
// again with a new quote.
Progress OrderBoxes(Play& p) {
    // Moving the start forward on each waiting tick keeps the 60 s limit from running out during a
    // long preparation. Opening 90 s into the step still leaves the full 60 s.
    if (!p.Open()) {
        p.Run.StepStartedAt = p.Now;  // its time runs from the opening
        return Progress::Working;
    }
    if (!p.Run.Subject.empty()) {
        for (const auto& order : p.Store().Orders()->Capture().Orders) {
            if (order.RequestId == p.Run.Subject) {
                p.Say("ordered two boxes of " + std::string(OrderedProduct) + " for " + Money(order.TotalCostCents));
                return Progress::Done;
            }
        }
    }
    if (p.Now < p.Run.NextPressAt) {
        return Progress::Working;
    }
    // Set before the quote and the order are tried, so a failed try waits out the interval too
    // instead of repeating every tick.
    p.Run.NextPressAt = p.Now + RetrySeconds * 2.0;
    const auto quote = OrderQuote(p.Store(), OrderedProduct, 2);
    if (!quote) {
        return Progress::Skipped;
    }
    const auto request = Crypto::NewRandomHexId128();
    // Subject takes the new id once TryPlace accepts it, and the search through the orders above
    // then looks for that id.
    if (p.Store().OrdersClient()->TryPlace(request, OrderedProduct, 2, *quote)) {
        p.Run.Subject = request;
    }
    return Progress::Working;
}

// The broom off its hook (`take`) or back on it.
Progress HandleBroom(Play& p, bool take) {
    const auto carry = p.Carry();
    // Taking is done when any broom is in hand, hanging when the hands are empty. So the hanging
    // step also ends at once when the broom was never taken.
    if (take ? carry.HeldContentId == Broom : carry.HeldEntityId.empty()) {
        p.Say(take ? "took the broom" : "hung the broom back");
        return Progress::Done;
    }
    if (take && !carry.HeldEntityId.empty()) {
        return Progress::Skipped;  // something else in hand
    }
    Engine::SceneObject* object = nullptr;
    if (take) {
        // A broom in another player's hands is passed over, and the step waits for a free one.
        for (const auto& tool : p.Device.Inventory()->Replica()->Capture().WorldCarryables) {
            if (tool.ContentId == Broom && tool.HeldByPlayerId.empty()) {
                object = p.Interaction.FindTarget(tool.EntityId);
            }
        }
    } else {
        // While the broom is carried the aim must be at its hook, not at the broom.
        object = p.Interaction.FindHook(Broom);
    }
    if (object == nullptr) {
        return Progress::Working;
    }
    const Vec3 at = object->GetTransform().Position();
    // The same approach serves both directions: 1.3 m from the broom or hook along negative z,
    // with the height taken from the floor.
    if (p.WalkTo(p.OnFloor({at.x, 0.0f, at.z - 1.3f})) && p.Aimed(at, TargetOf(object))) {
        p.Press(Engine::Key::E);
    }
    return Progress::Working;
}

// Success is a growth of Run.Knockdowns, which WatchActivities fills from the combat replica with
// one entry per person and hit. With a mark of 2, the third entry ends the step.
Progress KnockDown(Play& p) {
    if (p.Carry().HeldContentId != Broom) {
        p.Say("no broom in hand to swing");
        return Progress::Skipped;
    }
    // Stage 0 lasts for one tick's pass and takes the mark once; taken on each tick it would rise
    // with the set and the step would never see a new knockdown.
    if (p.Run.Stage == 0) {
        p.Run.Mark = static_cast<std::int64_t>(p.Run.Knockdowns.size());
        p.NextStage();
    }
    if (static_cast<std::int64_t>(p.Run.Knockdowns.size()) > p.Run.Mark) {
        p.Say("knocked down " + p.Run.Subject);
        return Progress::Done;
    }
    auto& combat = p.Store().Combat();
    // The nearest customer offering a swing, else the nearest passer-by.
    std::string best;
    Vec3 bestAt{0.0f};
    float bestDistance = -1.0f;
    const auto consider = [&](const std::string& id) {
        if (!combat.HasAttackTarget(Features::Combat::Shared::CombatWire::Key(true, id))) {
            return;
        }
        const auto position = combat.TryPosition(true, id);
        if (!position || position->size() < 3) {
            return;
        }
        const Vec3 at{(*position)[0], (*position)[1], (*position)[2]};
        const float distance = glm::length(Flat(at - p.Run.Walker)) + (id == p.Run.Subject ? -1.0f : 0.0f);
        if (bestDistance < 0.0f || distance < bestDistance) {
            best = id;
            bestAt = at;
            bestDistance = distance;
        }
    };
    for (const auto& customer : p.Store().CustomerReplica()->Capture().ActiveCustomers) {
        consider(customer.EntityId);
    }
    if (best.empty()) {
        for (const auto& pedestrian : p.Store().Street().Replica()->Capture()) {
            consider(pedestrian.Id);
        }
    }
    if (best.empty()) {
        return Progress::Working;
    }
    if (best != p.Run.Subject) {
        p.Run.Subject = best;
    }
    // The result is ignored on purpose: people keep moving, so the walk may never settle. The
    // distance check below decides instead, and it fits the walk: a stand 1.2 m away with 0.6 m
    // tolerance gives at most 1.8 m on open floor, under the 1.9 m limit.
    p.WalkTo(p.StandBy(bestAt, 1.2f), 0.6f);
    if (glm::length(Flat(bestAt - p.Run.Walker)) < 1.9f &&
        combat.CanAttack(true, best) &&
        p.Aimed(bestAt + Vec3(0.0f, 1.0f, 0.0f), nullptr, Features::Combat::Shared::CombatWire::Key(true, best))) {
        p.Press(Engine::Key::E);
    }
    return Progress::Working;
}

// Keeps one piece in Subject and ends when the cleaning replica no longer has it. The check for a
// vanished piece comes before the choice of a new one, so a finished sweep is reported and not
// replaced by another target.
Progress SweepLitter(Play& p) {
    if (p.Carry().HeldContentId != Broom) {
        p.Say("no broom in hand to sweep with");
        return Progress::Skipped;
    }
    auto& cleaning = p.Store().Cleaning();
    const auto litter = cleaning.CleaningReplica()->Capture();
    if (!p.Run.Subject.empty() && !cleaning.CleaningReplica()->Contains(p.Run.Subject)) {
        if (p.Run.Holding) {
            p.Interaction.Release(Engine::Key::E);
            p.Run.Holding = false;
        }
        p.Say("swept " + p.Run.Subject);
        return Progress::Done;
    }
    if (p.Run.Subject.empty()) {
        float best = -1.0f;
        for (const auto& piece : litter) {
            if (piece.Position.size() < 3) {
                continue;
            }
            // Height is left out, so the choice goes by distance across the floor.
            const float distance = glm::length(Flat(Vec3(piece.Position[0], 0.0f, piece.Position[2]) - p.Run.Walker));
            if (best < 0.0f || distance < best) {
                best = distance;
                p.Run.Subject = piece.Id;
            }
        }
        if (p.Run.Subject.empty()) {
            // No piece was chosen in this step so far, so the stage clock still runs from the
            // step's start.
            if (p.StageSeconds() > NoLitterSeconds) {
                p.Say("no litter to sweep");
                return Progress::Skipped;
            }
            return Progress::Working;  // no litter yet
        }
        // The clock now measures the time spent on this piece: chosen 3 s into the step, it is let
        // go after 23 s.
        p.Run.StageStartedAt = p.Now;
    }
    const auto piece = std::find_if(litter.begin(), litter.end(), [&](const auto& l) { return l.Id == p.Run.Subject; });
    if (piece == litter.end() || piece->Position.size() < 3) {
        return Progress::Working;
    }
    const Vec3 at{piece->Position[0], piece->Position[1], piece->Position[2]};
    if (!p.WalkTo(p.StandBy(at, 0.9f))) {
        return Progress::Working;
    }
    const bool aimed = p.Aimed(at + Vec3(0.0f, 0.05f, 0.0f), nullptr, p.Run.Subject);
    if (aimed && !p.Run.Holding && cleaning.CanCleanLocally(p.Run.Subject)) {
        p.Interaction.Hold(Engine::Key::E);
        p.Run.Holding = true;
        // While E is held NextPressAt is the time to let go, with 1 s to spare for the replica to
        // drop the piece. A hold of 2 s is released after 3 s if the piece is still there.
        p.Run.NextPressAt = p.Now + cleaning.LocalCleaningHoldSeconds() + 1.0;
    } else if (p.Run.Holding && (!aimed || p.Now >= p.Run.NextPressAt)) {
        // Held long enough (or the aim slipped): let go and try again.
        p.Interaction.Release(Engine::Key::E);
        p.Run.Holding = false;
    }
    if (p.StageSeconds() > 20.0) {
        p.Run.Subject.clear();  // another piece, perhaps one in reach
    }
    return Progress::Working;
}

}  // namespace

// Order matters: the guard comes before the dog, the broom before the knock-down and the sweep,
// and the hook before the handcart, which needs empty hands. The drone is switched on before the
// wait for its flight. A step given up does not stop the list, so later steps check for themselves
// what they need.
const ActivityStep List[] = {
    {"chat", SendChat, StepSeconds},
    {"radio", SwitchRadio, StepSeconds},
    {"guard", HireGuard, StepSeconds},
    {"drone", SwitchDroneOn, StepSeconds},
    {"dog", PetDog, StepSeconds},
    {"claw", PlayClaw, StepSeconds},
    {"order", OrderBoxes, WaitingStepSeconds},
    {"broom", [](Play& p) { return HandleBroom(p, true); }, StepSeconds},
    {"knock-down", KnockDown, StepSeconds},
    {"sweep", SweepLitter, StepSeconds},
    {"hook", [](Play& p) { return HandleBroom(p, false); }, StepSeconds},
    {"handcart", PushCart, WaitingStepSeconds},
    {"drone-carry", AwaitDroneCarry, WaitingStepSeconds},
};

// The span points into an array that lives as long as the program, so callers may keep it.
// PlayActivities uses Run.Step as an index into it and ends the day's list when that reaches its
// size.
std::span<const ActivityStep> Steps() { return List; }

}  // namespace Quorvane::Pellowick::Session::StoreBots::Activities
