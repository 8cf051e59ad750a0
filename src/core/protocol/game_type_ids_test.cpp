/*
 * Walks the whole list of game type ids to check that each entry has an owner and a nonzero id
 * unique within its kind, then looks up single ids to check that a number counts only under the
 * kind it is listed for.
 */
#include "core/protocol/game_type_ids.hpp"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace Quorvane::Pellowick::Networking::Protocol {
namespace {

TEST(GameTypeIdsTest, NoTwoOwnersShareAnIdOfOneKind) {
    // Keyed by kind and id together, so one number may serve two kinds.
    std::set<std::pair<GameTypeIdKind, std::uint16_t>> seen;
    for (const GameTypeId& entry : GameTypeIdList::All) {
        EXPECT_NE(entry.Id, 0) << entry.Owner << " " << entry.Name;  // 0 is reserved in every kind
        EXPECT_FALSE(entry.Owner.empty());
        EXPECT_TRUE(seen.emplace(entry.Kind, entry.Id).second)
            << "id " << entry.Id << " listed twice (" << entry.Owner << ", " << entry.Name << ")";
    }
}

TEST(GameTypeIdsTest, LivePreviewIsApartFromCombat) {
    static_assert(GameEphemeralStateIds::ConstructionPreview != GameEphemeralStateIds::CombatRagdollPose);
    EXPECT_TRUE(IsListedGameTypeId(GameTypeIdKind::EphemeralState, GameEphemeralStateIds::ConstructionPreview));
    EXPECT_TRUE(IsListedGameTypeId(GameTypeIdKind::Command, 240));
    EXPECT_FALSE(IsListedGameTypeId(GameTypeIdKind::EphemeralState, 240));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Protocol
