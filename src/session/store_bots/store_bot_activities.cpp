// The driver's activities player ("activities") and what every device saw of the store's activities.
//
// Each day of the run the player goes through its list as a player does, walking the floor's paths at a player's
// pace (telling the host its pose), turning its view by mouse motion and pressing keys through the device's
// interaction runtime: a chat line and a radio switch; a security guard hired when the store has none (the dog
// comes with the guard); the starter drone switched on at its pad; the guard's dog petted; a round at the claw
// machine (seated by E, one grab, stood up again); once the day is open two boxes ordered, the broom taken off its
// hook, a customer (else a passer-by) knocked down with it, a piece of litter swept (when there is any) and the
// broom hung back; the handcart grabbed, loaded with a loose box and parked; and a wait for the drone to fly a box
// to the rack. A step
// that cannot finish in its time is given up with a line saying why, and the list goes on. On a completed day the
// device's vote waits for the list, at most ActivitiesVoteWaitSeconds.

#include <algorithm>
#include <cstdio>
#include <string>

#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_day/wiring/claw/claw_wiring.hpp"
#include "session/store_day/wiring/cleaning/cleaning_wiring.hpp"
#include "session/store_day/wiring/combat/combat_wiring.hpp"
#include "session/store_day/wiring/drone/drone_wiring.hpp"
#include "session/store_day/wiring/guard_dog/guard_dog_wiring.hpp"
#include "session/store_day/wiring/radio/radio_wiring.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"
#include "session/store_bots/store_bot_driver.hpp"
#include "session/store_bots/store_bot_activities.hpp"
#include "session/store_room/store_room_player_actions.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_scene/store_scene_claw.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera.hpp"
#include "engine/core/engine_instance.hpp"
#include "features/interaction/runtime/player_interaction_scene_runtime.hpp"

