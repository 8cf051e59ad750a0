/*
 * Runs a host and a guest in one process over the development network and checks what the
 * store-day client runtime sends, what returns and what it refuses. A small authority registered
 * on the host decides commands and publishes commits, and each device's replica mirrors its state.
 * A test calls a Try method, steps the bench until a condition holds, then compares replicas,
 * journals and completed commands. Revisions tie the steps together: each accepted change raises
 * the authority's by one, and the tests wait for both replicas to reach it.
 */
#include "features/store_day/client/store_day_client_runtime.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/codec/random_id.hpp"
#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "features/store_day/shared/store_day_json.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {
namespace {

using Pellowick::Client::Entry::ClientCommandResultNotification;
using Runtime::RuntimeCompositionFactory;
using Server::Commands::AuthorityCommandContext;
using Server::Commands::AuthorityCommandPlan;
using Server::Commands::AuthorityCommandRejection;
using Shared::StoreDayPhase;
using Shared::StoreDaySnapshotDto;
using Shared::StoreDayWireContract;
using Shared::ToStoreDayJson;

// The host's side of the store day, as small as these tests need: opening, pausing, completing
// the day by hand and counting votes. The real authority decides far more.
class TestStoreDayAuthority {
public:
    // The authority's truth, which the replicas are compared with. Handlers work on copies, and it
    // is replaced when an accepted plan commits.
    StoreDaySnapshotDto State;

    // Has to run before CompleteDay or Publish, since it stores the server they enqueue on. The
    // handlers and the section keep pointers or references to this object, so it must outlive the
    // server.
    void Register(Server::Entry::AuthorityServerEntry& server) {
        server.Commands().RegisterHandler(std::make_shared<Handler>(
            StoreDayWireContract::OpenStoreDayCommandTypeId,
            [this](const AuthorityCommandContext& context, std::string_view payload) {
                return Change<Shared::OpenStoreDayRequestDto>(
                    context, payload, StoreDayWireContract::StoreDayOpenedEventTypeId, [](StoreDaySnapshotDto& s) {
                        // A false answer from one of these change functions becomes a
                        // PermissionDenied rejection in Change, and the altered copy is dropped.
                        if (s.Phase != StoreDayPhase::Preparation) {
                            return false;
                        }
                        s.Phase = StoreDayPhase::Open;
                        // The first opening makes a day number below 1 into 1; a day already
                        // numbered 2 stays 2.
                        s.DayNumber = std::max(1, s.DayNumber);
                        s.Charges = Shared::StoreDayChargesDto{1000, 200, 300};
                        return true;
                    });
            }));
        server.Commands().RegisterHandler(std::make_shared<Handler>(
            StoreDayWireContract::CloseStoreDayCommandTypeId,
            [this](const AuthorityCommandContext& context, std::string_view payload) {
                return Change<Shared::CloseStoreDayRequestDto>(
                    context, payload, StoreDayWireContract::StoreDayClosedEventTypeId, [](StoreDaySnapshotDto& s) {
                        if (s.Phase != StoreDayPhase::Open) {
                            return false;
                        }
                        // Closing just stops admissions. The phase stays Open until a test calls
                        // CompleteDay, which is why the room test sees two closed events for one
                        // day.
                        s.AdmissionsPaused = true;
                        return true;
                    });
            }));
        server.Commands().RegisterHandler(std::make_shared<Handler>(
            StoreDayWireContract::PrepareNextDayCommandTypeId,
            [this](const AuthorityCommandContext& context, std::string_view payload) {
                // The vote is credited to the sender the server attached to the command, as the
                // payload names no player.
                const std::string voter = context.TrustedSenderPlayerId();
                return Change<Shared::OpenStoreDayRequestDto>(
                    context, payload, StoreDayWireContract::NextDayPreparedEventTypeId,
                    [voter](StoreDaySnapshotDto& s) {
                        if (s.Phase != StoreDayPhase::Completed) {
                            return false;
                        }
                        s.NextDayVotes.push_back(voter);
                        // With voters guest1 and host, the first vote makes 1 of 2 and the day
                        // stays Completed; the second makes 2 of 2 and turns day 1 into the
                        // Preparation of day 2.
                        if (s.NextDayVotes.size() == s.NextDayVoters.size()) {
                            s.Phase = StoreDayPhase::Preparation;
                            s.DayNumber += 1;
                            // Both lists are emptied along with the counters and charges, so votes
                            // from the old day cannot count towards the next one.
                            s.NextDayVoters.clear();
                            s.NextDayVotes.clear();
                            s.Charges.reset();
                            s.AdmissionsPaused = false;
                            s.ElapsedMilliseconds = s.PlannedArrivals = s.ProcessedArrivals = 0;
                        }
                        return true;
                    });
            }));
        server.Snapshots().Register(std::make_shared<Section>(*this));
        _server = &server;
    }

