// The social ids must be listed in the game's id list (which refuses two owners of one id).

#include "core/protocol/game_type_ids.hpp"
#include "features/social/shared/chat_rules.hpp"
#include "features/social/shared/room_player_rules.hpp"
#include "features/social/shared/store_appearance_rules.hpp"

namespace Quorvane::Pellowick::Features::Social::Shared {
namespace {

using Networking::Protocol::GameTypeIdKind;
using Networking::Protocol::IsListedGameTypeId;
using Chat::Shared::ChatRules;
using RoomPlayers::Shared::RoomPlayerRules;
using StoreManagement::Shared::StoreAppearanceRules;

// These checks run at compile time and produce no code: an id changed in its rules but not in the
// list stops the build here.
static_assert(IsListedGameTypeId(GameTypeIdKind::Command, ChatRules::Command));
static_assert(IsListedGameTypeId(GameTypeIdKind::Event, ChatRules::Event));
static_assert(IsListedGameTypeId(GameTypeIdKind::SnapshotSection, ChatRules::Snapshot));
static_assert(IsListedGameTypeId(GameTypeIdKind::Command, RoomPlayerRules::Command));
// The room player rules have two event ids, 651 for the permission state and 653 for the notice,
// so each needs its own line.
static_assert(IsListedGameTypeId(GameTypeIdKind::Event, RoomPlayerRules::Event));
static_assert(IsListedGameTypeId(GameTypeIdKind::Event, RoomPlayerRules::NoticeEvent));
// The kind must match how the id is used: 652 is a snapshot section, not an event. A new id in any
// of these rules needs a line here to be covered.
static_assert(IsListedGameTypeId(GameTypeIdKind::SnapshotSection, RoomPlayerRules::Snapshot));
static_assert(IsListedGameTypeId(GameTypeIdKind::Command, StoreAppearanceRules::Command));
static_assert(IsListedGameTypeId(GameTypeIdKind::Event, StoreAppearanceRules::Event));
static_assert(IsListedGameTypeId(GameTypeIdKind::SnapshotSection, StoreAppearanceRules::Snapshot));
static_assert(IsListedGameTypeId(GameTypeIdKind::SaveSection, StoreAppearanceRules::Save));

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Social::Shared
