/*
 * Exercises ClawSaveRules on one small hand-built save: refusals with their exact messages, the
 * rebuilding of machines, and the capture of live state back into a save. A stub prize source
 * decides through its two fields which outfit is blocked and whether a draw can replace it. Save()
 * returns a fresh valid save on each call, so a case can damage its own copy in one place. The
 * capture test starts from a built restore, which makes it a round trip.
 */
#include "features/claw/server/claw_save_rules.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "features/claw/server/claw_machine_rules.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Server {
namespace {

using Shared::ClawSave;
using Shared::ClawSavedMachine;
using Shared::ClawSavedPrize;

class Wardrobe final : public IClawPrizeSource {
public:
    std::string Blocked;
    bool Replaceable = true;

    std::optional<ClawPrizeDefinition> DrawPrize(std::int32_t, std::int32_t seed) const override {
        // Handing back the blocked outfit itself makes the replacement as unusable as the prize it
        // should replace, so Build runs out of choices.
        if (!Replaceable) {
            return ClawPrizeDefinition{Blocked, 1};
        }
        // The outfit depends on the seed alone, so equal seeds give equal outfits. The unsigned
        // cast keeps the suffix in 0..96; a wrapped seed of -5 would otherwise end in "-5".
        return ClawPrizeDefinition{"outfit.draw." + std::to_string(static_cast<std::uint32_t>(seed) % 97), 1};
    }
    std::optional<ClawPrizeDefinition> DrawNewPrize(std::int32_t, std::int32_t, std::int32_t) const override {
        return std::nullopt;
    }
    bool ValidPrize(const std::string& outfit, std::int32_t) const override { return !outfit.empty(); }
    std::int32_t ResolveSavedRarity(const std::string& outfit, std::int32_t rarity) const override {
        // A negative rarity means the prize may not be kept; the unknown rarity case relies on
        // this id.
        return outfit == "outfit.gone" ? -1 : rarity;
    }
    bool UnlockBlocked(const std::string& outfit) const override { return outfit == Blocked; }
};

// Four poses are just enough for the rules used below: maximum stock 3 plus rotation 1. The prizes
// sit in slots 0 and 1, added on days 1 and 3, so neither is newer than the machine's day 3.
ClawSave Save() {
    ClawSavedMachine machine;
    machine.Id = "claw-a";
    machine.Day = 3;
    machine.Level = 2;
    machine.ProcessedLevel = 2;
    for (std::int32_t i = 0; i < 4; ++i) {
        machine.Poses.push_back(ClawMachineRules::HomePose(i));
    }
    machine.Poses[1].Y = 0.3F;  // fell off the pile
    machine.Prizes = {{0, 1, 1, "outfit.cap", "claw-00000000000000000000000000000000"},
                      {1, 2, 3, "outfit.coat", "claw-11111111111111111111111111111111"}};
    return ClawSave{{machine}};
}

TEST(ClawSaveRules, RefusedSaves) {
    const Shared::ClawGameRules rules(2, 3, 1, 1, 1);
    Wardrobe wardrobe;
    auto late = Save();
    late.Machines[0].Prizes[0].AddedDay = 4;
    auto receipt = Save();
    receipt.Machines[0].Prizes[1].ReceiptId = receipt.Machines[0].Prizes[0].ReceiptId;
    auto gone = Save();
    gone.Machines[0].Prizes[0].OutfitId = "outfit.gone";
    auto twice = Save();
    twice.Machines.push_back(twice.Machines[0]);
    auto pending = Save();
    // The second machine gets its own id and no prizes, so it repeats neither the id nor the
    // receipts of the first. What they share is the actor p1, under two different attempt ids.
    pending.Machines.push_back(pending.Machines[0]);
    pending.Machines[1].Id = "claw-b";
    pending.Machines[1].Prizes.clear();
    pending.Machines[0].PendingActor = pending.Machines[1].PendingActor = "p1";
    pending.Machines[0].PendingAttemptId = "claw-attempt-a";
    pending.Machines[1].PendingAttemptId = "claw-attempt-b";
    auto fewPoses = Save();
    fewPoses.Machines[0].Poses.resize(3);
    auto state = Save();
    // Processed level 3 is above level 2, a relation ClawState::Valid refuses too.
    state.Machines[0].ProcessedLevel = 3;
    struct Case {
        const char* Name;
        ClawSave Save;
        const char* Text;
    };
    for (const auto& c : std::vector<Case>{{"added after day", late, "Unknown claw saved prize."},
                                           {"repeated receipt", receipt, "Unknown claw saved prize."},
                                           {"unknown rarity", gone, "Unknown claw saved prize."},
                                           {"repeated machine", twice, "Invalid claw save contents."},
                                           {"too few poses", fewPoses, "Invalid claw save contents."},
                                           {"invalid state", state, "Invalid claw save state."},
                                           {"pending twice", pending, "Duplicate pending claw attempt."}}) {
        try {
            ClawSaveRules::Validate(c.Save, &rules, &wardrobe);
            // Reached when Validate accepted the save; the case name tells which one.
            ADD_FAILURE() << c.Name;
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_STREQ(error.what(), c.Text) << c.Name;
        }
    }
    EXPECT_NO_THROW(ClawSaveRules::Validate(Save(), &rules, &wardrobe));
}

TEST(ClawSaveRules, BuildRecoversAndReplacesBlockedPrizesStably) {
    const Shared::ClawGameRules rules(2, 3, 1, 1, 1);
    Wardrobe wardrobe;
    wardrobe.Blocked = "outfit.coat";
    const auto first = ClawSaveRules::Build(Save(), &rules, &wardrobe);
    // A second build from an equal save must pick the same replacement, since the seed comes from
    // the receipt and not from a running random source.
    const auto second = ClawSaveRules::Build(Save(), &rules, &wardrobe);
    ASSERT_EQ(first.State.Machines.size(), 1U);
    const auto& prizes = first.Contents.at("claw-a");
    EXPECT_NE(prizes[1].OutfitId, "outfit.coat");
    EXPECT_EQ(prizes[1].OutfitId, second.Contents.at("claw-a")[1].OutfitId);
    EXPECT_EQ(prizes[1].ReceiptId, "claw-11111111111111111111111111111111");
    EXPECT_EQ(prizes[1].AddedDay, 3);
    // The saved height 0.3 is a valid pose, so the save is accepted, yet the prize returns to its
    // home pose.
    EXPECT_EQ(first.State.Machines[0].Poses[1], ClawMachineRules::HomePose(1));
    EXPECT_TRUE(first.State.Valid());

    wardrobe.Replaceable = false;
    try {
        ClawSaveRules::Build(Save(), &rules, &wardrobe);
        ADD_FAILURE() << "blocked replacement accepted";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "No unlocked replacement for saved claw prize.");
    }
}

TEST(ClawSaveRules, CaptureKeepsPendingAttemptAndSkipsPlainMachines) {
    const auto restored = ClawSaveRules::Build(Save(), nullptr, nullptr);
    auto state = restored.State;
    state.Machines[0].AttemptActor = "p1";
    state.Machines[0].AttemptId = "claw-attempt-0123";
    // This machine has no entry in the restored contents, and the capture is expected to leave it
    // out.
    Shared::ClawState plain;
    plain.Id = "claw-b";
    state.Machines.push_back(plain);
    const auto save = ClawSaveRules::Capture(state, restored.Contents);
    ASSERT_EQ(save.Machines.size(), 1U);
    EXPECT_EQ(save.Machines[0].PendingActor, "p1");
    EXPECT_EQ(save.Machines[0].Prizes, Save().Machines[0].Prizes);
    EXPECT_EQ(ClawSaveRules::ReplacementSeed(""), 17);
    // One step of the seed: 17 x 31 = 527, plus 97 for 'a', gives 624.
    EXPECT_EQ(ClawSaveRules::ReplacementSeed("a"), 17 * 31 + 'a');
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Lottery::Server