    // The customer day's end as the host publishes it: Completed with its settlement.
    void CompleteDay(std::vector<std::string> voters) {
        auto next = State;
        // The new revision must follow the last one directly, because a replica refuses a commit
        // that skips a number.
        ++next.StateRevision;
        next.Phase = StoreDayPhase::Completed;
        next.AdmissionsPaused = false;
        next.NextDayVoters = std::move(voters);
        Shared::StoreDaySettlementDto settlement;
        settlement.DayNumber = next.DayNumber;
        next.LastSettlement = settlement;
        // The change is queued, not applied at once, so a caller has to wait for the new revision
        // before looking at the replicas or at State.
        _server->Commands().EnqueueSystemPlan(
            "test.complete-day",
            AuthorityCommandPlan::Accept(
                [this, next] { State = next; },
                {{StoreDayWireContract::StoreDayClosedEventTypeId, StoreDayWireContract::SchemaVersion,
                  ToStoreDayJson(Shared::StoreDayClosedCommitDto{"system.complete", "system.store-day", next})}}));
    }

    // Publishes `payload` as event `eventType` without changing the authority's state.
    void Publish(std::uint16_t eventType, std::string payload) {
        // The commit step is empty on purpose: the event reaches the replicas while State stays
        // behind, which lets a test send them something the authority does not hold.
        _server->Commands().EnqueueSystemPlan(
            "test.publish", AuthorityCommandPlan::Accept(
                                [] {}, {{eventType, StoreDayWireContract::SchemaVersion, std::move(payload)}}));
    }

private:
    using PlanFunction = std::function<AuthorityCommandPlan(const AuthorityCommandContext&, std::string_view)>;

    // Adapts a plain function to the server's handler interface, so that the three store-day
    // commands can share one class and one schema version.
    class Handler final : public Server::Commands::IAuthorityCommandHandler {
    public:
        Handler(std::uint16_t type, PlanFunction plan) : _type(type), _plan(std::move(plan)) {}
        std::uint16_t CommandTypeId() const override { return _type; }
        std::uint16_t SchemaVersion() const override { return StoreDayWireContract::SchemaVersion; }
        AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
            return _plan(context, payload);
        }

    private:
        std::uint16_t _type;
        PlanFunction _plan;
    };

    class Section final : public Server::Snapshots::IAuthoritySnapshotSectionProvider {
    public:
        explicit Section(const TestStoreDayAuthority& authority) : _authority(authority) {}
        std::uint16_t SectionTypeId() const override { return StoreDayWireContract::SnapshotSectionTypeId; }
        std::uint16_t SchemaVersion() const override { return StoreDayWireContract::SchemaVersion; }
        // Serializes the state as it stands when a snapshot is taken, so a device that joins or
        // resynchronises late receives the current revision.
        std::string CapturePayload() override { return ToStoreDayJson(_authority.State); }

    private:
        const TestStoreDayAuthority& _authority;
    };

