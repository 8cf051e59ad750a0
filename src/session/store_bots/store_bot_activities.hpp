#pragma once

// What the activities player's sources share: what one device keeps of the store's activities (DriverActivities,
// the activities player's walk and place in its list beside what the device saw), one tick of the player (Play:
// walking the floor's paths, aiming and pressing through the interaction runtime) and the day's list of steps.
// Main thread only.

#include <algorithm>
#include <cstdint>
#include <glm/geometric.hpp>
#include <map>
#include <set>
#include <span>
#include <string>

#include "engine/core/math.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "session/store_bots/store_bot_lines.hpp"
#include "session/store_room/store_room_device.hpp"
#include "session/store_room/store_room_interaction.hpp"
#include "session/store_scene/store_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreBots {

// One device's view of the activities, and on the activities player's device its walk and its place in the list.
struct DriverActivities {
    // The walk: where the player is, and when it last moved and told the host.
    bool Placed = false;
    Engine::Vec3 Walker{0.0f};
    double LastWalkAt = 0.0;
    double NextPoseAt = 0.0;
    double ArrivedAt = -1.0;
    std::uint64_t Poses = 0;

    // The list: this day's step, its stage and what it is about.
    std::int32_t Day = -1;
    std::size_t Step = 0;
    double StepStartedAt = -1.0;
    double StageStartedAt = 0.0;
    std::int32_t Stage = 0;
    double NextPressAt = 0.0;
    bool Holding = false;
    bool AimReached = false;  // the view turned onto what the step aims at (the lines say so when it fails)
    std::string Subject;
    std::int64_t Mark = 0;
    bool Finished = false;
    double CompletedAt = -1.0;

    // What this device saw since it began to play.
    bool DroneOn = false;
    std::set<std::string> Carried;                  // boxes seen under the drone
    std::size_t CarriedBefore = 0;                  // of them before the list's day began
    std::map<std::string, std::string> Petters;     // dog -> who pets it now
    std::int32_t Pets = 0;
    std::set<std::string> Litter;                   // litter seen
    std::set<std::string> Gone;                     // litter seen and then swept away
    std::set<std::string> Knockdowns;               // "key#hit"
    bool ClawSeen = false;
    std::uint32_t ClawCycle = 0;
    std::int32_t ClawRounds = 0;
    std::string Driver;
    std::int32_t Grabs = 0;
    std::int32_t Parks = 0;
    std::int32_t CartBoxes = 0;
    std::string Track;
    std::int64_t RadioRevision = -1;
    std::int32_t Switches = 0;
    std::set<std::string> ChatLines;                // request ids
    std::set<std::string> SentChat;                 // this device's own lines
};

namespace Activities {

using Engine::Vec3;
using Features::Interaction::InteractionTarget;
using Features::StoreDay::Shared::StoreDayPhase;

inline constexpr double WalkMetersPerSecond = 3.0;
inline constexpr double PoseIntervalSeconds = 0.1;
inline constexpr double ArrivalSettleSeconds = 0.4;
inline constexpr double PressSeconds = 1.0;
inline constexpr double StepSeconds = 25.0;
// The order waits for the opening, the drone for a delivered box.
inline constexpr double WaitingStepSeconds = 60.0;
// The sweep is given up this soon when no litter lies anywhere.
inline constexpr double NoLitterSeconds = 10.0;
inline constexpr double ActivitiesVoteWaitSeconds = 200.0;
inline constexpr float FloorSearch = 1.5f;
inline constexpr const char* StarterPad = "stockroom.starter.drone";
inline constexpr const char* Broom = "tool.broom";
inline constexpr const char* OrderedProduct = "product.cola";
inline constexpr const char* CartSlotPrefix = "player.handcart.slot.";

enum class Progress { Working, Done, Skipped };

inline Vec3 Flat(Vec3 v) { return {v.x, 0.0f, v.z}; }

inline const InteractionTarget* TargetOf(const Engine::SceneObject* object) {
    return object != nullptr ? object->GetComponent<InteractionTarget>() : nullptr;
}

// One tick of the list on the activities player's device.
struct Play {
    StoreRoom::StoreRoomDevice& Device;
    const Runtime::RuntimeComposition& Composition;
    DriverActivities& Run;
    StoreRoom::StoreRoomInteraction& Interaction;
    Features::Player::Client::LocalPlayerAvatar& Avatar;
    std::string Self;
    std::string Id;
    double Now = 0.0;

