/*
 * Pins the wire contract: the geometric limits, the validity of states and snapshots, the stock
 * rule bounds and the JSON form of the records. The validity tests start from a small machine that
 * passes and then change it, so each refusal can be traced to that change. The JSON tests write a
 * record, read it back and compare whole records through their defaulted equality, which makes a
 * field lost by the mapping visible when it holds something other than its default.
 */
#include "features/claw/shared/claw_wire.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Shared {
namespace {

namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;

// NaN compares false with both ends of a range, so a check that only rejects values below or above
// the limits would accept it. The cases using it demand a check that also fails on NaN.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Gives a machine whose pose at index i has id i, at a position inside the pose bounds. Rewards
// stay off and the stock, owner and attempt fields stay empty, so a test sets just the field it is
// about.
ClawState Machine(std::string id, std::int32_t slots) {
    ClawState state;
    state.Id = std::move(id);
    for (std::int32_t i = 0; i < slots; ++i) {
        state.Poses.push_back(ClawPose{i, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 0.0F});
    }
    return state;
}

TEST(ClawWireGeometry, FingersAimAndChute) {
    struct Case {
        std::vector<float> Angles;
        bool Valid;
    };
    // Both angle limits belong to the range: -25.1 and 35.1 pass, 35.2 fails. An empty list is
    // valid, but a partial or longer one (2 or 4 angles) is not.
    for (const auto& c : std::vector<Case>{{{}, true},
                                           {{-25.1F, 35.1F, 0.0F}, true},
                                           {{1.0F, 2.0F}, false},
                                           {{1.0F, 2.0F, 3.0F, 4.0F}, false},
                                           {{NaN, 0.0F, 0.0F}, false},
                                           {{35.2F, 0.0F, 0.0F}, false}}) {
        EXPECT_EQ(ClawWire::ValidFingers(c.Angles), c.Valid) << c.Angles.size();
    }
    // The chute edge itself is outside: x = -0.045 fails although z = 0.1 is well inside, so both
    // axes must pass.
    EXPECT_FALSE(ClawWire::OverChute(-0.045F, 0.1F));
    EXPECT_TRUE(ClawWire::OverChute(0.0F, 0.0F));
    // Unlike the chute edge, the aim limit is inclusive; a claw pushed right into a corner is
    // still a legal aim.
    EXPECT_TRUE(ClawWire::SafeAim(-0.27F, 0.27F));
    EXPECT_FALSE(ClawWire::SafeAim(0.28F, 0.0F));
    EXPECT_FALSE(ClawWire::SafeAim(0.0F, NaN));
}

TEST(ClawWireGeometry, PoseBounds) {
    struct Case {
        ClawPose Pose;
        bool Valid;
    };
    // Position limits are exclusive: X = 0.65 and Y = -0.2 fail exactly on the bound, while 0.64,
    // 1.79 and -0.99 pass just inside. Slot 47 is the last one. The final row puts NaN in RY, so
    // rotations have to be finite too.
    for (const auto& c : std::vector<Case>{{{0, 0.0F, 1.0F, 0.0F, 0, 0, 0}, true},
                                           {{47, 0.64F, 1.79F, -0.99F, 0, 0, 0}, true},
                                           {{48, 0.0F, 1.0F, 0.0F, 0, 0, 0}, false},
                                           {{-1, 0.0F, 1.0F, 0.0F, 0, 0, 0}, false},
                                           {{0, 0.0F, -0.2F, 0.0F, 0, 0, 0}, false},
                                           {{0, 0.65F, 1.0F, 0.0F, 0, 0, 0}, false},
                                           {{0, 0.0F, 1.0F, 0.0F, 0, NaN, 0}, false}}) {
        EXPECT_EQ(c.Pose.Valid(), c.Valid) << c.Pose.Id << " " << c.Pose.X << " " << c.Pose.Y;
    }
}

TEST(ClawWireState, ValidityCases) {
    EXPECT_TRUE(Machine("claw-a", 4).Valid());
    auto attempt = Machine("claw-a", 4);
    // Only the attempt id is set; the actor and the opportunity token stay empty.
    attempt.AttemptId = "claw-attempt-0123";
    EXPECT_FALSE(attempt.Valid());
    auto twice = Machine("claw-a", 4);
    // The entries differ in rarity but share slot 1.
    twice.Stock = {{1, 0}, {1, 2}};
    EXPECT_FALSE(twice.Valid());
    auto level = Machine("claw-a", 4);
    // Level keeps its default of 1, so the processed level would run ahead of it.
    level.ProcessedLevel = 2;
    EXPECT_FALSE(level.Valid());
    auto misplaced = Machine("claw-a", 4);
    // The ids become 0, 1, 3, 3, which breaks the match between index and id and also repeats a
    // slot.
    misplaced.Poses[2].Id = 3;
    EXPECT_FALSE(misplaced.Valid());
    auto prize = Machine("claw-a", 4);
    // Four poses cover slots 0 to 3, so 4 is the first slot past the end.
    prize.Prize = 4;
    EXPECT_FALSE(prize.Valid());
    auto unnamed = Machine("", 4);
    EXPECT_FALSE(unnamed.Valid());
    // Lengths are characters, not bytes.
    auto wide = Machine("claw-a", 4);
    // The character takes three bytes in UTF-8, so the accepted owner is 384 bytes long; a limit
    // of 128 bytes would already refuse the 43rd character.
    for (int i = 0; i < 128; ++i) {
        wide.Owner += "店";
    }
    EXPECT_TRUE(wide.Valid());
    wide.Owner += "店";
    EXPECT_FALSE(wide.Valid());

    auto rewarded = Machine("claw-a", 4);
    rewarded.RewardsEnabled = true;
    rewarded.Stock = {{2, 1}};
    EXPECT_TRUE(rewarded.IsInStock(2));
    EXPECT_FALSE(rewarded.IsInStock(1));
    // Rewards are off and the stock is empty here, yet slot 1 counts as in stock.
    EXPECT_TRUE(Machine("claw-a", 4).IsInStock(1));
}

TEST(ClawWireState, SnapshotMachinesAndOwners) {
    // Both owners are empty, which is no clash: two free machines may stand side by side.
    ClawSnapshot free{{Machine("a", 2), Machine("b", 2)}};
    EXPECT_TRUE(free.Valid());
    ClawSnapshot three{{Machine("a", 2), Machine("b", 2), Machine("c", 2)}};
    EXPECT_FALSE(three.Valid());
    ClawSnapshot shared = free;
    shared.Machines[0].Owner = "p1";
    shared.Machines[1].Owner = "p1";
    EXPECT_FALSE(shared.Valid());
    ClawSnapshot sameId{{Machine("a", 2), Machine("a", 2)}};
    EXPECT_FALSE(sameId.Valid());
}

TEST(ClawWireRules, StockRuleBounds) {
    // Maximum plus rotation is 36 + 12 = 48, exactly the number of slots, and still allowed.
    EXPECT_NO_THROW(ClawGameRules(2, 36, 3, 12, 1));
    struct Case {
        std::int32_t Initial, Maximum, Restock, Rotation, Age;
    };
    // The first row gives 40 + 9 = 49, one slot too many. Each later row breaks one other bound,
    // such as an initial stock of 11 with a maximum of 10.
    for (const auto& c : std::vector<Case>{{2, 40, 3, 9, 1},
                                           {0, 10, 1, 0, 1},
                                           {2, 10, 0, 0, 1},
                                           {2, 10, 1, -1, 1},
                                           {2, 49, 1, 0, 1},
                                           {2, 10, 1, 0, 0},
                                           {11, 10, 1, 0, 1}}) {
        try {
            ClawGameRules(c.Initial, c.Maximum, c.Restock, c.Rotation, c.Age);
            ADD_FAILURE() << c.Initial << "," << c.Maximum << "," << c.Restock << "," << c.Rotation;
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_STREQ(error.what(), "Invalid claw stock rules.");
        }
    }
}

TEST(ClawWireJson, RecordsRoundTripWithNulls) {
    ClawRequest request;
    EXPECT_EQ(request.Prize, -1);
    const auto plain = RecordJson::Write(request);
    // Empty optionals are written as explicit nulls, not left out.
    EXPECT_NE(plain.find("\"PersonalRequestId\":null"), std::string::npos) << plain;
    EXPECT_NE(plain.find("\"Poses\":null"), std::string::npos) << plain;
    request.Action = ClawAction::Frame;
    request.PersonalRequestId = "op-1";
    request.FingerAngles = {1.5F, -2.0F, 3.25F};
    // 0.1 and 1.2 have no exact binary form, so the equality below holds only if floats are
    // written with enough digits to read back the same value.
    request.Poses = std::vector<ClawPose>{{3, 0.1F, 1.2F, -0.1F, 10, 20, 30}};
    std::optional<ClawRequest> back;
    ASSERT_TRUE(RecordJson::TryRead(RecordJson::Write(request), back));
    EXPECT_EQ(*back, request);

    auto state = Machine("claw-a", 3);
    state.RewardsEnabled = true;
    state.Stock = {{0, 3}};
    ClawSnapshot snapshot{{state}};
    std::optional<ClawSnapshot> snapshotBack;
    ASSERT_TRUE(RecordJson::TryRead(RecordJson::Write(snapshot), snapshotBack));
    EXPECT_EQ(*snapshotBack, snapshot);

    ClawSave save{{ClawSavedMachine{"claw-a", 2, 1, 1, "", "", state.Poses,
                                    {ClawSavedPrize{0, 3, 2, "outfit.cap", "claw-0123456789abcdef0123456789abcdef"}}}}};
    std::optional<ClawSave> saveBack;
    ASSERT_TRUE(RecordJson::TryRead(RecordJson::Write(save), saveBack));
    EXPECT_EQ(*saveBack, save);

    std::optional<ClawRequest> bad;
    // Lease is unsigned: a negative number must fail the read, not wrap round to 4294967295.
    EXPECT_FALSE(RecordJson::TryRead("{\"Lease\":-1}", bad));
}

// A journalled grab start is resolved as the same request, now ResolveStart with the store's key.
TEST(ClawWireJson, AJournalledStartResolvesAsTheSameRequestWithTheStoresKey) {
    ClawRequest start;
    start.Machine = "claw.1";
    start.Action = ClawAction::Frame;
    start.Lease = 3;
    start.Cycle = 2;
    start.Phase = ClawPhase::Descending;
    start.PersonalRequestId = std::string(32, 'c');
    start.PersonalOperationSequence = 7;
    start.ExpectedPersonalRevision = 9;
    const auto resolved = ClawResolveStartPayload(RecordJson::Write(start), "store-key");
    ASSERT_TRUE(resolved);
    ClawRequest read;
    ASSERT_TRUE(RecordJson::TryReadObject(*resolved, read));
    // Only the action and the store key are changed in the copy, so comparing whole records proves
    // that the lease, cycle, request id and both operation numbers survive.
    auto expected = start;
    expected.Action = ClawAction::ResolveStart;
    expected.RecoveryStoreKey = "store-key";
    EXPECT_EQ(read, expected);
    EXPECT_FALSE(ClawResolveStartPayload("not a request", "store-key"));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Lottery::Shared