    // Common path of the three commands: decode, compare revisions, try the change on a copy, then
    // publish. If both devices ask to open at revision 0, the first moves the state to 1 and the
    // second, still carrying 0, is rejected as a Conflict before its change is tried.
    template <class Request>
    AuthorityCommandPlan Change(const AuthorityCommandContext& context, std::string_view payload,
                                std::uint16_t eventType, const std::function<bool(StoreDaySnapshotDto&)>& change) {
        std::optional<Request> request;
        if (Shared::TryDecodeStoreDayJson(payload, request) != Shared::StoreDayDecodeStatus::Decoded) {
            return AuthorityCommandPlan::Reject(AuthorityCommandRejection::InvalidPayload);
        }
        if (request->ExpectedRevision != State.StateRevision) {
            return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict);
        }
        auto next = State;
        if (!change(next)) {
            return AuthorityCommandPlan::Reject(AuthorityCommandRejection::PermissionDenied);
        }
        ++next.StateRevision;
        // The opened commit record serves all three events. This works because the replicas can
        // read its JSON as a closed or next-day commit too, so its fields must keep the wire form
        // those share.
        const Shared::StoreDayOpenedCommitDto commit{request->RequestId, context.TrustedSenderPlayerId(), next};
        // State is assigned in the commit callback, not while planning, so a plan that is not
        // carried out leaves it as it was.
        return AuthorityCommandPlan::Accept([this, next] { State = next; },
                                            {{eventType, StoreDayWireContract::SchemaVersion, ToStoreDayJson(commit)}});
    }

    Server::Entry::AuthorityServerEntry* _server = nullptr;
};

// One device of the room: its composition, its store-day replica and client runtime, and
// what they told the presentation.
struct Device {
    std::string PlayerId;
    std::shared_ptr<StoreDayReplica> Replica = std::make_shared<StoreDayReplica>();
    std::optional<Runtime::RuntimeComposition> Composition;
    std::unique_ptr<StoreDayClientRuntime> StoreDay;
    std::vector<std::string> Journal;
    std::vector<ClientCommandResultNotification> Completed;
    // Declared last so that it is destroyed first: the callbacks write to Journal and Completed,
    // which must still exist while any subscription is alive.
    std::vector<Foundation::Subscription> Subscriptions;

    // Needs Composition and PlayerId to be set. The callbacks capture this object's address, so a
    // device must stay where it is once bound.
    void Bind() {
        StoreDay = std::make_unique<StoreDayClientRuntime>(Composition->Client(), Replica);
        StoreDay->SetLocalPlayerId(PlayerId);
        Subscriptions.push_back(Replica->StoreDayOpened().Subscribe(
            [this](const Shared::StoreDayOpenedCommitDto& c) { Journal.push_back("opened by " + c.ActorPlayerId); }));
        Subscriptions.push_back(Replica->StoreDayClosed().Subscribe(
            [this](const Shared::StoreDayClosedCommitDto& c) { Journal.push_back("closed by " + c.ActorPlayerId); }));
        Subscriptions.push_back(Replica->SnapshotApplied().Subscribe([this] { Journal.push_back("snapshot"); }));
        Subscriptions.push_back(StoreDay->ReliableCommandCompleted().Subscribe(
            [this](const ClientCommandResultNotification& n) { Completed.push_back(n); }));
    }
    // Searches from the newest result backwards and returns null when no command of that type has
    // completed. The pointer leads into Completed and is good until the next result is added.
    const ClientCommandResultNotification* LastOf(std::uint16_t commandType) const {
        for (auto it = Completed.rbegin(); it != Completed.rend(); ++it) {
            if (it->Command.CommandTypeId == commandType) {
                return &*it;
            }
        }
        return nullptr;
    }
};

class StoreDayClientRuntimeRoomTest : public ::testing::Test {
protected:
    static constexpr const char* Build = "1.0.0";
    static constexpr const char* Catalog = "1";
    static constexpr const char* CatalogHash = "catalog-a";