    StoreDay::StoreDayRuntimeSession& Store() const { return *Device.Store(); }
    void Say(const std::string& line) const { DriverLines::Say(Id + " activities: " + line); }
    Features::Inventory::Shared::PlayerCarryStateDto Carry() const {
        return Device.Inventory()->Replica()->GetCarry(Self);
    }
    bool HandsEmpty() const { return Carry().HeldEntityId.empty(); }

    Vec3 OnFloor(Vec3 point) const {
        const auto found =
            Interaction.Scene().Navigation().World().FindNearest(point, FloorSearch, Engine::Navigation::AllAreas);
        return found ? found->Position : point;
    }
    // `distance` from `thing` on the side the player comes from, on the floor.
    Vec3 StandBy(Vec3 thing, float distance) const {
        Vec3 away = Flat(Run.Walker - thing);
        away = glm::length(away) > 1e-3f ? glm::normalize(away) : Vec3(0.0f, 0.0f, -1.0f);
        return OnFloor(Flat(thing) + away * distance);
    }

    // One step of the walk toward `stand` along the floor's paths; true once there (within `tolerance`) and the
    // last poses had time to reach the host.
    bool WalkTo(Vec3 stand, float tolerance = 0.05f) {
        const float step = static_cast<float>(WalkMetersPerSecond * std::max(0.0, Now - Run.LastWalkAt));
        Run.LastWalkAt = Now;
        const bool there = glm::length(Flat(stand - Run.Walker)) <= tolerance;
        if (!there) {
            auto& floor = Interaction.Scene().Navigation().World();
            Engine::Navigation::NavigationPath path;
            Vec3 next = stand;
            if (floor.IsBuilt() && floor.FindPath(Run.Walker, stand, Engine::Navigation::AllAreas, path) !=
                                       Engine::Navigation::PathStatus::Invalid) {
                for (const Vec3 corner : path.Corners) {
                    if (glm::length(Flat(corner - Run.Walker)) > 0.02f) {
                        next = corner;
                        break;
                    }
                }
            }
            const Vec3 offset = next - Run.Walker;
            const float distance = glm::length(offset);
            Run.Walker = distance <= step ? next : Run.Walker + offset * (step / distance);
            Avatar.RestoreLocomotion(Run.Walker);
            Run.ArrivedAt = -1.0;
        }
        if (!there) {
            return false;
        }
        if (Run.ArrivedAt < 0.0) {
            Run.ArrivedAt = Now;
        }
        return Now - Run.ArrivedAt >= ArrivalSettleSeconds;
    }

    // Turns the view onto `point`; true while the target under the aim is `expected` (or answers `id`).
    bool Aimed(Vec3 point, const InteractionTarget* expected, std::string_view id = {}) const {
        if (!Interaction.AimAt(point)) {
            return false;
        }
        Run.AimReached = true;
        const auto* aimed = Interaction.Aimed();
        return aimed != nullptr && (expected != nullptr ? aimed == expected : aimed->TargetId() == id);
    }
    // Presses `key` at most once every PressSeconds; true when it went down now.
    bool Press(Engine::Key key) {
        if (Now < Run.NextPressAt) {
            return false;
        }
        Run.NextPressAt = Now + PressSeconds;
        Interaction.Press(key);
        return true;
    }
    void NextStage() {
        ++Run.Stage;
        Run.StageStartedAt = Now;
        Run.NextPressAt = 0.0;
    }
    double StageSeconds() const { return Now - Run.StageStartedAt; }
    StoreDayPhase Phase() const { return Store().Replica()->Capture().Phase; }
    bool Open() const { return Phase() != StoreDayPhase::Preparation; }
};

// One step of the day's list: its name in the lines, its tick (Working until it is done or skipped) and how long it
// may take before it is given up.
struct ActivityStep {
    const char* Name;
    Progress (*Run)(Play&);
    double Seconds;
};

// The day's list, in order.
std::span<const ActivityStep> Steps();

// The handcart grabbed, loaded with a loose box and parked; the wait for the drone to fly a box.
Progress PushCart(Play& p);
Progress AwaitDroneCarry(Play& p);

}  // namespace Activities
}  // namespace Quorvane::Pellowick::Session::StoreBots
