/*
 * Pins the exact JSON text of the construction records and the limits on poses and ids. Round
 * trips go through ExpectRoundTrip, which writes a record, compares the text and reads it back,
 * while refusals go through ExpectRefused. Progress and Instance supply sample records whose
 * expected text stands beside them as constants, and the larger records are checked by splicing
 * those constants into their own text. A renamed, reordered or added member therefore has to be
 * changed here as well.
 */
#include "features/construction/shared/construction_records.hpp"

#include <gtest/gtest.h>

#include <climits>

#include "features/construction/shared/construction_json.hpp"
#include "features/construction/shared/construction_wire_contract.hpp"

namespace Quorvane::Pellowick::Construction::Shared {
namespace {

// The text is compared character for character, so member names, their order and explicit nulls
// are all fixed. Reading the same text back must then give an equal record, which catches a member
// that is written but not read.
template <class T>
void ExpectRoundTrip(const T& record, const std::string& expected) {
    const std::string text = ConstructionJson::Write(record);
    EXPECT_EQ(text, expected);
    std::optional<T> read;
    std::string error;
    // ASSERT leaves the helper here on failure, so the dereference below is not reached with an
    // empty optional.
    ASSERT_TRUE(ConstructionJson::TryRead(text, read, &error)) << error;
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, record);
}

// A refusal has three parts: TryRead returns false, the output stays empty rather than half
// filled, and the message contains errorPart. It is a substring match, so a caller can give just
// the member path and leave the wording open.
template <class T>
void ExpectRefused(const std::string& text, const std::string& errorPart) {
    std::optional<T> read;
    std::string error;
    EXPECT_FALSE(ConstructionJson::TryRead(text, read, &error)) << text;
    EXPECT_FALSE(read.has_value());
    EXPECT_NE(error.find(errorPart), std::string::npos) << error;
}

// The two counts differ, so a mapping that swapped them would fail the comparison.
StoreExpansionProgress Progress() {
    StoreExpansionProgress progress;
    progress.OpenedCount = 1;
    progress.PurchasedCount = 2;
    progress.GeometrySignature = "0:-23,23,-19,7;";
    return progress;
}

// Must stay the exact text of Progress(), because it is also spliced into the commit, snapshot and
// save texts.
constexpr const char* ProgressJson =
    R"({"Version":1,"OpenedCount":1,"PurchasedCount":2,"LegacyLayout":false,"GeometrySignature":"0:-23,23,-19,7;"})";
// Must stay the exact text of Instance(). PaidCents is null because Instance() leaves it unset.
constexpr const char* InstanceJson =
    R"({"InstanceId":"buildable.a","DefinitionId":"buildable.decor.plant",)"
    R"("Pose":{"AreaId":"store.main","CellX":-3,"CellZ":4,"QuarterTurns":1},"PaidCents":null})";

BuildableInstanceDto Instance() {
    return {"buildable.a", "buildable.decor.plant", GridPoseDto("store.main", -3, 4, 1)};
}

// The result is the remainder modulo 4 that is never negative: -5 gives 3, since -5 + 8 = 3. The
// INT32 extremes guard against arithmetic that overflows, for example by negating INT32_MIN.
TEST(GridPoseDtoTest, ConstructorBringsQuarterTurnsIntoRange) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {{-1, 3}, {6, 2},  {0, 0},         {3, 3},        {4, 0},
                                                           {-4, 0}, {-5, 3}, {INT32_MAX, 3}, {INT32_MIN, 0}};
    for (const auto& [turns, expected] : cases) {
        EXPECT_EQ(GridPoseDto("store.main", 0, 0, turns).QuarterTurns, expected) << turns;
    }
}