    void SetUp() override {
        _host.PlayerId = "host";
        _guest.PlayerId = "guest1";
        auto hostOptions = std::make_shared<Runtime::RuntimeLaunchOptions>(
            Runtime::RuntimeLaunchOptions::CreateHost("host", "host-instance", Build, Catalog, CatalogHash));
        // The authority and the replica register while the composition is being built, so both are
        // in place before the bench starts anything.
        _host.Composition.emplace(RuntimeCompositionFactory::CreateHost(
            hostOptions, Endpoint("host"), [this](Server::Entry::AuthorityServerEntry& s) { _authority.Register(s); },
            [this](Pellowick::Client::Replication::ClientReplicaRegistry& r) { _host.Replica->Register(&r); },
            _bench.Clock()));
        _bench.AddKernel("host", _host.Composition->Kernel());

        auto guestOptions = std::make_shared<Runtime::RuntimeLaunchOptions>();
        guestOptions->Topology = Runtime::RuntimeTopology::Guest;
        guestOptions->ClientInstanceId = "guest1-instance";
        guestOptions->BuildVersion = Build;
        guestOptions->AssetCatalogVersion = Catalog;
        guestOptions->AssetCatalogHash = CatalogHash;
        _guest.Composition.emplace(RuntimeCompositionFactory::CreateGuest(
            guestOptions, Endpoint("guest1"),
            [this](Pellowick::Client::Replication::ClientReplicaRegistry& r) { _guest.Replica->Register(&r); },
            _bench.Clock()));
        _bench.AddKernel("guest1", _guest.Composition->Kernel());

        // Binding comes before the start so that the joining snapshot is journalled as well; the
        // first test expects it as the first entry.
        _host.Bind();
        _guest.Bind();
        _bench.StartAll();
        // The guest starts its handshake after every runtime is running, because the host must be
        // there to answer it.
        _guest.Composition->Router()->BeginGuestHandshake("host", "", 0);
        ASSERT_TRUE(StepUntil([&] { return _host.StoreDay->IsReady() && _guest.StoreDay->IsReady(); }));
        // The host's own client also has to be known as a ready peer on the server; the replicas
        // being ready on both devices is a separate condition.
        ASSERT_TRUE(StepUntil([&] { return _host.Composition->Server()->Peers().IsReady("host", "host-instance"); }));
        std::string reason;
        ASSERT_TRUE(_host.Composition->Router()->TryStartGameplay("StorePrototype", reason)) << reason;
    }

    std::shared_ptr<Networking::Loopback::DevelopmentWireEndpoint> Endpoint(const std::string& name) {
        return _bench.DevelopmentNetwork()->CreateEndpoint(
            name, "network.development." + name, Networking::Loopback::DevelopmentNetworkConditions::Direct());
    }

    bool StepUntil(const std::function<bool()>& condition, double seconds = 10.0) {
        // Turns seconds into steps at 60 a second, plus one: the default 10 seconds allows 601
        // steps.
        return _bench.StepUntil(condition, static_cast<std::int32_t>(seconds * 60.0) + 1);
    }
    // Waits for exact equality, so a replica that has already gone past the revision makes the
    // wait fail instead of passing unnoticed.
    bool BothAt(std::uint32_t revision) {
        return StepUntil(
            [&] { return _host.Replica->StateRevision() == revision && _guest.Replica->StateRevision() == revision; });
    }

    static std::string NewRequestId() { return Networking::Protocol::Codec::NewRandomHexId128(); }

    // Declared first so that the bench, which stops the runtimes, goes before them.
    TestStoreDayAuthority _authority;
    Device _host;
    Device _guest;
    Runtime::Testing::RuntimeTestBench _bench{Runtime::Testing::BenchNetwork::Development};
};