namespace Quorvane::Pellowick::Session::StoreBots {

using namespace Activities;
using namespace DriverLines;
using StoreRoom::PublishPlayerPose;
using StoreRoom::StoreRoomInteraction;

namespace {

// What lies along the view when a step is given up: each collider the ray meets, nearest first, with the target it
// belongs to and whether that target would take the local hand's interaction.
std::string AlongTheView(StoreRoomInteraction& interaction) {
    auto* runtime = interaction.Runtime();
    auto* camera = runtime != nullptr ? runtime->InteractionCamera() : nullptr;
    if (camera == nullptr) {
        return "no view";
    }
    const auto& view = camera->GetTransform();
    std::string text;
    const auto hits = camera->GetEngine().Physics().RaycastAll(view.Position(), view.Forward(), 6.0f,
                                                               Engine::Physics::AllLayers,
                                                               Engine::Physics::QueryTriggerInteraction::Collide);
    for (std::size_t i = 0; i < hits.size() && i < 5; ++i) {
        const auto* collider = hits[i].HitCollider;
        const auto* target = collider->Object().GetComponentInParent<InteractionTarget>();
        char distance[16];
        std::snprintf(distance, sizeof distance, "%.2f", static_cast<double>(hits[i].Distance));
        text += (text.empty() ? "" : "; ") + collider->Object().Name() + (collider->IsTrigger() ? "(trigger)" : "") +
                " " + distance + " m" +
                (target != nullptr ? " -> " + target->TargetId() +
                                         (target->CanInteract(interaction.Players().CarrySlot()) ? " usable"
                                                                                                  : " not usable")
                                   : "");
    }
    return text.empty() ? "nothing along the view" : text;
}

}  // namespace

void StoreBotDriver::WatchActivities() {
    if (!_activities) {
        _activities = std::make_shared<DriverActivities>();
    }
    auto& run = *_activities;
    auto* store = _device.Store();
    // What happens past the run's last day is not counted: the devices end at different times after it (a host
    // waits for its checkpoint) while the drone goes on flying boxes, so the counts would differ.
    if (PastTheRun(store->Replica()->Capture().DayNumber)) {
        return;
    }

    const auto drone = store->Drones().DroneReplica()->Capture();
    run.DroneOn = drone.Enabled;
    if (drone.Carrying && !drone.BoxId.empty()) {
        run.Carried.insert(drone.BoxId);
    }
    for (const auto& dog : store->GuardDogs().DogReplica()->CaptureAll()) {
        auto& petter = run.Petters[dog.EmployeeId];
        run.Pets += petter.empty() && !dog.Petter.empty() ? 1 : 0;
        petter = dog.Petter;
    }
    std::set<std::string> litter;
    for (const auto& piece : store->Cleaning().CleaningReplica()->Capture()) {
        litter.insert(piece.Id);
        run.Litter.insert(piece.Id);
    }
    for (const auto& id : run.Litter) {
        if (!litter.contains(id)) {
            run.Gone.insert(id);
        }
    }
    for (const auto& state : store->Combat().Replica()->Capture()) {
        if (state.Phase == Features::Combat::Shared::KnockdownPhase::Down) {
            run.Knockdowns.insert(state.Key() + "#" + std::to_string(state.Hit));
        }
    }
    if (const auto machine = store->Claw().Replica()->Find(StoreScene::StoreSceneClaw::MachineId)) {
        run.ClawRounds += run.ClawSeen && machine->Cycle > run.ClawCycle ? 1 : 0;
        run.ClawSeen = true;
        run.ClawCycle = machine->Cycle;
    }
    if (auto* tree = store->BusinessGrowth()) {
        const auto cart = tree->Replica()->Cart();
        run.Grabs += run.Driver.empty() && !cart.Driver.empty() ? 1 : 0;
        run.Parks += !run.Driver.empty() && cart.Driver.empty() ? 1 : 0;
        run.Driver = cart.Driver;
    }
    std::int32_t onCart = 0;
    for (const auto& box : _device.Inventory()->Replica()->Capture().Boxes) {
        onCart += box.BoxStorageSlotId.starts_with(CartSlotPrefix) ? 1 : 0;
    }
    run.CartBoxes = onCart;
    if (store->Radio().Replica()->IsReady()) {
        const auto radio = store->Radio().Replica()->Capture();
        run.Switches += run.RadioRevision >= 0 && radio.Revision > run.RadioRevision ? 1 : 0;
        run.RadioRevision = radio.Revision;
        run.Track = radio.TrackId;
    }
    for (const auto& line : store->Social().Chat()->Capture()) {
        if (run.ChatLines.insert(line.RequestId).second && !run.SentChat.contains(line.RequestId)) {
            Say(_options.PlayerId + " chat from " + line.PlayerId + ": " + line.Text);
        }
    }
}

void StoreBotDriver::PlayActivities(double now) {
    if (!_activities) {
        return;
    }
    auto& run = *_activities;
    const auto day = _device.Store()->Replica()->Capture();
    // A new store prepares its first day as day 0.
    if (std::max(day.DayNumber, 1) != run.Day) {
        run.Day = std::max(day.DayNumber, 1);
        run.Step = 0;
        run.Stage = 0;
        run.StepStartedAt = -1.0;
        run.Subject.clear();
        run.Finished = false;
        run.CompletedAt = -1.0;
        run.CarriedBefore = run.Carried.size();
    }
    if (day.Phase == StoreDayPhase::Completed && run.CompletedAt < 0.0) {
        run.CompletedAt = now;
    }
    auto* interaction = _device.Interaction();
    if (run.Finished || PastTheRun(day.DayNumber)) {
        return;
    }
    if (interaction == nullptr) {
        run.Finished = true;
        Say(_options.PlayerId + " activities: no store scene to act in");
        return;
    }
    auto* avatar = interaction->Players().LocalPlayer();
    if (avatar == nullptr || interaction->Runtime() == nullptr || !_device.Store()->Client()->IsReady()) {
        return;
    }
    if (!run.Placed) {
        run.Placed = true;
        run.Walker = avatar->GetTransform().Position();
        run.LastWalkAt = now;
    }
    Play play{_device, *_composition, run, *interaction, *avatar, _composition->Router()->LocalPlayerId(),
              _options.PlayerId, now};
    const auto steps = Steps();
    if (run.Step >= steps.size()) {
        run.Finished = true;
        Say(_options.PlayerId + " activities: day " + std::to_string(run.Day) + " done");
        return;
    }
    const auto& step = steps[run.Step];
    if (run.StepStartedAt < 0.0) {
        run.StepStartedAt = now;
        run.StageStartedAt = now;
        run.Stage = 0;
        run.NextPressAt = 0.0;
        run.Mark = 0;
        run.Subject.clear();
        run.AimReached = false;
    }
    const auto progress = step.Run(play);
    const bool late = progress == Progress::Working && now - run.StepStartedAt > step.Seconds;
    if (late) {
        const auto* aimed = interaction->Aimed();
        const Vec3 at = avatar->GetTransform().Position();
        char where[96];
        std::snprintf(where, sizeof where, "at %.2f,%.2f,%.2f", static_cast<double>(at.x), static_cast<double>(at.y),
                      static_cast<double>(at.z));
        Say(_options.PlayerId + " activities: " + step.Name + " given up after " +
            std::to_string(static_cast<int>(step.Seconds)) + " s (stage " + std::to_string(run.Stage) + ", " + where +
            ", walking at " + std::to_string(static_cast<int>(run.Walker.x * 100.0f)) + "," +
            std::to_string(static_cast<int>(run.Walker.z * 100.0f)) + " cm, " +
            (run.AimReached ? "aimed at " : "never aimed, at ") +
            (aimed != nullptr ? aimed->TargetId() : std::string("nothing")) + "; along the view: " +
            AlongTheView(*interaction) + ")");
    } else if (progress == Progress::Skipped) {
        Say(_options.PlayerId + " activities: " + step.Name + " skipped");
    }
    if (progress != Progress::Working || late) {
        if (run.Holding) {
            interaction->Release(Engine::Key::E);
            run.Holding = false;
        }
        ++run.Step;
        run.StepStartedAt = -1.0;
    }
    // The host learns where the player stands, walking or not.
    if (now >= run.NextPoseAt) {
        run.NextPoseAt = now + PoseIntervalSeconds;
        PublishPlayerPose(*_composition->Router(), ++run.Poses, run.Walker, 0.0f);
    }
}

bool StoreBotDriver::ActivitiesLetVote() const {
    if (!Has("activities") || !_activities) {
        return true;
    }
    const auto& run = *_activities;
    const auto day = _device.Store()->Replica()->Capture();
    return day.Phase != StoreDayPhase::Completed || run.Day != std::max(day.DayNumber, 1) || run.Finished ||
           (run.CompletedAt >= 0.0 && _now - run.CompletedAt > ActivitiesVoteWaitSeconds);
}

std::string StoreBotDriver::ActivitiesLine() const {
    if (!_activities) {
        return {};
    }
    const auto& run = *_activities;
    return "[Session] " + _options.PlayerId + " activities: drone=" + (run.DroneOn ? "on" : "off") +
           " carried=" + std::to_string(run.Carried.size()) + " pets=" + std::to_string(run.Pets) +
           " litter=" + std::to_string(run.Litter.size()) + "/" + std::to_string(run.Gone.size()) +
           " knockdowns=" + std::to_string(run.Knockdowns.size()) + " claw=" + std::to_string(run.ClawRounds) +
           " cart=" + std::to_string(run.Grabs) + "/" + std::to_string(run.Parks) + "/" +
           std::to_string(run.CartBoxes) + " radio=" + (run.Track.empty() ? "off" : run.Track) +
           " switches=" + std::to_string(run.Switches) + " chat=" + std::to_string(run.ChatLines.size());
}

}  // namespace Quorvane::Pellowick::Session::StoreBots
