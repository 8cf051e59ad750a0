// The hooks a store needs from its composition, each over a host composed as the window and the headless host
// compose one: every row holds only while the composition sets its hook.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/crypto/random.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "features/personal/server/wardrobe_authority.hpp"
#include "features/progression/client/business_growth_replica.hpp"
#include "features/social/server/room_player_authority.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"
#include "session/store_day/wiring/wardrobe/wardrobe_wiring.hpp"
#include "session/store_room/store_room_composition_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Testing::ComposedHost;

// One row is a name for the failure trace and a check over the composed host. The check answers
// false instead of asserting, so a hook that is not set fails its own row and the later rows still
// run.
struct HookRow {
    const char* Hook;
    std::function<bool(ComposedHost&)> Reaches;
};

// The rows run top to bottom over one host, so what a row changes is still there for the next: the
// till keeps its 150 cents, for instance. Rows that count something therefore compare with a value
// read just before they act.
const HookRow Hooks[] = {
    {"the checkpoint request reaches the checkpoint module",
     [](ComposedHost& host) {
         const auto& request = host.Device().Store()->RewardedAdsCheckpoint();
         if (!request) {
             return false;
         }
         bool asked = false;
         // Subscribed before the request, and the flag is read straight after it, before the host
         // takes a step: the event has to be raised inside the call itself.
         const auto heard = host.Device().Checkpoint()->CheckpointRequested().Subscribe([&] { asked = true; });
         const auto before = host.Device().SavedCheckpointRevision();
         request();
         // A silent event ends the row here without waiting for a write. Otherwise the saved
         // revision must pass the one read before the request, so an earlier save does not count.
         return asked && host.StepUntilWritten([&] { return host.Device().SavedCheckpointRevision() > before; });
     }},
    {"world feedback reaches the scene's audio",
     [](ComposedHost& host) {
         // The whole list is compared below, so a sound left from earlier would fail the row, as
         // would a second sound from this call.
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
         // The plan is only queued here and the credit arrives as the host steps. With 1000 cents
         // before, the row waits for exactly 1150.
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
         // Checks only that the name source is set; it is not called.
         return static_cast<bool>(host.Device().Store()->Services().PlayerDisplayName);
     }},
    {"the tutorial hears when the boss phone sends the players to the business board",
     [](ComposedHost& host) {
         return static_cast<bool>(host.Device().Store()->Services().BoardAgreementDue);
     }},
    {"the drone pad change asks the drone authority",
     [](ComposedHost& host) {
         const auto& plan = host.Device().Construction().DronePadPlan();
         // Accepted once the drone rests on its pad (its first change may still be waiting for its commit).
         return plan && host.StepUntil([&] {
                    // The plan is asked for anew each time the condition is tried and is not
                    // queued, so the row itself changes no pad.
                    return plan(Construction::Shared::StockroomConstruction::StarterDroneId).Accepted();
                });
     }},
    {"the GM panel's special-event source is given",
     [](ComposedHost& host) {
         auto& social = host.Device().Store()->Social();
         // The panel comes with the scene's UI root on the store's HUD tick, both of which a window's HUD gives.
         if (!host.UiRoot().IsInitialized()) {
             host.UiRoot().Initialize({});
         }
         // Each try ticks the HUD by hand before it looks for the panel, and the label is read
         // only once the panel exists.
         return host.StepUntil([&] {
                    host.Device().Store()->TickPresentation(Testing::FrameSeconds);
                    return social.GmPanel() != nullptr;
                }) &&
                social.GmPanel()->Controller()->SpecialStatusLabel() == "当前事件：空闲";
     }},
    {"the licence catalogue the ordering and inventory pages filter by is given",
     [](ComposedHost& host) {
         const auto& licences = host.Device().Content().Licences;
         return licences != nullptr && !licences->Rows().empty();
     }},
    // Last: the host's mirror of the business tree is moved on by hand here.
    {"the stockroom expansion reaches construction mode",
     [](ComposedHost& host) {
         auto* growth = host.Device().Store()->BusinessGrowth();
         if (growth == nullptr || !growth->Replica()->IsReady()) {
             return false;
         }
         auto grown = growth->Replica()->Capture();
         // One revision above the captured one, 7 to 8 say, makes this a later state than the
         // mirror holds.
         grown.Revision += 1;
         for (const char* node : {"tree.root", "tree.storage.1", "tree.yard"}) {
             grown.Projects.push_back({node, 0, 0, 0, 0, {}, true});
         }
         growth->Replica()->Apply(Features::BusinessGrowth::Shared::BusinessGrowthJson::Write(grown));
         // Read with no step in between: applying the mirror has to reach the construction catalog
         // by itself.
         return host.Device().Construction().Catalog().ShowExpandedStockroom();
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