TEST_F(StoreDayClientRuntimeRoomTest, AStoreDayRunsFromOpeningToTheNextDayOnBothDevices) {
    // A joining guest took the state from the snapshot; a fresh day cannot be voted on.
    EXPECT_EQ(_guest.Replica->Capture(), StoreDaySnapshotDto{});
    EXPECT_FALSE(_guest.StoreDay->TryPrepareNextDay(NewRequestId()));

    ASSERT_TRUE(_guest.StoreDay->TryOpenStoreDay(NewRequestId()));
    ASSERT_TRUE(BothAt(1));
    EXPECT_EQ(_host.Replica->Capture(), _authority.State);
    EXPECT_EQ(_guest.Replica->Capture(), _authority.State);
    EXPECT_EQ(_guest.Replica->Phase(), StoreDayPhase::Open);
    EXPECT_EQ(_guest.Replica->Capture().DayNumber, 1);
    // Each device took the joining snapshot, then the commit.
    EXPECT_EQ(_host.Journal, (std::vector<std::string>{"snapshot", "opened by guest1"}));
    EXPECT_EQ(_guest.Journal, (std::vector<std::string>{"snapshot", "opened by guest1"}));
    // The result notice is a message apart from the commit, so it gets its own wait even though
    // both replicas are already at revision 1.
    ASSERT_TRUE(StepUntil([&] { return _guest.LastOf(230) != nullptr; }));
    const auto* opened = _guest.LastOf(230);
    EXPECT_EQ(opened->Result.Status, Networking::Protocol::CommandResultStatus::Accepted);
    EXPECT_EQ(opened->Command.CommandSchemaVersion, 13);
    // The guest's replica stood at revision 0 when the request was built, and that is the number
    // the authority compared with its own.
    EXPECT_NE(opened->Command.Payload.find("\"expectedRevision\":0"), std::string::npos);
    EXPECT_EQ(_host.LastOf(230), nullptr);  // each client hears only its own commands

    ASSERT_TRUE(_host.StoreDay->TryCloseStoreDay(NewRequestId()));
    ASSERT_TRUE(BothAt(2));
    EXPECT_TRUE(_guest.Replica->Capture().AdmissionsPaused);
    EXPECT_EQ(_guest.Journal.back(), "closed by host");

    _authority.CompleteDay({"guest1", "host"});
    ASSERT_TRUE(BothAt(3));
    EXPECT_EQ(_guest.Replica->Phase(), StoreDayPhase::Completed);
    // Completion travels as the same closed event as the earlier pause; the actor tells the two
    // apart.
    EXPECT_EQ(_guest.Journal.back(), "closed by system.store-day");

    ASSERT_TRUE(_guest.StoreDay->TryPrepareNextDay(NewRequestId()));
    ASSERT_TRUE(BothAt(4));
    EXPECT_EQ(_guest.Replica->Capture().NextDayVotes, std::vector<std::string>{"guest1"});
    // A vote raises neither the opened nor the closed notification. The replica reports it through
    // SnapshotApplied, so the journal shows another "snapshot".
    EXPECT_EQ(_host.Journal.back(), "snapshot");
    // Voted already: refused here, nothing sent.
    const auto sent = _guest.Composition->Client()->Commands().NextSequence();
    EXPECT_FALSE(_guest.StoreDay->TryPrepareNextDay(NewRequestId()));
    // Gives anything sent by mistake time to move before the sequence number is compared.
    _bench.Step(5);
    EXPECT_EQ(_guest.Composition->Client()->Commands().NextSequence(), sent);

    // The host's vote is the second of two, so this single command both records the vote and
    // starts the next day.
    ASSERT_TRUE(_host.StoreDay->TryPrepareNextDay(NewRequestId()));
    ASSERT_TRUE(BothAt(5));
    const auto next = _guest.Replica->Capture();
    EXPECT_EQ(next.Phase, StoreDayPhase::Preparation);
    EXPECT_EQ(next.DayNumber, 2);
    EXPECT_EQ(next, _authority.State);
}