TEST(GridPoseDtoTest, ContractBoundsCellsAndNormalisesTurns) {
    struct Case {
        std::int32_t X, Z;
        bool Accepted;
    };
    // The limit is inclusive on both sides: 10'000 and -10'000 pass, one cell further fails. Each
    // refused row has one bad coordinate, so both X and Z must be tested.
    const Case cases[] = {{0, 0, true},        {10'000, -10'000, true}, {10'001, 0, false},
                          {0, -10'001, false}, {INT32_MAX, 0, false},   {0, INT32_MIN, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(ConstructionWireContract::IsAcceptedPose(GridPoseDto("store.main", c.X, c.Z, 0)), c.Accepted)
            << c.X << "," << c.Z;
    }
    GridPoseDto sent("store.main", 1, 2, 0);
    // Assigned after construction because the constructor would already have reduced the value.
    // Normalized then has real work to do: -7 + 8 = 1.
    sent.QuarterTurns = -7;  // as read from the wire
    EXPECT_EQ(ConstructionWireContract::Normalized(sent), GridPoseDto("store.main", 1, 2, 1));
    sent.QuarterTurns = INT32_MIN;
    EXPECT_EQ(ConstructionWireContract::Normalized(sent).QuarterTurns, 0);
}

TEST(GridPoseDtoTest, JsonKeepsTurnsAsSentAndMissingAreaReadsEmpty) {
    std::optional<GridPoseDto> pose;
    // Extra is unknown and ignored, and 6 turns would come out as 2 if the reader went through the
    // normalising constructor.
    ASSERT_TRUE(ConstructionJson::TryRead(R"({"CellX":2,"QuarterTurns":6,"Extra":1})", pose));
    EXPECT_EQ(pose->QuarterTurns, 6);
    EXPECT_EQ(pose->CellX, 2);
    EXPECT_EQ(pose->AreaId, "");
}

TEST(ConstructionRecordsTest, EveryRecordRoundTripsWithItsNamesInOrder) {
    ExpectRoundTrip(Progress(), ProgressJson);
    ExpectRoundTrip(Instance(), InstanceJson);
    auto paid = Instance();
    paid.PaidCents = 60000;
    // PaidCents holds the only null in InstanceJson, so replacing those four characters gives the
    // text of the paid instance. A second null ahead of it would break this.
    ExpectRoundTrip(paid, std::string(InstanceJson).replace(std::string(InstanceJson).find("null"), 4, "60000"));
    // Layouts saved before the paid price was recorded read as unknown.
    std::optional<BuildableInstanceDto> old;
    ASSERT_TRUE(ConstructionJson::TryRead(R"({"InstanceId":"a","DefinitionId":"b"})", old));
    EXPECT_FALSE(old->PaidCents.has_value());
    ExpectRoundTrip(ConstructionMovePreviewDto{"buildable.a", "player.1", "lease.1"},
                    R"({"InstanceId":"buildable.a","OwnerPlayerId":"player.1","LeaseId":"lease.1"})");
    // Unset optionals are written as null, not left out.
    ExpectRoundTrip(ConstructionMovePreviewDto{}, R"({"InstanceId":null,"OwnerPlayerId":null,"LeaseId":null})");

    ConstructionCommitDto moved;
    moved.MovePreviews = std::vector<ConstructionMovePreviewDto>{{"buildable.a", "player.1", "lease.1"}};
    moved.Revision = 7;
    moved.Kind = ConstructionCommitKind::Moved;
    moved.Instance = Instance();
    // An unset optional such as Expansion is written as null, while RemovedInstanceId is a plain
    // string and is written as a string even when the kind does not use it.
    ExpectRoundTrip(moved, std::string(R"({"MovePreviews":[{"InstanceId":"buildable.a","OwnerPlayerId":"player.1",)") +
                               R"("LeaseId":"lease.1"}],"Expansion":null,"Revision":7,"Kind":1,"Instance":)" +
                               InstanceJson + R"(,"RemovedInstanceId":""})");

    ConstructionCommitDto expansion;
    expansion.Expansion = Progress();
    // The largest revision must survive as 4294967295; passing through a signed 32-bit value would
    // turn it into -1.
    expansion.Revision = UINT32_MAX;
    expansion.Kind = ConstructionCommitKind::ExpansionChanged;
    ExpectRoundTrip(expansion, std::string(R"({"MovePreviews":null,"Expansion":)") + ProgressJson +
                                   R"(,"Revision":4294967295,"Kind":3,"Instance":null,"RemovedInstanceId":""})");

    // Aggregate initialisation follows declaration order, so reordering the struct's members
    // changes what these braces mean.
    ConstructionSnapshotDto snapshot{{{"buildable.a", "player.1", "lease.1"}}, Progress(), 3, {Instance()}};
    ExpectRoundTrip(snapshot,
                    std::string(R"({"MovePreviews":[{"InstanceId":"buildable.a","OwnerPlayerId":"player.1",)") +
                        R"("LeaseId":"lease.1"}],"Expansion":)" + ProgressJson + R"(,"Revision":3,"Instances":[)" +
                        InstanceJson + "]}");
    // The snapshot's previews are a plain vector and write as [], unlike the commit's optional
    // vector, which writes null when unset.
    ExpectRoundTrip(ConstructionSnapshotDto{}, R"({"MovePreviews":[],"Expansion":null,"Revision":0,"Instances":[]})");

    ExpectRoundTrip(
        ConstructionStoreSaveDto{Progress(), 9, {Instance()}},
        std::string(R"({"Expansion":)") + ProgressJson + R"(,"Revision":9,"Instances":[)" + InstanceJson + "]}");

    ExpectRoundTrip(
        PlaceBuildableRequest{"construction.r1", "buildable.decor.plant", GridPoseDto("store.main", 1, 2, 3)},
        R"({"RequestId":"construction.r1","DefinitionId":"buildable.decor.plant",)"
        R"("Pose":{"AreaId":"store.main","CellX":1,"CellZ":2,"QuarterTurns":3}})");
    ExpectRoundTrip(
        MoveBuildableRequest{"lease.1", "construction.r2", "buildable.a", GridPoseDto("stockroom.yard", 5, 6, 0)},
        R"({"LeaseId":"lease.1","RequestId":"construction.r2","InstanceId":"buildable.a",)"
        R"("Pose":{"AreaId":"stockroom.yard","CellX":5,"CellZ":6,"QuarterTurns":0}})");
    ExpectRoundTrip(SellBuildableRequest{"", "construction.r3", "buildable.a"},
                    R"({"LeaseId":"","RequestId":"construction.r3","InstanceId":"buildable.a"})");
    ExpectRoundTrip(PurchaseExpansionRequest{"construction.r4", 2}, R"({"RequestId":"construction.r4","Number":2})");
    ExpectRoundTrip(PurchaseExpansionRequest{}, R"({"RequestId":null,"Number":0})");
    // Active and Renew both take the opposite of their defaults, so a flag lost on either path
    // shows up.
    ExpectRoundTrip(ConstructionMovePreviewRequest{"construction.begin.x", "buildable.a", "lease.1", true, false},
                    R"({"RequestId":"construction.begin.x","InstanceId":"buildable.a","LeaseId":"lease.1",)"
                    R"("Active":true,"Renew":false})");
    ExpectRoundTrip(TrailerPresetRequest{"trailer.1", 13}, R"({"RequestId":"trailer.1","Stage":13})");
}

TEST(ConstructionRecordsTest, PlacedCommitWritesUnsetMembersAsDefaults) {
    // Kind is left alone on purpose of the test: its default is Placed, which must appear as 0.
    ConstructionCommitDto placed;
    placed.Revision = 1;
    placed.Instance = Instance();
    EXPECT_EQ(ConstructionJson::Write(placed), std::string(R"({"MovePreviews":null,"Expansion":null,"Revision":1,)") +
                                                   R"("Kind":0,"Instance":)" + InstanceJson +
                                                   R"(,"RemovedInstanceId":""})");
}

TEST(ConstructionRecordsTest, MissingMembersKeepDefaults) {
    std::optional<ConstructionMovePreviewRequest> lease;
    // The record has no required members, so an object holding nothing it knows is still accepted
    // and equals a default one.
    ASSERT_TRUE(ConstructionJson::TryRead(R"({"Unknown":[1,2]})", lease));
    EXPECT_EQ(*lease, ConstructionMovePreviewRequest{});
    // Renew defaults to true, so a request that omits it counts as a renewal; only an explicit
    // false turns that off.
    EXPECT_TRUE(lease->Renew);
    EXPECT_FALSE(lease->Active);
    EXPECT_FALSE(lease->RequestId.has_value());

    std::optional<ConstructionStoreSaveDto> save;
    // Revision and Instances are given because the save refuses to load without them. Expansion
    // may be absent or, as in the second read, null, with the same result.
    ASSERT_TRUE(ConstructionJson::TryRead(R"({"Revision":4,"Instances":[]})", save));
    EXPECT_FALSE(save->Expansion.has_value());
    ASSERT_TRUE(ConstructionJson::TryRead(R"({"Expansion":null,"Revision":4,"Instances":[]})", save));
    EXPECT_FALSE(save->Expansion.has_value());

    std::optional<ConstructionCommitDto> commit;
    // The number 2 must map to Sold, and the members that a sale message leaves out stay unset.
    ASSERT_TRUE(ConstructionJson::TryRead(R"({"Kind":2,"RemovedInstanceId":"buildable.a"})", commit));
    EXPECT_EQ(commit->Kind, ConstructionCommitKind::Sold);
    EXPECT_FALSE(commit->MovePreviews.has_value());
    EXPECT_FALSE(commit->Instance.has_value());
}

TEST(ConstructionRecordsTest, RequiredMembersRefuseAbsenceAndNull) {
    const std::string progress = ProgressJson;
    // Each row pairs a text with a part of the expected error. Paths start at $ and descend
    // through nested members, so a fault inside Expansion is reported as $.Expansion.Version and
    // refuses the whole save. Absence and null have different messages. The revisions -1 and
    // 4294967296 lie just outside the unsigned 32-bit range on either side.
    const std::pair<std::string, std::string> saves[] = {
        {R"({"Instances":[]})", "$.Revision: required member is missing"},
        {R"({"Revision":null,"Instances":[]})", "$.Revision: member must not be null"},
        {R"({"Revision":1})", "$.Instances: required member is missing"},
        {R"({"Revision":1,"Instances":null})", "$.Instances: member must not be null"},
        {R"({"Expansion":{"Version":1,"OpenedCount":0,"PurchasedCount":0},"Revision":1,"Instances":[]})",
         "$.Expansion.LegacyLayout: required member is missing"},
        {R"({"Expansion":{"OpenedCount":0,"PurchasedCount":0,"LegacyLayout":false},"Revision":1,"Instances":[]})",
         "$.Expansion.Version: required member is missing"},
        {R"({"Expansion":{"Version":1,"PurchasedCount":0,"LegacyLayout":false},"Revision":1,"Instances":[]})",
         "$.Expansion.OpenedCount: required member is missing"},
        {R"({"Expansion":{"Version":1,"OpenedCount":0,"PurchasedCount":null,"LegacyLayout":false},"Revision":1,)"
         R"("Instances":[]})",
         "$.Expansion.PurchasedCount: member must not be null"},
        {R"({"Revision":-1,"Instances":[]})", "$.Revision"},
        {R"({"Revision":4294967296,"Instances":[]})", "$.Revision"},
        {R"([])", "expected an object"},
    };
    for (const auto& [text, error] : saves) {
        // The record type is named explicitly because it cannot be deduced from two strings.
        ExpectRefused<ConstructionStoreSaveDto>(text, error);
    }
    // OpenedCount, PurchasedCount and LegacyLayout are all missing here; the error names the first
    // in declaration order.
    ExpectRefused<ConstructionSnapshotDto>(R"({"Expansion":{"Version":1}})", "$.Expansion.OpenedCount");
    ExpectRefused<ConstructionCommitDto>(R"({"Expansion":{"Version":1,"OpenedCount":0,"PurchasedCount":0}})",
                                         "$.Expansion.LegacyLayout");
    ExpectRefused<TrailerPresetRequest>(R"({"Stage":1})", "$.RequestId: required member is missing");
    ExpectRefused<TrailerPresetRequest>(R"({"RequestId":null,"Stage":1})", "$.RequestId: member must not be null");
    ExpectRefused<TrailerPresetRequest>(R"({"RequestId":"t"})", "$.Stage: required member is missing");
    // A number in quotes is not converted, and the path leads through the nested pose.
    ExpectRefused<PlaceBuildableRequest>(R"({"Pose":{"CellX":"1"}})", "$.Pose.CellX");
    ExpectRefused<PlaceBuildableRequest>(R"({"RequestId":)", "");
}

// Two limits are tested together: 128 UTF-16 units for any id, and also 128 UTF-8 bytes for one
// used as a transaction id. Non-ASCII text tells them apart: 43 three-byte characters are only 43
// units but 129 bytes, so they pass the first and fail the second.
TEST(ConstructionWireContractTest, IdLimitsAtTheirEdges) {
    const std::string supplementary = "\xF0\x9F\x98\x80";  // two UTF-16 units, four UTF-8 bytes
    const std::string threeBytes = "\xE4\xB8\xAD";         // one UTF-16 unit, three UTF-8 bytes
    // Appends whole encoded characters, so the result is never cut inside a UTF-8 sequence.
    auto repeat = [](const std::string& unit, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            text += unit;
        }
        return text;
    };
    // Transaction can be true only where Accepted is, since the transaction check includes the id
    // check.
    struct Case {
        std::string Id;
        bool Accepted;
        bool Transaction;
    };
    const Case cases[] = {
        {"", false, false},
        {" \t ", false, false},
        {"a", true, true},
        {repeat("a", 128), true, true},
        {repeat("a", 129), false, false},
        {repeat(supplementary, 32), true, true},          // 64 units, 128 bytes
        {repeat(supplementary, 32) + "a", true, false},   // 129 bytes
        {repeat(supplementary, 64), true, false},         // 128 units, 256 bytes
        {repeat(supplementary, 64) + "a", false, false},  // 129 units
        {repeat(threeBytes, 42), true, true},             // 126 bytes
        {repeat(threeBytes, 43), true, false},            // 129 bytes
        {repeat(threeBytes, 128), true, false},
        {repeat(threeBytes, 129), false, false},
    };
    for (const auto& c : cases) {
        // On failure the byte length is printed instead of the long id.
        EXPECT_EQ(ConstructionWireContract::IsAcceptedId(c.Id), c.Accepted) << c.Id.size();
        EXPECT_EQ(ConstructionWireContract::IsAcceptedTransactionId(c.Id), c.Transaction) << c.Id.size();
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Shared
