// The opener at the boss's phone: in each preparation of the run, once the restocker is done, while a call rings
// (waiting, nobody on the line) it walks the floor's paths to the phone at a player's pace, turns its view onto the
// handset by mouse motion and presses E through the device's interaction runtime, as a player does; it stays by the
// phone while the boss talks (the next call may ring at once), takes a rescue the boss offers once his last line is
// heard, and the opening waits until no call has rung or played for a moment (the call that follows one, such as
// the rescue the host offers once the introduction is heard, rings a step later).

#include <cmath>

#include "features/interaction/targets/interaction_target.hpp"
#include "session/store_bots/store_bot_driver.hpp"
#include "session/store_bots/store_bot_lines.hpp"
#include "session/store_day/wiring/boss_phone/boss_phone_wiring.hpp"
#include "session/store_room/store_room_interaction.hpp"
#include "session/store_room/store_room_player_actions.hpp"
#include "session/store_room/store_room_players.hpp"

namespace Quorvane::Pellowick::Session::StoreBots {
namespace {

using Engine::Vec3;
using Features::StoreDay::Shared::StoreDayPhase;
using Features::Tutorial::Shared::BossPhoneState;
using StoreRoom::PublishPlayerPose;
using namespace DriverLines;

constexpr double WalkMetersPerSecond = 4.0;
constexpr double PoseIntervalSeconds = 0.1;
// The poses of the last steps reach the host before the press.
constexpr double ArrivalSettleSeconds = 0.4;
// A press, then time for its answer to come back before the next.
constexpr double PressSeconds = 1.0;
constexpr std::int32_t MaximumAimFrames = 240;
// Where the player stands in front of the phone, well inside the host's answer reach.
constexpr float StandOff = 1.1f;
constexpr float FloorSearch = 1.5f;

bool Ringing(const BossPhoneState& state) {
    return !state.Pending.empty() || (state.Active && !state.Active->Started);
}

bool Talking(const BossPhoneState& state) { return state.Active && state.Active->Started; }

Vec3 Flat(Vec3 v) { return {v.x, 0.0f, v.z}; }

}  // namespace

bool StoreBotDriver::PhoneHoldsOpening() const {
    auto& phone = _device.Store()->BossPhone();
    if (phone.Device() == nullptr || !phone.Replica()->IsReady()) {
        return false;
    }
    const auto& state = phone.Replica()->State();
    return Ringing(state) || Talking(state);
}

void StoreBotDriver::AnswerPhone(double now) {
    if (PhoneHoldsOpening()) {
        _phoneBusyAt = now;
    }
    const auto day = _device.Store()->Replica()->Capture();
    auto& wiring = _device.Store()->BossPhone();
    auto* phone = wiring.Device();
    const bool restocking = Has("restocker") && !_restockDone;
    if (day.Phase != StoreDayPhase::Preparation || PastTheRun(day.DayNumber) || restocking || phone == nullptr ||
        !wiring.Replica()->IsReady() || !PhoneHoldsOpening()) {
        _phoneWalkAt = -1.0;
        return;
    }
    const auto& state = wiring.Replica()->State();
    auto* interaction = _device.Interaction();
    auto* avatar = interaction != nullptr ? interaction->Players().LocalPlayer() : nullptr;
    if (interaction == nullptr) {
        if (!_phoneUnreachable) {
            _phoneUnreachable = true;
            Say(_options.PlayerId + " opener: the boss calls, but there is no store scene to walk to the phone in");
        }
        return;
    }
    if (avatar == nullptr || interaction->Runtime() == nullptr) {
        return;
    }
    if (_phoneWalkAt < 0.0) {
        _phoneWalkAt = now;
        _phoneWalker = avatar->GetTransform().Position();
        _phoneArrivedAt = -1.0;
        _phoneAimFrames = 0;
        Say(_options.PlayerId + " opener: the boss's phone rings, going to answer it");
    }

    // In front of the phone, on the floor.
    auto& floor = interaction->Scene().Navigation().World();
    const Vec3 at = phone->GetTransform().Position();
    Vec3 front = Flat(phone->GetTransform().Forward());
    front = glm::length(front) > 1e-3f ? glm::normalize(front) : Vec3(0.0f, 0.0f, -1.0f);
    Vec3 stand = Flat(at) + front * StandOff;
    if (const auto found = floor.FindNearest(stand, FloorSearch, Engine::Navigation::AllAreas)) {
        stand = found->Position;
    }

    // Walk the floor's path toward it, telling the host every PoseIntervalSeconds.
    const float step = static_cast<float>(WalkMetersPerSecond * std::max(0.0, now - _phoneWalkAt));
    _phoneWalkAt = now;
    if (glm::length(Flat(stand - _phoneWalker)) > 0.02f) {
        Engine::Navigation::NavigationPath path;
        Vec3 next = stand;
        if (floor.IsBuilt() && floor.FindPath(_phoneWalker, stand, Engine::Navigation::AllAreas, path) !=
                                   Engine::Navigation::PathStatus::Invalid) {
            for (const Vec3 corner : path.Corners) {
                if (glm::length(Flat(corner - _phoneWalker)) > 0.02f) {
                    next = corner;
                    break;
                }
            }
        }
        const Vec3 offset = next - _phoneWalker;
        const float distance = glm::length(offset);
        _phoneWalker = distance <= step ? next : _phoneWalker + offset * (step / distance);
        avatar->RestoreLocomotion(_phoneWalker);
        _phoneArrivedAt = -1.0;
    }
    if (now >= _phonePoseAt) {
        _phonePoseAt = now + PoseIntervalSeconds;
        PublishPlayerPose(*_composition->Router(), ++_poseSequence, _phoneWalker, 0.0f);
    }
    if (glm::length(Flat(stand - _phoneWalker)) > 0.02f) {
        return;
    }
    if (_phoneArrivedAt < 0.0) {
        _phoneArrivedAt = now;
    }
    if (now - _phoneArrivedAt < ArrivalSettleSeconds) {
        return;
    }
    if (wiring.RescueOffered()) {
        // The boss's offer stands once his last line is heard: the opener takes it, as the call panel's accept
        // does (a paid one only with the coupons it costs).
        if (now >= _phonePressAt) {
            _phonePressAt = now + PressSeconds;
            if (state.Active->Id != _rescueTaken) {
                _rescueTaken = state.Active->Id;
                Say(_options.PlayerId + " opener: takes the boss's rescue " + _rescueTaken);
            }
            wiring.AcceptRescue();
        }
        return;
    }
    if (!Ringing(state)) {
        return;  // the boss is talking: wait by the phone
    }
    auto* target = phone->Object().GetComponent<Features::Interaction::InteractionTarget>();
    if (target == nullptr) {
        return;
    }
    if (!interaction->AimAt(target->Anchor().Position()) || interaction->Aimed() != target) {
        if (++_phoneAimFrames >= MaximumAimFrames) {
            _phoneAimFrames = 0;
            Say(_options.PlayerId + " opener: cannot see the phone from where it stands");
        }
        return;
    }
    if (now < _phonePressAt) {
        return;
    }
    _phonePressAt = now + PressSeconds;
    const std::string call = state.Active ? state.Active->Id : state.Pending.front().Id;
    if (call != _phoneAnswered) {
        _phoneAnswered = call;
        Say(_options.PlayerId + " opener: answers the boss's call " + call);
    }
    interaction->Press(Engine::Key::E);
}

}  // namespace Quorvane::Pellowick::Session::StoreBots
