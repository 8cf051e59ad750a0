// The hooks a store needs from its composition, each over a host composed as the window and the headless host
// compose one: every row holds only while the composition sets its hook.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/crypto/random.hpp"
#include "features/personal/server/wardrobe_authority.hpp"
#include "features/social/server/room_player_authority.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"
#include "session/store_day/wiring/wardrobe/wardrobe_wiring.hpp"
#include "session/store_room/store_room_composition_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Testing::ComposedHost;

struct HookRow {
    const char* Hook;
    std::function<bool(ComposedHost&)> Reaches;
};

const HookRow Hooks[] = {
    {"the checkpoint request reaches the checkpoint module",
     [](ComposedHost& host) {
         const auto& request = host.Device().Store()->RewardedAdsCheckpoint();
         if (!request) {
             return false;
         }
         bool asked = false;
         const auto heard = host.Device().Checkpoint()->CheckpointRequested().Subscribe([&] { asked = true; });
         const auto before = host.Device().SavedCheckpointRevision();
         request();
         return asked && host.StepUntilWritten([&] { return host.Device().SavedCheckpointRevision() > before; });
     }},
    {"world feedback reaches the scene's audio",
     [](ComposedHost& host) {
         host.Heard().clear();
         const auto at = host.LocalPlayerPosition();
         host.Device().Store()->PlayWorldFeedback("cleaning.complete", at.x + 1.0f, at.y, at.z, 1.0f);
         return host.Heard() == std::vector<std::string>{"cleaning.complete"};
     }},
    {"the wardrobe authority credits a duplicate's cash to the till",
     [](ComposedHost& host) {
         auto* wardrobe = host.Device().Store()->Wardrobe().Authority();
         if (wardrobe == nullptr || !wardrobe->CreditDuplicate) {
             return false;
         }
         const auto before = host.PrimaryCents();
         host.Device().Composition()->Server()->Commands().EnqueueSystemPlan(
             "duplicate-cash", wardrobe->CreditDuplicate(Crypto::NewRandomHexId128(), 150, StoreRoomHostPlayerId));
         return host.StepUntil([&] { return host.PrimaryCents() == before + 150; });
     }},
    {"an online room's players keep their verified ids",
     [](ComposedHost& host) {
         const auto* players = host.Device().Store()->Social().PlayersHost();
         return players != nullptr && players->IdentitiesVerified();
     }},
    {"the car order panel names its carrier by the room's display names",
     [](ComposedHost& host) {
         return static_cast<bool>(host.Device().Store()->Services().PlayerDisplayName);
     }},
};

class StoreRoomComposition : public ComposedHost {};

TEST_F(StoreRoomComposition, EveryHookTheProgramsNeedIsSet) {
    for (const auto& row : Hooks) {
        SCOPED_TRACE(row.Hook);
        EXPECT_TRUE(row.Reaches(*this));
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
