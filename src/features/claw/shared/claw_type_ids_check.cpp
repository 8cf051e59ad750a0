// The claw ids must be listed in the game's id list (which refuses two owners of one id).

#include "core/protocol/game_type_ids.hpp"
#include "features/claw/shared/claw_wire.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Shared {
namespace {

using Networking::Protocol::GameTypeIdKind;
using Networking::Protocol::IsListedGameTypeId;

static_assert(IsListedGameTypeId(GameTypeIdKind::Command, ClawWire::Command));
static_assert(IsListedGameTypeId(GameTypeIdKind::Event, ClawWire::Event));
static_assert(IsListedGameTypeId(GameTypeIdKind::SnapshotSection, ClawWire::Snapshot));
static_assert(IsListedGameTypeId(GameTypeIdKind::SaveSection, ClawWire::Save));

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Lottery::Shared
