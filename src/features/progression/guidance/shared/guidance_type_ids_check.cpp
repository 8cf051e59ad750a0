// The guidance ids must be listed in the game's id list (which refuses two owners of one id).

#include "core/protocol/game_type_ids.hpp"
#include "features/progression/guidance/shared/boss_phone_records.hpp"
#include "features/progression/guidance/shared/store_onboarding.hpp"
#include "features/progression/guidance/shared/tutorial_records.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Shared {
namespace {

using Networking::Protocol::GameTypeIdKind;
using Networking::Protocol::IsListedGameTypeId;

// Checked while compiling, so an id that is not listed stops the build. The kind is passed along
// with the number, so both have to agree with the list. The lines are written by hand: a new wire
// constant is covered only once it has its own line here.
static_assert(IsListedGameTypeId(GameTypeIdKind::Event, TutorialWire::Event));
static_assert(IsListedGameTypeId(GameTypeIdKind::SnapshotSection, TutorialWire::Snapshot));
static_assert(IsListedGameTypeId(GameTypeIdKind::SaveSection, TutorialWire::Save));
static_assert(IsListedGameTypeId(GameTypeIdKind::Event, StoreOnboardingWire::Event));
static_assert(IsListedGameTypeId(GameTypeIdKind::SnapshotSection, StoreOnboardingWire::Snapshot));
static_assert(IsListedGameTypeId(GameTypeIdKind::SaveSection, StoreOnboardingWire::Save));
// The phone also has a command id, because players send it requests; the two features above have
// an event, a snapshot and a save id.
static_assert(IsListedGameTypeId(GameTypeIdKind::Command, BossPhoneWire::Command));
static_assert(IsListedGameTypeId(GameTypeIdKind::Event, BossPhoneWire::Event));
static_assert(IsListedGameTypeId(GameTypeIdKind::SnapshotSection, BossPhoneWire::Snapshot));
static_assert(IsListedGameTypeId(GameTypeIdKind::SaveSection, BossPhoneWire::Save));

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Tutorial::Shared
