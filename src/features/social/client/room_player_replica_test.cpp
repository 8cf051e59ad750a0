/*
 * Exercises the room permission mirror and its notice queue. The first test calls Apply directly
 * and compares states and error texts; the second sends events through registry transactions,
 * because undoing an abandoned one is part of what it checks, and drives a snapshot stage by hand
 * to reach Rollback after Commit.
 */
#include "features/social/client/room_player_replica.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client {
namespace {

using Shared::RoomOperationNotice;
using Shared::RoomPermissionState;
namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

// The number ends up in Operation, which is how the tests tell which notices survived.
std::string Notice(int i) { return Mapping::RecordJson::Write(RoomOperationNotice{"a", "Mia", "op" + std::to_string(i)}); }

TEST(RoomPlayerReplica, MirrorsValidStatesAndAnswersTheManagementCheck) {
    auto replica = RoomPlayerReplica::Create();
    // The undo is kept so the test can return to the default state before the refusals below.
    const auto undo = replica->Apply(R"({"Sellers":["a"],"Kicked":["k"]})");
    EXPECT_TRUE(replica->CanManage("a", "host"));
    EXPECT_TRUE(replica->CanManage("host", "host")) << "the host is in neither list";
    EXPECT_FALSE(replica->CanManage("k", "k")) << "kicked, even when passed as the host id";
    EXPECT_FALSE(replica->CanManage("", ""));
    EXPECT_TRUE(replica->IsKicked("k"));
    undo();
    EXPECT_EQ(replica->State(), RoomPermissionState{});

    struct Case {
        std::string Payload;
        const char* Error;
    };
    // 129 different ids, p0 to p128, so the refusal cannot come from a repeated id.
    std::string many = R"({"Sellers":[],"Kicked":[)";
    for (int i = 0; i < 129; ++i) {
        many += (i ? ",\"p" : "\"p") + std::to_string(i) + "\"";
    }
    many += "]}";
    // In order: an id in both lists, too many ids, a repeated id, null, and unreadable JSON. Only
    // the first has a message of its own.
    for (const auto& c : std::vector<Case>{{R"({"Sellers":["a"],"Kicked":["a"]})", "Kicked player cannot sell."},
                                           {many, "Invalid room permission state."},
                                           {R"({"Sellers":["a","a"],"Kicked":[]})", "Invalid room permission state."},
                                           {"null", "Invalid room permission state."},
                                           {"[", "Invalid room permission state."}}) {
        try {
            replica->Apply(c.Payload);
            // Reached only when Apply accepts the payload; without it a missing error would pass
            // unnoticed.
            ADD_FAILURE() << c.Payload;
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_STREQ(error.what(), c.Error);
        }
    }
    EXPECT_EQ(replica->State(), RoomPermissionState{}) << "a refused payload changes nothing";
}

TEST(RoomPlayerReplica, QueuesNoticesOnlyWhenAskedAndUndoesThem) {
    auto replica = RoomPlayerReplica::Create();
    Replication::ClientReplicaRegistry registry(std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    replica->Register(&registry);
    registry.FreezeRegistrations();
    // Runs one notice event (653, schema 1) through a complete transaction, so it is committed
    // before the next begins.
    auto apply = [&](const std::string& payload) {
        auto transaction = registry.BeginTransaction();
        transaction->Apply({653, 1, payload});
        transaction->Commit();
        transaction->Dispose();
    };

    // Sent while ReceiveNotices is unset; Notice(1) below is sent while it answers false. Both
    // must leave the queue empty.
    apply(Notice(0));
    bool receive = false;
    replica->ReceiveNotices = [&] { return receive; };
    apply(Notice(1));
    EXPECT_TRUE(replica->DrainNotices().empty()) << "a notice not received is never shown";

    receive = true;
    // Sends op0 to op16 into a queue of 16, so op0 drops out and op1 leads.
    for (int i = 0; i < 17; ++i) {
        apply(Notice(i));
    }
    auto drained = replica->DrainNotices();
    ASSERT_EQ(drained.size(), 16u);
    EXPECT_EQ(drained.front().Operation, "op1") << "the 17th pushed out the first";
    EXPECT_TRUE(replica->DrainNotices().empty());

    apply(Notice(50));
    {
        auto transaction = registry.BeginTransaction();
        transaction->Apply({653, 1, Notice(51)});
        // Sellers and Kicked overlap, so this event throws after op51 was queued in the same
        // transaction. op50 was committed earlier and must stay.
        EXPECT_ANY_THROW(transaction->Apply({651, 1, R"({"Sellers":["a"],"Kicked":["a"]})"}));
        transaction->Dispose();  // abandoned: the notice comes off again
    }
    drained = replica->DrainNotices();
    ASSERT_EQ(drained.size(), 1u);
    EXPECT_EQ(drained.front().Operation, "op50");

    apply(Notice(60));
    auto stage = replica->Stage(R"({"Sellers":["b"],"Kicked":[]})");
    stage->Commit();
    EXPECT_TRUE(replica->CanManage("b", "host"));
    EXPECT_TRUE(replica->DrainNotices().empty()) << "a committed snapshot empties the queue";
    // Commit saved the queue holding op60, so the drain just above does not affect what comes
    // back.
    stage->Rollback();
    EXPECT_FALSE(replica->CanManage("b", "host"));
    EXPECT_EQ(replica->DrainNotices().size(), 1u) << "rolling it back restores the queue";
    // Notices are still being received here; the empty DisplayName is what gets this one refused.
    EXPECT_ANY_THROW(apply(R"({"PlayerId":"a","DisplayName":"","Operation":"x"})"));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client
