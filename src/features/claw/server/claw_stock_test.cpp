/*
 * Checks ClawStockRules with a predictable prize source, random source and receipt maker, so slots
 * and counts can be worked out by hand. The tests fill a machine first, then move Day or Level
 * forward themselves and call Rotate, as a new day would. They cover the pose slot minimum, a
 * newly unlocked outfit meeting a full machine, and the choice of slots when old prizes leave.
 */
#include "features/claw/server/claw_stock.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "features/claw/server/claw_machine_rules.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Server {
namespace {

using Shared::ClawGameRules;
using Shared::ClawSavedPrize;
using Shared::ClawState;

class FakePrizes final : public IClawPrizeSource {
public:
    bool NewContent = false;

    std::optional<ClawPrizeDefinition> DrawPrize(std::int32_t, std::int32_t seed) const override {
        return ClawPrizeDefinition{"outfit.old." + std::to_string(seed % 7), 1};
    }
    std::optional<ClawPrizeDefinition> DrawNewPrize(std::int32_t previous, std::int32_t level,
                                                    std::int32_t) const override {
        // Follows the range (previous, level]: once the processed level has caught up, there is
        // nothing new to offer.
        if (!NewContent || level <= previous) {
            return std::nullopt;
        }
        return ClawPrizeDefinition{"outfit.new", 2};
    }
    bool ValidPrize(const std::string& outfit, std::int32_t) const override { return !outfit.empty(); }
    std::int32_t ResolveSavedRarity(const std::string&, std::int32_t rarity) const override { return rarity; }
    bool UnlockBlocked(const std::string&) const override { return false; }
};

ClawState Slots(std::int32_t count) {
    ClawState state;
    state.Id = "claw-a";
    state.RewardsEnabled = true;
    for (std::int32_t i = 0; i < count; ++i) {
        state.Poses.push_back(ClawMachineRules::HomePose(i));
    }
    return state;
}

ClawRandom Counter() {
    // Each call of Counter starts a new sequence at 1000003. It stays within the range promised
    // for ClawRandom for 2147 draws, far more than the seven Fill takes per drawn prize.
    return [n = 0]() mutable { return n += 1000003; };
}

ClawReceiptIds Receipts() {
    // 31 zeros and one digit make the 32 digits of a receipt; the digit repeats after ten
    // receipts.
    return [n = 0]() mutable { return "claw-" + std::string(31, '0') + std::to_string(++n % 10); };
}

bool HasOutfit(const std::vector<ClawSavedPrize>& prizes, const std::string& outfit) {
    for (const auto& prize : prizes) {
        if (prize.OutfitId == outfit) {
            return true;
        }
    }
    return false;
}

TEST(ClawStockFill, FillsFreeSlotsWithPosesOnThePile) {
    FakePrizes source;
    // Maximum 4 plus rotation 1 needs five pose slots. Five pass, and the four further down throw
    // although only three prizes are asked for.
    ClawStockRules stock(ClawGameRules(3, 4, 2, 1, 2), source, Receipts());
    auto state = Slots(5);
    const auto prizes = stock.Fill(state, {}, 3, std::nullopt, std::nullopt, Counter());
    ASSERT_EQ(prizes.size(), 3U);
    EXPECT_EQ(state.Stock.size(), 3U);
    for (const auto& prize : prizes) {
        const auto& pose = state.Poses[static_cast<std::size_t>(prize.Id)];
        EXPECT_GE(pose.Y, 1.25F);
        EXPECT_TRUE(pose.Valid());
        EXPECT_EQ(prize.AddedDay, 1);
    }
    EXPECT_TRUE(state.Valid());

    auto small = Slots(4);
    EXPECT_THROW(stock.Fill(small, {}, 3, std::nullopt, std::nullopt, Counter()), Foundation::InvalidOperationError);
}

TEST(ClawStockRotate, NewContentOnAFullMachine) {
    FakePrizes source;
    source.NewContent = true;
    struct Case {
        const char* Name;
        std::int32_t Rotation;
        bool NewOutfitStocked;
    };
    for (const auto& c : std::vector<Case>{{"no rotation: waits", 0, false}, {"rotation: oldest out", 1, true}}) {
        // Four prizes fill the maximum, so there is no restock, and on day 2 they are one day old
        // against a minimum of 5. With rotation 1, slot 0 leaves by the tie on the lower slot and
        // the new outfit goes to slot 4, the one unused slot.
        ClawStockRules stock(ClawGameRules(4, 4, 1, c.Rotation, 5), source, Receipts());
        auto state = Slots(5);
        const auto initial = stock.Fill(state, {}, 4, std::nullopt, std::nullopt, Counter());
        state.Day = 2;
        state.Level = 3;
        const auto lease = state.Lease;
        std::vector<ClawSavedPrize> rotated;
        ASSERT_NO_THROW(rotated = stock.Rotate(state, initial, Counter())) << c.Name;
        EXPECT_EQ(HasOutfit(rotated, "outfit.new"), c.NewOutfitStocked) << c.Name;
        EXPECT_EQ(state.ProcessedLevel, c.NewOutfitStocked ? 3 : 1) << c.Name;
        EXPECT_EQ(state.Lease, lease + (c.NewOutfitStocked ? 1U : 0U)) << c.Name;
        EXPECT_EQ(rotated.size(), 4U) << c.Name;
        EXPECT_TRUE(state.Valid()) << c.Name;
    }
}

TEST(ClawStockRotate, OldPrizesLeaveAndNewOnesTakeOtherSlots) {
    FakePrizes source;
    ClawStockRules stock(ClawGameRules(2, 3, 1, 1, 2), source, Receipts());
    auto state = Slots(4);
    auto prizes = stock.Fill(state, {}, 2, std::nullopt, std::nullopt, Counter());
    state.Day = 3;
    // Both prizes are 2 days old and may leave, but rotation 1 takes just slot 0. One restock and
    // one replacement follow, so two prizes are added.
    const auto rotated = stock.Rotate(state, prizes, Counter());
    // Slot 0 (oldest) leaves; the restock and its replacement skip every slot used that morning.
    ASSERT_EQ(rotated.size(), 3U);
    EXPECT_EQ(rotated[0].Id, 1);
    EXPECT_EQ(rotated[1].Id, 2);
    EXPECT_EQ(rotated[2].Id, 3);
    EXPECT_EQ(rotated[1].AddedDay, 3);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Lottery::Server