TEST_F(StoreDayClientRuntimeRoomTest, ACommitThatConflictsWithTheMirrorFaultsTheDeviceUntilASnapshotRepairsIt) {
    ASSERT_TRUE(_guest.StoreDay->TryOpenStoreDay(NewRequestId()));
    ASSERT_TRUE(BothAt(1));
    auto skipped = _authority.State;
    // The replicas hold revision 1, so a commit at 3 leaves out 2 and cannot be applied on top of
    // what they have.
    skipped.StateRevision = 3;
    _authority.Publish(StoreDayWireContract::StoreDayOpenedEventTypeId,
                       ToStoreDayJson(Shared::StoreDayOpenedCommitDto{"bad", "system.store-day", skipped}));
    ASSERT_TRUE(StepUntil([&] { return static_cast<bool>(_guest.Composition->Client()->Replication().LastFault()); }));
    try {
        // The fault is kept as an exception pointer, and rethrowing it is the way to get at its
        // type and message.
        std::rethrow_exception(_guest.Composition->Client()->Replication().LastFault());
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Store day opened commit is invalid or conflicts with the replica.");
    }
    EXPECT_EQ(_guest.Replica->StateRevision(), 1u);  // nothing of the refused commit was taken

    // The device asks for a resynchronisation and takes the authority's state from section 430 again.
    _guest.Journal.clear();
    // The journal was cleared just before, so an entry in it proves a new snapshot. The host is
    // waited for as well, because the conflicting event was published to its replica too.
    ASSERT_TRUE(
        StepUntil([&] { return _guest.StoreDay->IsReady() && !_guest.Journal.empty() && _host.StoreDay->IsReady(); }));
    EXPECT_EQ(_guest.Journal, std::vector<std::string>{"snapshot"});
    EXPECT_EQ(_guest.Replica->Capture(), _authority.State);
    // The authority never left revision 1, so an ordinary close now moves both devices to 2 and
    // shows that the guest works again after the repair.
    ASSERT_TRUE(_guest.StoreDay->TryCloseStoreDay(NewRequestId()));
    ASSERT_TRUE(BothAt(2));
}

TEST_F(StoreDayClientRuntimeRoomTest, CheckoutIntentsCarryTheirPayloadsToTheHost) {
    // The amounts agree with each other: 2000 given for a bill of 1250 leaves 750 change.
    const CheckoutPaymentDto payment{CheckoutPaymentMethod::Cash, 1250, 2000, 2000, 750};
    ASSERT_TRUE(_guest.StoreDay->TryCheckoutCustomer("r-232", "customer.7", "lease.1", payment));
    ASSERT_TRUE(_guest.StoreDay->TryCheckoutLease("r-233", "lease.1", CheckoutLeaseAction::Renew, "station.2"));
    ASSERT_TRUE(_guest.StoreDay->TryScanCheckoutItem("r-234", "customer.7", "lease.1", 42));
    ASSERT_TRUE(_guest.StoreDay->TryPaymentInteraction("r-235", "customer.7", "lease.1", true));
    // Each intent is answered with its own result, so four notices mean that the host has dealt
    // with all of them.
    ASSERT_TRUE(StepUntil([&] { return _guest.Completed.size() == 4; }));

    struct Expected {
        std::uint16_t Type;
        std::uint16_t Schema;
        std::string Payload;
    };
    // Payloads are compared as whole strings, so field order and names count, such as "station"
    // for the station id. Enums travel as numbers: Cash is 2 and so is Renew.
    const std::vector<Expected> expected = {
        {232, 6,
         "{\"leaseId\":\"lease.1\",\"payment\":"
         "{\"method\":2,\"bill\":1250,\"entered\":2000,\"given\":2000,\"change\":750},"
         "\"requestId\":\"r-232\",\"customerEntityId\":\"customer.7\"}"},
        {233, 2, "{\"station\":\"station.2\",\"requestId\":\"r-233\",\"leaseId\":\"lease.1\",\"action\":2}"},
        {234, 1, "{\"requestId\":\"r-234\",\"leaseId\":\"lease.1\",\"customerEntityId\":\"customer.7\",\"itemId\":42}"},
        {235, 1, "{\"requestId\":\"r-235\",\"leaseId\":\"lease.1\",\"customerEntityId\":\"customer.7\",\"open\":true}"},
    };
    // Pairs results with expectations by position, which relies on the notices arriving in the
    // order of submission.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& notice = _guest.Completed[i];
        EXPECT_EQ(notice.Command.CommandTypeId, expected[i].Type);
        EXPECT_EQ(notice.Command.CommandSchemaVersion, expected[i].Schema);
        EXPECT_EQ(notice.Command.Payload, expected[i].Payload);
        // No checkout runs on this host: it refuses them as unknown commands.
        EXPECT_EQ(notice.Result.Status, Networking::Protocol::CommandResultStatus::Rejected);
        EXPECT_EQ(notice.Result.ReasonCode, static_cast<std::uint16_t>(AuthorityCommandRejection::UnknownCommandType));
    }
}

