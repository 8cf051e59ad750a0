/*
 * Feeds a CleaningReplica the JSON payloads of litter changes and snapshots, and checks the
 * mirrored set, the swept queue and the version against each other. The set is read through
 * Contains and Capture, which leave it alone, while DrainIds empties the swept queue as it reads
 * it. Refusals are told apart by their message through ErrorOf. A snapshot takes two steps, Stage
 * and then Commit, and can be taken back afterwards with Rollback.
 */
#include "features/staff/cleaning/client/cleaning_replica.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Cleaning::Client {
namespace {

using Shared::CleaningChange;
using Shared::LitterState;
namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;

LitterState Litter(int n) {
    // The number sets the id, the x coordinate and CreatedAt, so the same n gives an equal litter
    // and different ones differ in more than their id.
    return {"litter-" + std::to_string(n), "litter.can", {static_cast<float>(n), 0, 0}, 10.0f, n, true};
}

std::string Appeared(int n) { return RecordJson::Write(CleaningChange{false, Litter(n)}); }
std::string Swept(int n) { return RecordJson::Write(CleaningChange{true, Litter(n)}); }

// Gives an empty string when the action raises nothing, which matches no expected message. An
// error of another type passes through and fails the test.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Foundation::InvalidOperationError& error) {
        return error.Message();
    }
    return {};
}

std::vector<std::string> DrainIds(CleaningReplica& replica) {
    std::vector<std::string> ids;
    LitterState litter;
    while (replica.TryDequeueCleaned(litter)) {
        ids.push_back(litter.Id);
    }
    return ids;
}

TEST(CleaningReplica, ChangesMirrorTheSetAndQueueSweepsForThePresentation) {
    auto replica = CleaningReplica::Create();
    replica->Apply(Appeared(1));
    replica->Apply(Appeared(2));
    EXPECT_EQ(replica->Version(), 2u);
    replica->Apply(Swept(1));
    EXPECT_FALSE(replica->Contains("litter-1"));
    EXPECT_TRUE(replica->Contains("litter-2"));
    EXPECT_EQ(replica->Version(), 3u);
    EXPECT_EQ(DrainIds(*replica), std::vector<std::string>{"litter-1"});

    EXPECT_EQ(ErrorOf([&] { replica->Apply(Swept(7)); }), "Removed litter does not exist.");
    EXPECT_EQ(ErrorOf([&] { replica->Apply(Appeared(2)); }), "Duplicate litter or capacity exceeded.");
    // The last payload is well-formed JSON whose Position has two coordinates instead of three.
    // The version check below, still 3, shows that no refusal counted as a change.
    for (const std::string bad : {"{", "null", "{\"Removed\":false}",
                                  "{\"Removed\":false,\"Litter\":{\"Id\":\"litter-9\",\"ContentId\":\"c\","
                                  "\"Position\":[0,0],\"Yaw\":0,\"CreatedAt\":0,\"CareerNatural\":true}}"}) {
        EXPECT_EQ(ErrorOf([&] { replica->Apply(bad); }), "Invalid litter change.") << bad;
    }
    EXPECT_EQ(replica->Version(), 3u);
    EXPECT_EQ(replica->Capture().size(), 1u);
}

TEST(CleaningReplica, AtMostSixtyFourMirroredAndTheSixtyFifthSweepPushesOutTheOldest) {
    auto replica = CleaningReplica::Create();
    for (int n = 1; n <= 64; ++n) {
        replica->Apply(Appeared(n));
    }
    EXPECT_EQ(ErrorOf([&] { replica->Apply(Appeared(65)); }), "Duplicate litter or capacity exceeded.");
    // These 64 sweeps fill the queue exactly and empty the set, which makes room for litter-65.
    // Its sweep pushes litter-1 out, so litter-2 to litter-65 remain.
    for (int n = 1; n <= 64; ++n) {
        replica->Apply(Swept(n));
    }
    replica->Apply(Appeared(65));
    replica->Apply(Swept(65));
    const auto drained = DrainIds(*replica);
    ASSERT_EQ(drained.size(), 64u);
    EXPECT_EQ(drained.front(), "litter-2");
    EXPECT_EQ(drained.back(), "litter-65");
}

TEST(CleaningReplica, UndoRestoresTheSetAndThePendingSweeps) {
    auto replica = CleaningReplica::Create();
    replica->Apply(Appeared(1));
    replica->Apply(Appeared(2));
    replica->Apply(Swept(1));
    // Here the set holds litter-2 and the queue holds litter-1. The next sweep empties the set and
    // queues litter-2 as well, so the undo has to repair both.
    const auto before = replica->Capture();
    const auto undo = replica->Apply(Swept(2));
    undo();
    EXPECT_EQ(replica->Capture(), before);
    EXPECT_EQ(DrainIds(*replica), std::vector<std::string>{"litter-1"});
}

TEST(CleaningReplica, ASnapshotReplacesTheSetAndClearsPendingSweeps) {
    auto replica = CleaningReplica::Create();
    replica->Apply(Appeared(1));
    replica->Apply(Swept(1));
    const auto version = replica->Version();
    auto stage = replica->Stage(Shared::WriteLitterArray({Litter(4), Litter(5)}));
    EXPECT_EQ(replica->Version(), version);  // staging changes nothing
    stage->Commit();
    EXPECT_EQ(replica->Version(), version + 1);
    EXPECT_TRUE(replica->Contains("litter-4") && replica->Contains("litter-5"));
    EXPECT_TRUE(DrainIds(*replica).empty());
    // Going back after the commit restores the set from before it, which was empty because
    // litter-1 had been swept.
    stage->Rollback();
    EXPECT_TRUE(replica->Capture().empty());

    std::vector<LitterState> tooMany;
    for (int n = 1; n <= 65; ++n) {
        tooMany.push_back(Litter(n));
    }
    EXPECT_EQ(ErrorOf([&] { replica->Stage("null"); }), "Invalid litter snapshot.");
    EXPECT_EQ(ErrorOf([&] { replica->Stage("{}"); }), "Invalid litter snapshot.");
    EXPECT_EQ(ErrorOf([&] { replica->Stage(Shared::WriteLitterArray(tooMany)); }), "Invalid litter snapshot.");
    auto bad = Litter(1);
    // A yaw of 360 is refused; the authority's spawns take a remainder by 360 and so reach 359 at
    // most.
    bad.Yaw = 360.0f;
    EXPECT_EQ(ErrorOf([&] { replica->Stage(Shared::WriteLitterArray({bad})); }), "Invalid litter snapshot entity.");
    EXPECT_EQ(ErrorOf([&] {
                  replica->Stage(Shared::WriteLitterArray({Litter(1), Litter(1)}));
              }),
              "Invalid litter snapshot entity.");
    EXPECT_EQ(ErrorOf([&] { replica->Stage("[null]"); }), "Invalid litter snapshot.");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Cleaning::Client
