// The events ids must be listed in the game's id list (which refuses two owners of one id).

#include "core/protocol/game_type_ids.hpp"
#include "features/events/shared/begging_records.hpp"
#include "features/events/shared/combat_records.hpp"
#include "features/events/shared/traffic_records.hpp"
#include "features/events/shared/radio_rules.hpp"
#include "features/events/shared/event_day_rules.hpp"

namespace Quorvane::Pellowick::Features::Events::Shared {
namespace {

using Begging::Shared::BeggingWire;
using Combat::Shared::CombatWire;
using Traffic::Shared::TrafficWire;
using Networking::Protocol::GameTypeIdKind;
using Networking::Protocol::IsListedGameTypeId;
using Radio::Shared::RadioWire;
using SpecialEvents::Shared::SpecialEventWire;

// Checks at compile time that the ids used by the radio, begging, special events, combat and
// traffic appear in the game's id list. Each assertion asks about one wire constant together with
// the kind of thing it identifies. Nothing here runs: an id that fails its check stops the build.
// The constants are named one by one, so a new wire id is covered only once a line for it is
// added.
static_assert(IsListedGameTypeId(GameTypeIdKind::Command, RadioWire::Command));
static_assert(IsListedGameTypeId(GameTypeIdKind::Event, RadioWire::Event));
static_assert(IsListedGameTypeId(GameTypeIdKind::SnapshotSection, RadioWire::Snapshot));
// Begging also has a save section, so its id for stored data is checked along with the other
// three; the radio has no such line.
static_assert(IsListedGameTypeId(GameTypeIdKind::Command, BeggingWire::Command));
static_assert(IsListedGameTypeId(GameTypeIdKind::Event, BeggingWire::Event));
static_assert(IsListedGameTypeId(GameTypeIdKind::SnapshotSection, BeggingWire::Snapshot));
static_assert(IsListedGameTypeId(GameTypeIdKind::SaveSection, BeggingWire::Save));
// Starting and stopping are separate commands, and tip feedback is an event beside the general
// one, so this feature needs six assertions.
static_assert(IsListedGameTypeId(GameTypeIdKind::Command, SpecialEventWire::Start));
static_assert(IsListedGameTypeId(GameTypeIdKind::Command, SpecialEventWire::Stop));
static_assert(IsListedGameTypeId(GameTypeIdKind::Event, SpecialEventWire::Event));
static_assert(IsListedGameTypeId(GameTypeIdKind::Event, SpecialEventWire::TipFeedback));
static_assert(IsListedGameTypeId(GameTypeIdKind::SnapshotSection, SpecialEventWire::Snapshot));
static_assert(IsListedGameTypeId(GameTypeIdKind::SaveSection, SpecialEventWire::Save));
static_assert(IsListedGameTypeId(GameTypeIdKind::Command, CombatWire::Attack));
static_assert(IsListedGameTypeId(GameTypeIdKind::Event, CombatWire::Event));
static_assert(IsListedGameTypeId(GameTypeIdKind::SnapshotSection, CombatWire::Snapshot));
// Poses are checked as ephemeral state, a kind apart from the snapshot section above.
static_assert(IsListedGameTypeId(GameTypeIdKind::EphemeralState, CombatWire::Pose));
static_assert(IsListedGameTypeId(GameTypeIdKind::Event, TrafficWire::Event));
static_assert(IsListedGameTypeId(GameTypeIdKind::SnapshotSection, TrafficWire::Snapshot));
static_assert(IsListedGameTypeId(GameTypeIdKind::EphemeralState, TrafficWire::Pose));

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Events::Shared