TEST_F(StoreDayClientRuntimeRoomTest, PreconditionsRefuseWithoutSubmitting) {
    // Submitting an intent advances this number, so finding it unchanged at the end shows that
    // every refusal happened before anything was sent.
    const auto sequence = _guest.Composition->Client()->Commands().NextSequence();
    const std::string tooLong(129, 'a');
    const CheckoutPaymentDto payment;
    auto& runtime = *_guest.StoreDay;
    // One character too many, an empty id and a blank one each fail the request id check while the
    // player is still valid.
    EXPECT_FALSE(runtime.TryOpenStoreDay(tooLong));
    EXPECT_FALSE(runtime.TryCloseStoreDay(""));
    EXPECT_FALSE(runtime.TryCheckoutCustomer(" ", "customer.7", "", payment));
    // Here the request id is fine and the blank customer id alone causes the refusal.
    EXPECT_FALSE(runtime.TryCheckoutCustomer("r", " ", "", payment));

    // From here on the ids are acceptable, so the blank player is what stops each call.
    runtime.SetLocalPlayerId("  ");
    EXPECT_FALSE(runtime.TryOpenStoreDay("r"));
    EXPECT_FALSE(runtime.TryCloseStoreDay("r"));
    EXPECT_FALSE(runtime.TryCheckoutCustomer("r", "customer.7", "", payment));
    EXPECT_FALSE(runtime.TryCheckoutLease("r", "lease", CheckoutLeaseAction::Acquire, "s"));
    EXPECT_FALSE(runtime.TryScanCheckoutItem("r", "c", "l", 1));
    EXPECT_FALSE(runtime.TryPaymentInteraction("r", "c", "l", false));
    _bench.Step(5);
    EXPECT_EQ(_guest.Composition->Client()->Commands().NextSequence(), sequence);
    EXPECT_TRUE(_guest.Completed.empty());

    // A device whose replica is not Ready may still queue open, close and checkout requests,
    // but neither votes nor scans nor payment interactions.
    Device offline;
    // This device gets no composition and is not bound; its replica alone is used, together with a
    // client entry built by hand below.
    offline.PlayerId = "offline";
    auto registry = std::make_shared<Pellowick::Client::Replication::ClientReplicaRegistry>(
        std::make_shared<Networking::Protocol::JsonWireCodec>(), CatalogHash);
    // The entry is neither started nor connected, so its replication cannot reach Ready.
    auto client =
        std::make_shared<Pellowick::Client::Entry::ClientEntry>("offline-instance", registry, registry, CatalogHash);
    StoreDayClientRuntime notReady(client, offline.Replica);
    notReady.SetLocalPlayerId("offline");
    EXPECT_FALSE(notReady.IsReady());
    EXPECT_FALSE(notReady.TryScanCheckoutItem("r", "c", "l", 1));
    EXPECT_FALSE(notReady.TryPaymentInteraction("r", "c", "l", true));
    EXPECT_FALSE(notReady.TryPrepareNextDay("r"));
    EXPECT_EQ(notReady.Replica(), offline.Replica);

    // Each call leaves out one argument and supplies the other, so both constructor checks are
    // reached in turn.
    EXPECT_THROW(StoreDayClientRuntime(nullptr, offline.Replica), Foundation::ArgumentNullError);
    EXPECT_THROW(StoreDayClientRuntime(client, nullptr), Foundation::ArgumentNullError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
