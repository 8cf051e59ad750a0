/*
 * Checks which traffic clock the replica shows as snapshots arrive from changing authorities. The
 * fixture registers one replica with a registry and feeds it whole snapshots, and the replica's
 * getters tell which clock was kept. The test runs its rows in order on that one replica, so each
 * row starts from the clock the row before it left, and the samples at the end build on the last
 * row.
 */
#include "features/events/client/traffic_replica.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/client/replication/replica_fakes_for_tests.hpp"
#include "core/protocol/codec/bytes.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Traffic::Client {
namespace {

namespace Codec = Networking::Protocol::Codec;
namespace Json = Networking::Protocol::Mapping::RecordJson;
using Pellowick::Client::Replication::ClientReplicaRegistry;
using Shared::TrafficClock;
using Shared::TrafficTimeSample;
using Shared::TrafficWire;

class TrafficReplicaTest : public ::testing::Test {
protected:
    TrafficReplicaTest() {
        replica->Register(&registry);
        registry.FreezeRegistrations();
    }

    // A whole snapshot of the given authority session and epoch, as the router hands it over.
    void Install(const std::string& session, std::uint32_t epoch, std::int64_t milliseconds, std::uint64_t revision) {
        registry.BindExpectedSession(session, epoch);
        Pellowick::Client::Replication::Testing::SnapshotFields fields;
        fields.SessionId = session;
        fields.AuthorityEpoch = epoch;
        // The snapshot number rises with each call and is separate from the clock's revision, so
        // the second row can send clock revision 39 after 40 inside a newer snapshot.
        fields.Revision = ++_snapshots;
        fields.Sections = {Pellowick::Client::Replication::Testing::Section(
            TrafficWire::Snapshot, Json::Write(TrafficClock{milliseconds, revision, {}}), TrafficWire::Schema)};
        const auto text = Pellowick::Client::Replication::Testing::EncodeSnapshot(fields);
        registry.ReplaceFromSnapshot(Codec::AsBytes(text), fields.Revision, fields.SchemaVersion);
    }

    ClientReplicaRegistry registry{std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog"};
    std::shared_ptr<TrafficReplica> replica = TrafficReplica::Create();

private:
    std::int64_t _snapshots = 0;
};

TEST_F(TrafficReplicaTest, ANewAuthoritysClockReplacesTheMirroredOneAndItsSamplesAreHeard) {
    struct Case {
        const char* Name;
        std::string Session;
        std::uint32_t Epoch;
        std::int64_t Milliseconds;
        std::uint64_t Revision;
        std::int64_t ShownMilliseconds;
        std::uint64_t ShownRevision;
    };
    // Rows 1 and 2 share session and epoch, so revision 39 loses to 40 and 90000 stays. Rows 3 and
    // 4 change the session or the epoch, and there a clock of revision 0 replaces the shown one
    // although its time is lower.
    const std::vector<Case> cases = {
        {"the first host's clock", "session.a", 1, 90000, 40, 90000, 40},
        {"an older clock of the same authority and epoch", "session.a", 1, 80000, 39, 90000, 40},
        {"the restarted host, counting from its own start", "session.b", 1, 500, 0, 500, 0},
        {"a new host after a migration, in a new epoch", "session.b", 2, 200, 0, 200, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Install(c.Session, c.Epoch, c.Milliseconds, c.Revision);
        EXPECT_EQ(replica->Milliseconds(), c.ShownMilliseconds);
        EXPECT_EQ(replica->Revision(), c.ShownRevision);
    }

    // The new authority's samples and instructions are taken; a stale sample of it is still dropped.
    replica->ReceiveTime(Json::Write(TrafficTimeSample{300, 0}));
    EXPECT_EQ(replica->Milliseconds(), 300);
    // 250 lies behind the 300 already shown for the same revision 0, so the shown time does not
    // run backwards.
    replica->ReceiveTime(Json::Write(TrafficTimeSample{250, 0}));
    EXPECT_EQ(replica->Milliseconds(), 300);
    EXPECT_NO_THROW(replica->Apply(Json::Write(TrafficClock{400, 1, {}})));
    EXPECT_EQ(replica->Revision(), 1u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Traffic::Client
