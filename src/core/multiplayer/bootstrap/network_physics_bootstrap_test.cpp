/*
 * Exercises the physics adapter on the host side and the scene replica on the client side, first
 * apart and then joined by a real snapshot document. The helpers build states, messages and batch
 * text with the same codec the adapter uses, so payloads can be compared as strings.
 * PhysicsBootstrapTest registers two bodies owned by alice, and SceneReplicaTest adds a client
 * registry with a second consumer whose commit can be made to fail. The last test drives a stage
 * directly, without a registry.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_fakes_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "core/multiplayer/bootstrap/network_physics_authority_adapter.hpp"
#include "core/multiplayer/bootstrap/network_physics_scene_replica.hpp"
#include "core/protocol/codec/bytes.hpp"
#include "core/server/entry/authority_server_entry.hpp"

namespace Quorvane::Pellowick::Bootstrap::Multiplayer::Physics {
namespace {

using Core::NetworkPhysicsAuthorityService;
using Core::NetworkPhysicsBatchDto;
using Core::NetworkPhysicsFrameDto;
using Core::NetworkPhysicsPolicy;
using Core::NetworkPhysicsPositionDto;
using Core::NetworkPhysicsRotationDto;
using Core::NetworkPhysicsStateDto;
using Networking::Protocol::EphemeralMessage;
using Networking::Protocol::JsonWireCodec;
namespace ClientTesting = Client::Replication::Testing;

// A body without an owner starts asleep and an owned one awake. The rotation keeps its default,
// which the tests rely on being acceptable.
NetworkPhysicsStateDto State(std::string id, std::string owner, std::uint32_t epoch, float x = 0.0f) {
    NetworkPhysicsStateDto state;
    state.EntityId = std::move(id);
    state.SimulationOwnerPeerId = std::move(owner);
    state.AuthorityEpoch = epoch;
    state.Position = NetworkPhysicsPositionDto{x, 1.0f, 0.0f};
    state.Sleeping = state.SimulationOwnerPeerId.empty();
    return state;
}

// The schema defaults to the one the adapter accepts; a test passes 1 to have the message refused.
EphemeralMessage Message(std::uint64_t sequence, const std::string& payload, std::uint16_t schema = 2) {
    EphemeralMessage message;
    message.Sequence = sequence;
    message.StateTypeId = 1100;
    message.StateSchemaVersion = schema;
    message.Payload = payload;
    return message;
}

// Frames keep the order given, so a test can send them unsorted. Each has epoch 1, matching the
// bodies the fixture registers, and repeats the batch's sequence, which callers also give to the
// message.
std::string BatchText(std::uint64_t sequence, std::initializer_list<std::pair<const char*, float>> frames,
                      bool sleeping = false) {
    NetworkPhysicsBatchDto batch;
    for (const auto& [id, x] : frames) {
        NetworkPhysicsFrameDto frame;
        frame.EntityId = id;
        frame.AuthorityEpoch = 1;
        frame.Sequence = sequence;
        frame.Position = NetworkPhysicsPositionDto{x, 1.0f, 0.0f};
        frame.Sleeping = sleeping;
        batch.Frames.emplace_back(frame);
    }
    return JsonWireCodec().EncodePayload(batch);
}

class PhysicsBootstrapTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so the service must stand before the adapter
    // that is built from it.
    std::shared_ptr<NetworkPhysicsAuthorityService> service = std::make_shared<NetworkPhysicsAuthorityService>();
    std::shared_ptr<NetworkPhysicsAuthorityAdapter> adapter = std::make_shared<NetworkPhysicsAuthorityAdapter>(service);
    std::shared_ptr<NetworkPhysicsPolicy> policy = std::make_shared<NetworkPhysicsPolicy>();
    Server::Entry::AuthorityServerEntry entry{std::nullopt, 4, 15.0, 2048, 4194304};

    void SetUp() override {
        adapter->Register(entry);
        // "door.b" goes in before "crate.a" so that the sorted order seen in captures cannot come
        // from the order of registration.
        adapter->GetOrRegisterStandalone(State("door.b", "alice", 1), policy);
        adapter->GetOrRegisterStandalone(State("crate.a", "alice", 1), policy);
    }
};

TEST_F(PhysicsBootstrapTest, TheEntryAdmitsBatchesInCanonicalFormUnderTheSendersId) {
    EphemeralMessage canonical;
    // The frames are sent with "door.b" first; the expected payload below has "crate.a" first, so
    // the canonical form is sorted by entity id.
    auto incoming = Message(9, BatchText(9, {{"door.b", 0.5f}, {"crate.a", 0.25f}}));
    // The id a sender writes must not reach the canonical message, whose entity id is expected to
    // be empty.
    incoming.EntityId = "ignored";
    ASSERT_TRUE(entry.Ephemeral().TryAdmit("alice", 2.0, incoming, canonical));
    EXPECT_EQ(canonical.EntityId, "");
    EXPECT_EQ(canonical.Sequence, 9u);
    EXPECT_EQ(canonical.StateTypeId, 1100);
    EXPECT_EQ(canonical.StateSchemaVersion, 2);
    EXPECT_EQ(canonical.Payload, BatchText(9, {{"crate.a", 0.25f}, {"door.b", 0.5f}}));

    // Both bodies belong to alice, so bob's otherwise well-formed batch is refused.
    EXPECT_FALSE(entry.Ephemeral().TryAdmit("bob", 2.0, Message(10, BatchText(10, {{"crate.a", 0.3f}})), canonical));
    // From here each call spoils one thing: the schema, then the payload (not JSON, empty, a JSON
    // null), then the elapsed time.
    EXPECT_FALSE(adapter->TryCanonicalize("alice", 2.0, Message(10, BatchText(10, {{"crate.a", 0.3f}}), 1), canonical));
    EXPECT_FALSE(adapter->TryCanonicalize("alice", 2.0, Message(10, "not json"), canonical));
    EXPECT_FALSE(adapter->TryCanonicalize("alice", 2.0, Message(10, ""), canonical));
    EXPECT_FALSE(adapter->TryCanonicalize("alice", 2.0, Message(10, "null"), canonical));
    EXPECT_FALSE(adapter->TryCanonicalize("alice", -1.0, Message(10, BatchText(10, {{"crate.a", 0.3f}})), canonical));
    // The message was filled by the admitted batch at the start, so this shows that a refusal
    // clears the output and does not leave the old result.
    EXPECT_EQ(canonical, EphemeralMessage{});
    // Wire text far beyond any limit, and deep nesting, are refused without a raise.
    EXPECT_FALSE(adapter->TryCanonicalize("alice", 2.0, Message(10, std::string(100000, '[')), canonical));
}

TEST_F(PhysicsBootstrapTest, OnlyBroadcastsStoredUnderTheOwnersIdMakeASettleEligible) {
    EphemeralMessage canonical;
    // The frame is marked sleeping at sequence 4; the settle attempts below name that same
    // sequence and epoch 1.
    ASSERT_TRUE(adapter->TryCanonicalize("alice", 1.0, Message(4, BatchText(4, {{"crate.a", 0.0f}}, true)), canonical));
    std::optional<NetworkPhysicsStateDto> next;
    Core::NetworkPhysicsValidationError error{};

    adapter->OnCanonicalBroadcastAdmitted(canonical);  // entity id "": ignored
    auto corrupt = canonical;
    // With a valid owner id the message passes the adapter's first checks, so it is the unreadable
    // payload that stops it.
    corrupt.EntityId = "alice";
    corrupt.Payload = "{";
    adapter->OnCanonicalBroadcastAdmitted(corrupt);
    // Neither call above reached the service, so canonicalizing alone has not made the settle
    // eligible.
    EXPECT_FALSE(service->TryPlanSettle("alice", "crate.a", 1, 4, next, error));

    // Stands in for the router, which stores the broadcast under the owner's player id.
    canonical.EntityId = "alice";
    adapter->OnCanonicalBroadcastAdmitted(canonical);
    EXPECT_TRUE(service->TryPlanSettle("alice", "crate.a", 1, 4, next, error));
}

TEST_F(PhysicsBootstrapTest, StandaloneBodiesRegisterOnceAndNeverShadowFeatureBodies) {
    auto unnormalised = State("lamp.c", "", 0);
    // A rotation of length 2 shows that the first registration returns the input untouched, not a
    // normalised form.
    unnormalised.Rotation = NetworkPhysicsRotationDto{0.0f, 0.0f, 0.0f, 2.0f};
    EXPECT_EQ(adapter->GetOrRegisterStandalone(unnormalised, policy), unnormalised);  // a copy as given

    EphemeralMessage canonical;
    ASSERT_TRUE(adapter->TryCanonicalize("alice", 1.0, Message(3, BatchText(3, {{"crate.a", 2.0f}})), canonical));
    // Owner, epoch 7 and x = 9 all differ from the registered body. They are disregarded, since a
    // known id yields the service's state: epoch 1 and the x = 2 just canonicalized.
    const auto again = adapter->GetOrRegisterStandalone(State("crate.a", "", 7, 9.0f), policy);
    EXPECT_EQ(again.AuthorityEpoch, 1u);
    EXPECT_EQ(again.Position->X, 2.0f);  // the latest canonical pose

    // Registered straight with the service, so the adapter does not count it as standalone and
    // must report a conflict.
    service->RegisterEntity(State("box.inventory", "", 1), policy);
    // Gives the error's text, or "registered" when nothing is raised, so that each case can be
    // checked in one comparison.
    const auto message = [&](const NetworkPhysicsStateDto& state, std::shared_ptr<NetworkPhysicsPolicy> with) {
        try {
            adapter->GetOrRegisterStandalone(state, std::move(with));
        } catch (const Foundation::Error& error) {
            return error.Message();
        }
        return std::string("registered");
    };
    EXPECT_EQ(message(State("box.inventory", "", 1), policy),
              "Standalone physics entity 'box.inventory' conflicts with a domain-managed entity.");
    // Removal at the service leaves the id in the adapter's set, which is how the lost state comes
    // about.
    ASSERT_TRUE(service->RemoveEntity("lamp.c"));
    EXPECT_EQ(message(State("lamp.c", "", 0), policy), "Standalone physics entity 'lamp.c' lost its authority state.");
    // The policy is checked before anything is stored, so "lamp.d" does not appear in the capture
    // below.
    EXPECT_EQ(message(State("lamp.d", "", 0), nullptr), "Value cannot be null.");

    // The capture lists the standalone bodies the service still knows, sorted, with their latest poses.
    std::optional<Core::NetworkPhysicsSnapshotDto> captured;
    ASSERT_TRUE(JsonWireCodec().TryDecodePayload(adapter->CapturePayload(), captured).Success());
    // Of the ids used above, "lamp.c" was removed, "lamp.d" was not registered and "box.inventory"
    // is not standalone, which leaves two.
    ASSERT_EQ(captured->States->size(), 2u);
    EXPECT_EQ((*captured->States)[0]->EntityId, "crate.a");
    EXPECT_EQ((*captured->States)[0]->Position->X, 2.0f);
    EXPECT_EQ((*captured->States)[1]->EntityId, "door.b");
    EXPECT_THROW(adapter->Register(entry), Foundation::InvalidOperationError);  // state type already taken
    // An object on the stack has no owning shared pointer, so its registration is refused before
    // the entry is touched.
    NetworkPhysicsAuthorityAdapter unowned(service);
    EXPECT_THROW(unowned.Register(entry), Foundation::InvalidOperationError);
    EXPECT_THROW(NetworkPhysicsAuthorityAdapter(nullptr), Foundation::ArgumentNullError);
}

// Joins host and client: the entry captures, the document is serialized, and the registry hands
// each section to its consumer. Section 500 exists to come after 420, so that a failure there
// tests the rollback of a section already committed.
class SceneReplicaTest : public PhysicsBootstrapTest {
protected:
    std::shared_ptr<NetworkPhysicsSceneReplica> replica = std::make_shared<NetworkPhysicsSceneReplica>();
    Client::Replication::ClientReplicaRegistry registry{std::make_shared<JsonWireCodec>(), "catalog"};
    ClientTesting::Values later;
    ClientTesting::Journal journal;
    std::shared_ptr<ClientTesting::KeyValueConsumer> laterConsumer =
        std::make_shared<ClientTesting::KeyValueConsumer>(500, later, journal);
    int applied = 0;
    // Counts commits and rollbacks alike, since both raise the event. Declared last, it is
    // destroyed before the counter and the replica it uses.
    Foundation::Subscription subscription = replica->SnapshotApplied().Subscribe([this] { ++applied; });

    // The base set-up must run first, as it registers the snapshot provider before the composer is
    // frozen below.
    void SetUp() override {
        PhysicsBootstrapTest::SetUp();
        replica->Register(registry);
        registry.RegisterSnapshotConsumer(laterConsumer);
        registry.FreezeRegistrations();
        registry.BindExpectedSession("session.1", 1);
        entry.Snapshots().FreezeRegistrations();
    }

    // The host's capture of every section, with `physics` in place of section 420 when given.
    void Replace(std::int64_t revision, std::optional<std::string> physics = std::nullopt) {
        auto document = entry.Snapshots().Capture("session.1", 1, revision, 0, "", "catalog");
        // The host has no provider for section 500, so its content is added by hand for the second
        // consumer.
        document.Sections.emplace_back(Networking::Protocol::WorldSnapshotSection{500, 1, "k=v"});
        if (physics) {
            // The adapter is the sole provider this fixture registers, so the first section is
            // 420.
            document.Sections[0]->Payload = *physics;
        }
        const JsonWireCodec codec;
        const auto text = Server::Snapshots::AuthoritySnapshotComposer::Serialize(document, codec);
        registry.ReplaceFromSnapshot(Networking::Protocol::Codec::AsBytes(text), revision, 1);
    }
};

TEST_F(SceneReplicaTest, Section420RoundTripsFromTheComposerToTheReplica) {
    EphemeralMessage canonical;
    // Moves the door from x = 0 to 0.75 after registration, so the replica can show 0.75 only if
    // the capture takes the latest canonical pose.
    ASSERT_TRUE(adapter->TryCanonicalize("alice", 1.0, Message(3, BatchText(3, {{"door.b", 0.75f}})), canonical));
    Replace(5);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(replica->Count(), 2u);
    std::optional<NetworkPhysicsStateDto> door;
    ASSERT_TRUE(replica->TryGet("door.b", door));
    EXPECT_EQ(door->Position->X, 0.75f);
    EXPECT_EQ(door->SimulationOwnerPeerId, "alice");
    std::optional<NetworkPhysicsStateDto> crate;
    ASSERT_TRUE(replica->TryGet("crate.a", crate));
    EXPECT_EQ(crate->Position->X, 0.0f);
    // `crate` still holds the body found above, so the next check proves that a failed lookup
    // clears it.
    EXPECT_FALSE(replica->TryGet("box.none", crate));
    EXPECT_FALSE(crate.has_value());
}

TEST_F(SceneReplicaTest, ABadSectionFailsTheSnapshotAndALaterFailureRollsTheSectionBack) {
    Replace(5);
    ASSERT_EQ(replica->Count(), 2u);
    // The first good snapshot raised the event once; counting restarts so that the totals below
    // cover the failures alone.
    applied = 0;

    // Omitted fields take defaults that pass, so each row fails for the one thing it spoils: a
    // repeated id, an owner with epoch 0, a null position, a zero rotation, a position past the
    // limit, an unknown mode, a null entry or null states. For the position, 10000.01 squared is
    // about 100,000,200, just over the limit of 100,000,000.
    const struct {
        std::string Payload;
        std::string Message;
    } bad[] = {
        {R"({"states":[{"eid":"a","own":"","ep":0},{"eid":"a"}]})",
         "Network physics snapshot contains an invalid or duplicate state."},
        {R"({"states":[{"eid":"a","own":"bob","ep":0}]})",
         "Network physics snapshot contains an invalid or duplicate state."},
        {R"({"states":[{"eid":"a","pos":null}]})", "Network physics snapshot contains an invalid or duplicate state."},
        {R"({"states":[{"eid":"a","rot":{"x":0,"y":0,"z":0,"w":0}}]})",
         "Network physics snapshot contains an invalid or duplicate state."},
        {R"({"states":[{"eid":"a","pos":{"x":10000.01,"y":0,"z":0}}]})",
         "Network physics snapshot contains an invalid or duplicate state."},
        {R"({"states":[{"eid":"a","mode":4}]})", "Network physics snapshot contains an invalid or duplicate state."},
        {R"({"states":[null]})", "Network physics snapshot contains an invalid or duplicate state."},
        {R"({"states":null})", "Network physics snapshot is missing states."},
    };
    for (const auto& c : bad) {
        try {
            Replace(6, c.Payload);
            ADD_FAILURE() << c.Payload;
        } catch (const Foundation::Error& error) {
            EXPECT_EQ(error.Message(), c.Message) << c.Payload;
        }
        // A section refused while staging leaves the two bodies of revision 5 in place.
        EXPECT_EQ(replica->Count(), 2u);
    }
    // Text that cannot be decoded raises a different error type from text that decodes to bad
    // states.
    EXPECT_THROW(Replace(6, "[1,2"), Foundation::InvalidDataError);
    // No stage was committed in any of these attempts, so the event was not raised.
    EXPECT_EQ(applied, 0);

    // Section 420 commits, then the next section fails: 420 is rolled back to the earlier map.
    laterConsumer->Faults.FailCommit = true;
    EXPECT_THROW(Replace(6, R"({"states":[]})"), Foundation::InvalidOperationError);
    // One raise for the commit of the empty map and one for the rollback, which brings the two
    // bodies back.
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(replica->Count(), 2u);

    laterConsumer->Faults.FailCommit = false;
    Replace(7, R"({"states":[]})");  // an empty array commits an empty map
    EXPECT_EQ(replica->Count(), 0u);
}

TEST(SceneReplicaStageTest, StagesCommitOnceAndRollBackOnlyAfterACommit) {
    auto replica = std::make_shared<NetworkPhysicsSceneReplica>();
    int applied = 0;
    auto subscription = replica->SnapshotApplied().Subscribe([&] { ++applied; });
    auto stage = replica->Stage(R"({"states":[{"eid":"a"}]})");
    // Nothing has been committed yet, so this must change nothing and raise nothing.
    stage->Rollback();
    EXPECT_EQ(applied, 0);
    stage->Commit();
    // The repeat is ignored. Were it to run, it would save the staged map as the replaced one and
    // the rollback could not restore the empty map.
    stage->Commit();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(replica->Count(), 1u);
    stage->Rollback();
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(replica->Count(), 0u);
    // The rollback cleared the committed mark, so a second one has no effect.
    stage->Rollback();
    EXPECT_EQ(applied, 2);
    stage->Dispose();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Bootstrap::Multiplayer::Physics
