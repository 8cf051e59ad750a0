#pragma once

// The store's side of the shared tutorial, free of the scene: which milestones
// one committed commit proves, the one line of guidance a device shows for the
// tutorial's step and what the device holds and sees, and whether the door
// panel is highlighted as the opening reminder of a later day.

#include <string_view>

#include "core/protocol/command_messages.hpp"
#include "features/progression/guidance/shared/tutorial_records.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

// The milestones proven by the domain events of one committed commit (None when it proves nothing). Events whose
// payload does not read as their record prove nothing; this never raises. An event is read only when it could prove
// a milestone outside `known` (what the caller holds already), and a customer or inventory commit only when its
// text does not already tell that it proves none.
Features::Tutorial::Shared::TutorialMilestone TutorialEvidence(
    const Networking::Protocol::CommitMessage& commit,
    Features::Tutorial::Shared::TutorialMilestone known = Features::Tutorial::Shared::TutorialMilestone::None);

// What the local player holds in the carry slot.
enum class TutorialHeld : std::uint8_t {
    Nothing,
    BoxWithUnits,
    EmptyBox,
    SomethingElse,
};

// What the guidance line is chosen from, captured by the device each frame.
struct TutorialHintInputs {
    bool ClientReady = false;
    bool TutorialReady = false;
    Features::Tutorial::Shared::TutorialMilestone Progress = Features::Tutorial::Shared::TutorialMilestone::None;
    // The boss phone wants its call answered (its introduction is due or a mandatory call rings or waits).
    bool BossCallDue = false;
    // After the call: the boss phone has introduced the business board and the tree's first agreement waits there.
    bool BoardAgreementDue = false;
    TutorialHeld Held = TutorialHeld::Nothing;
    // A product box with units left lies where a player may pick it up; likewise an empty one.
    bool LooseBoxWithUnits = false;
    bool LooseEmptyBox = false;
    // An order has boxes still to be delivered.
    bool OrderUndelivered = false;
    // A customer waits at a bound counter's station.
    bool CustomerWaitingAtCounter = false;
};

// The guidance line; empty when nothing is to be shown.
std::string_view TutorialHintText(const TutorialHintInputs& inputs);

// The opening reminder of a later day: from day 2, while the day is in preparation and the hint targets nothing,
// the door panel is highlighted.
bool TutorialOpeningReminder(bool clientReady, std::int32_t dayNumber, bool preparation, bool hintHasTarget);

}  // namespace Quorvane::Pellowick::Session::StoreDay
