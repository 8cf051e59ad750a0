// The events ids must be listed in the game's id list (which refuses two owners of one id).

#include "core/protocol/game_type_ids.hpp"
#include "features/events/shared/begging_records.hpp"
#include "features/events/shared/radio_rules.hpp"
#include "features/events/shared/event_day_rules.hpp"

namespace Quorvane::Pellowick::Features::Events::Shared {
namespace {

using Begging::Shared::BeggingWire;
using Networking::Protocol::GameTypeIdKind;
using Networking::Protocol::IsListedGameTypeId;
using Radio::Shared::RadioWire;
using SpecialEvents::Shared::SpecialEventWire;

static_assert(IsListedGameTypeId(GameTypeIdKind::Command, RadioWire::Command));
static_assert(IsListedGameTypeId(GameTypeIdKind::Event, RadioWire::Event));
static_assert(IsListedGameTypeId(GameTypeIdKind::SnapshotSection, RadioWire::Snapshot));
static_assert(IsListedGameTypeId(GameTypeIdKind::Command, BeggingWire::Command));
static_assert(IsListedGameTypeId(GameTypeIdKind::Event, BeggingWire::Event));
static_assert(IsListedGameTypeId(GameTypeIdKind::SnapshotSection, BeggingWire::Snapshot));
static_assert(IsListedGameTypeId(GameTypeIdKind::SaveSection, BeggingWire::Save));
static_assert(IsListedGameTypeId(GameTypeIdKind::Command, SpecialEventWire::Start));
static_assert(IsListedGameTypeId(GameTypeIdKind::Command, SpecialEventWire::Stop));
static_assert(IsListedGameTypeId(GameTypeIdKind::Event, SpecialEventWire::Event));
static_assert(IsListedGameTypeId(GameTypeIdKind::Event, SpecialEventWire::TipFeedback));
static_assert(IsListedGameTypeId(GameTypeIdKind::SnapshotSection, SpecialEventWire::Snapshot));
static_assert(IsListedGameTypeId(GameTypeIdKind::SaveSection, SpecialEventWire::Save));

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Events::Shared
