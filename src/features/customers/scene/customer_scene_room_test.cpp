// A headless test store with twenty customers, shown on the host (walked by navigation agents and asked by the
// customer authority whether they arrived) and on a guest who joins mid-day and follows the host's motion pages.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/runtime/testing/router_room_for_tests.hpp"
#include "features/checkout/client/checkout_station_replica.hpp"
#include "features/customers/motion/client/customer_motion_scheduler.hpp"
#include "features/customers/scene/customer_scene_for_tests.hpp"
#include "features/customers/server/testing/customer_entity_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Engine::Vec3;
using Runtime::Testing::RouterRoom;
using Server::CustomerWorldPoint;
using Server::Testing::CustomerEntityFixture;
using Shared::CustomerMotionPose;
using Shared::CustomerMotionWire;
using Testing::CustomerSceneRig;
using Plan = ::Quorvane::Pellowick::Server::Commands::AuthorityCommandPlan;

// Rounds to the nearest millimetre rather than cutting off: 1.9996 m becomes 2000, not 1999.
CustomerWorldPoint Millimetres(Vec3 point) {
    return {static_cast<std::int32_t>(std::lround(point.x * 1000.0f)),
            static_cast<std::int32_t>(std::lround(point.y * 1000.0f)),
            static_cast<std::int32_t>(std::lround(point.z * 1000.0f))};
}

// The way back from Millimetres; a point sent through both can differ by up to half a millimetre
// on each axis.
Vec3 Metres(const CustomerWorldPoint& point) {
    return Vec3(static_cast<float>(point.XMillimeters), static_cast<float>(point.YMillimeters),
                static_cast<float>(point.ZMillimeters)) /
           1000.0f;
}

// Distance along the floor in metres, so different heights do not count as an error between two
// devices.
float Flat(Vec3 a, Vec3 b) { return glm::length(Vec3(a.x - b.x, 0.0f, a.z - b.z)); }

// The store as the host's presentation walks it: points from the scene, arrivals and positions from the host's
// characters; shelf takes and sales are the fake world's (their events are taken by OtherFeatures).
class SceneWorld final : public Server::Testing::FakeCustomerWorld,
                         public Server::ICustomerPositionWorld,
                         public Server::ICustomerSpawnWorld {
public:
    // Keeps only a reference, so the host's root has to outlive this world. The fixture declares
    // the rigs before it for that reason.
    explicit SceneWorld(CustomerPresentationSceneRoot& root) : _root(root) {}

    bool TryGetSpawnPoint(CustomerWorldPoint& point) override {
        point = Millimetres(_root.SpawnPoint()->GetTransform().Position());
        return true;
    }
    bool TryGetSpawnPoint(std::uint64_t seed, CustomerWorldPoint& point) override {
        point = Millimetres(_root.GetSpawnPoint(seed)->GetTransform().Position());
        return true;
    }
    bool TryGetExitPoint(CustomerWorldPoint& point) override {
        point = Millimetres(_root.ExitPoint()->GetTransform().Position());
        return true;
    }
    // Closes the loop between authority and scene: the authority asks in millimetres, and the root
    // resolves the point on the navigation areas before comparing it with the character's own
    // target. A customer's plan can thus go on only as its character really walks.
    bool HasCustomerArrived(std::string_view id, const CustomerWorldPoint& target) override {
        return _root.HasReachedTarget(id, Metres(target));
    }
    bool TryGetCustomerPosition(std::string_view id, CustomerWorldPoint& point) override {
        Vec3 position{0.0f};
        if (!_root.TryGetPosition(id, position)) {
            // Clears the point on failure, so the authority cannot go on with a position from an
            // earlier call.
            point = {};
            return false;
        }
        point = Millimetres(position);
        return true;
    }

private:
    CustomerPresentationSceneRoot& _root;
};

// The first customers come from pedestrians waiting by the door; the street removes each in the admission's commit.
class DoorStreet final : public Server::ICustomerStreetAdmissions {
public:
    // The fixture registers an OtherFeatures applier for this id on every member, because the
    // admission's commit carries an event of this type.
    static constexpr std::uint16_t AdmissionEventTypeId = 903;

    bool TryPlanTutorialAdmission(const CustomerWorldPoint&, Shared::CustomerAdmissionOriginDto&,
                                  std::optional<Plan>&) override {
        return false;
    }
    // Hands out the waiting pedestrians in order, one per admission. The entry leaves the list
    // while the plan is made, so the next call cannot offer it again; the figure goes only when
    // the plan's action runs. With the list empty it answers false and the customer arrives
    // without a pedestrian.
    bool TryPlanAdmission(const CustomerWorldPoint&, std::int32_t, double, std::int32_t,
                          Shared::CustomerAdmissionOriginDto& origin, std::optional<Plan>& plan) override {
        if (Waiting.empty()) {
            return false;
        }
        const auto next = Waiting.front();
        Waiting.erase(Waiting.begin());
        origin = next;
        // The id is copied into the action, since `next` is gone by the time it runs.
        plan = Plan::Accept([this, id = next.PedestrianId] { Removed(id); },
                            {{AdmissionEventTypeId, 1, next.PedestrianId}});
        return true;
    }
    void ReserveAdmission(const Shared::CustomerAdmissionOriginDto&) override {}
    bool TryPlanSpecificAdmission(std::string_view, const CustomerWorldPoint&, Shared::CustomerAdmissionOriginDto&,
                                  std::optional<Plan>&) override {
        return false;
    }

    std::vector<Shared::CustomerAdmissionOriginDto> Waiting;
    // Has to be set before the first admission runs its action; the fixture connects it to the
    // host's rig.
    std::function<void(const std::string&)> Removed;
};

// Every device's stand-in for the replicas of the features whose events ride along in customer commits (the
// inventory's shelf take, the economy's sale, the street's removal).
class OtherFeatures final : public Pellowick::Client::Replication::IClientDomainEventApplier {
public:
    explicit OtherFeatures(std::uint16_t type) : _type(type) {}
    std::uint16_t EventTypeId() const override { return _type; }
    std::uint16_t SchemaVersion() const override { return 1; }
    // Changes nothing, so the undo it returns has nothing to take back either.
    Pellowick::Client::Replication::UndoAction Apply(std::string_view) override {
        return [] {};
    }

private:
    std::uint16_t _type;
};

// One host rig and one guest rig around a single authority. The authority sees the store through
// the host's characters, both members follow its commits through replicas of their own, and motion
// pages travel from host to guest through the room's router. The tests drive everything with Step,
// so no real time passes into the results.
class CustomerSceneRoomTest : public ::testing::Test {
protected:
    static constexpr int Customers = 20;
    static constexpr std::size_t EmptySlot = 3;
    static constexpr float Frame = 1.0f / 60.0f;

    CustomerSceneRoomTest() {
        // The content leaves character slot 3 empty (customers 5, 11 and 17 pick it).
        std::vector<std::shared_ptr<const Engine::ObjectTemplate>> characters;
        // The size of the list so far is the index of the next slot. At size 3 a null goes in,
        // which still takes a place, so the later palettes keep their own slots.
        for (const auto& palette : CustomerCharacterArt::Palettes()) {
            characters.push_back(characters.size() == EmptySlot ? nullptr : CustomerCharacterArt::Character(palette));
        }
        const auto catalog = std::make_shared<CustomerVisualCatalog>(
            characters, CustomerCharacterArt::LocomotionController(), CustomerCharacterArt::ShoppingBag());
        // Both rigs get the same catalog and the same layout, so a difference between them later
        // comes from replication and not from the scene.
        for (auto* rig : {&host, &guest}) {
            rig->Settings.VisualCatalog = catalog;
            rig->Camera->GetTransform().SetPosition({0.0f, 1.6f, -9.0f});
            rig->Entry->GetTransform().SetPosition({0.0f, 0.0f, -4.0f});
            rig->StreetSpawn->GetTransform().SetPosition({-8.0f, 0.0f, -12.0f});
            rig->StreetDespawn->GetTransform().SetPosition({8.0f, 0.0f, -12.0f});
        }
        // Needs the host's root, and the authority below needs this world, which fixes the order
        // of these steps.
        world = std::make_shared<SceneWorld>(*host.Root);
        world->Entry = Millimetres({0.0f, 0.0f, -4.0f});
        world->Checkout = {3000, 0, 0};
        world->Prices = {{CustomerEntityFixture::Milk, 900}, {CustomerEntityFixture::Tea, 450}};
        world->Markets = {{CustomerEntityFixture::Milk, 1000}, {CustomerEntityFixture::Tea, 500}};
        world->Costs = {{CustomerEntityFixture::Milk, 400}, {CustomerEntityFixture::Tea, 200}};
        world->Shelves = {
            {CustomerEntityFixture::Milk, {"shelf.a", "lane.a", CustomerEntityFixture::Milk, {2000, 0, 2000}}},
            {CustomerEntityFixture::Tea, {"shelf.b", "lane.b", CustomerEntityFixture::Tea, {-2000, 0, 2000}}}};
        // Tea has a shelf, a price and a cost like milk, so the customers who want it have
        // somewhere to go and then find nothing to take.
        world->OutOfStock = {CustomerEntityFixture::Tea};
        authority = std::make_unique<Server::CustomerEntityAuthorityRuntime>(
            day, CustomerEntityFixture::DefaultBalance(), world);
        // The poses inside a snapshot are read from the host's characters, which is what lets a
        // joining guest place customers where they are in mid-walk.
        authority->MotionSnapshotSource = [this](std::string_view id) { return host.Root->CaptureSnapshotMotion(id); };
        street->Removed = [this](const std::string& id) { host.RemovePedestrian(id); };
        authority->BindStreetAdmissions(street);
        // Builds a replica set for each member under its id. It must be set before members are
        // added, because the test later fetches the replicas with at(), which throws for an id
        // that is not there.
        room.ExtraReplicas = [this](const std::string& member,
                                    Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
            auto replica = std::make_shared<CustomerEntityReplica>();
            replica->Register(&registry);
            replicas[member] = replica;
            for (const std::uint16_t type :
                 {Server::Testing::FakeCustomerWorld::TakeEventTypeId,
                  Server::Testing::FakeCustomerWorld::CheckoutEventTypeId, DoorStreet::AdmissionEventTypeId}) {
                registry.RegisterEventApplier(std::make_shared<OtherFeatures>(type));
            }
            auto stations = CheckoutStationReplica::Create();
            stations->Register(&registry);
            stationReplicas[member] = stations;
        };
    }

    ~CustomerSceneRoomTest() override {
        // The rigs are declared first and so destroyed last, after the replicas and the room.
        // Unbinding here lets the scenes let go while those still exist.
        host.Root->Unbind();
        guest.Root->Unbind();
    }

    // One rendered frame on every device: the host's simulation steps every 50 ms, the runtimes step, the scenes
    // tick, and the host publishes a motion page five times a second.
    void Step() {
        clock += Frame;
        simulation += Frame;
        // Time left over is carried on, so the day advances in whole 50 ms steps, about one for
        // every three frames of 1/60 s. It runs before the room and the scenes, so a decision can
        // reach the characters in the same frame.
        while (simulation >= 0.05f) {
            simulation -= 0.05f;
            day->Step(50);
        }
        room.StepFor(Frame);
        host.Frame(Frame);
        if (guestJoined) {
            guest.Frame(Frame);
        }
        // Comes after the host's frame, so a page holds the poses just reached. The counter
        // restarts at zero, which makes a page due about every twelve frames.
        sinceLastPage += Frame;
        if (sinceLastPage >= 0.2f) {
            sinceLastPage = 0.0f;
            Publish();
        }
    }
    void Run(float seconds) {
        for (float t = 0.0f; t < seconds; t += Frame) {
            Step();
        }
    }

    // Sends one motion page from the host. Encode reports through `count` how many poses it took
    // in, and only those are reported to the scheduler, and only if the router accepted the
    // message; a pose that was not sent is never counted as sent.
    void Publish() {
        const auto poses = host.Root->CaptureMotion();
        const auto page = scheduler.SelectPage(poses, clock);
        if (page.empty()) {
            return;
        }
        std::size_t count = 0;
        // The page carries the state revision it was captured under, which the guest's root
        // receives together with the poses.
        const auto payload = CustomerMotionWire::Encode(replicas.at(RouterRoom::HostId)->StateRevision(), page, count);
        Networking::Protocol::EphemeralMessage message;
        message.EntityId = std::string(CustomerMotionWire::Owner);
        // Raised for every attempt, even one the router turns down, so no number is used twice.
        message.Sequence = ++sequence;
        message.StateTypeId = CustomerMotionWire::Type;
        message.StateSchemaVersion = CustomerMotionWire::Schema;
        message.Payload = payload;
        if (room.Host().Router().TrySetAuthorityOriginEphemeral(message)) {
            scheduler.OnPageAdmitted(std::span(page).subspan(0, count), clock);
        }
    }

    CustomerSceneRig host{true, true};
    CustomerSceneRig guest{false, true};
    std::shared_ptr<SceneWorld> world;
    std::shared_ptr<Server::Testing::FakeCustomerEntityDay> day =
        std::make_shared<Server::Testing::FakeCustomerEntityDay>();
    std::shared_ptr<DoorStreet> street = std::make_shared<DoorStreet>();
    std::unique_ptr<Server::CustomerEntityAuthorityRuntime> authority;
    std::map<std::string, std::shared_ptr<CustomerEntityReplica>> replicas;
    std::map<std::string, std::shared_ptr<CheckoutStationReplica>> stationReplicas;
    std::vector<Foundation::Subscription> subscriptions;
    CustomerMotionScheduler scheduler;
    RouterRoom room;  // last: its runtimes stop before the feature state goes
    float clock = 0.0f;
    float simulation = 0.0f;
    float sinceLastPage = 0.0f;
    std::uint64_t sequence = 0;
    bool guestJoined = false;
};

// Runs one day in four stretches: the host alone with two pedestrians and twenty arrivals, a guest
// joining from a snapshot, 25 s of comparing positions, and 30 s for the customers without tea to
// leave. The closing checks require that neither device raised an exception or had to take an
// extra snapshot.
TEST_F(CustomerSceneRoomTest, TwentyCustomersLiveAlikeOnTheHostAndOnAGuestWhoJoinsMidDay) {
    auto& hostMember = room.AddHost();
    authority->Register(hostMember.Composition->Server().get());
    room.Start();
    ASSERT_TRUE(room.StepUntil([&] { return room.AllReady(); }, 30.0));
    room.StartGameplay();
    host.Replica = replicas.at(RouterRoom::HostId);
    host.Bind();
    int hostSnapshots = 0;
    int guestSnapshots = 0;
    // Subscribed only after the host is bound, so the count of zero expected at the end covers
    // everything from here on.
    subscriptions.push_back(host.Replica->SnapshotApplied().Subscribe([&] { ++hostSnapshots; }));

    // Two pedestrians wait by the door; the first two customers are taken from them.
    std::map<std::string, Engine::SceneObject*> figures;
    for (int i = 0; i < 2; ++i) {
        const std::string id = "pedestrian." + std::to_string(i + 1);
        const Vec3 where{1.0f + static_cast<float>(i), 0.0f, -3.0f};
        host.AddPedestrian(id, 0x100 + static_cast<std::uint64_t>(i), where);
        // The same place as `where`, in millimetres: the first waits at (1000, 0, -3000), the
        // second at (2000, 0, -3000).
        street->Waiting.push_back({id, 0x100 + static_cast<std::uint64_t>(i), 1000 + 1000 * i, 0, -3000});
    }
    // One frame lets the street create the figures. Their pointers are kept to prove later that a
    // customer took over the same object and not a copy.
    host.Frame(Frame);
    for (const auto& waiting : street->Waiting) {
        Engine::SceneObject* figure = nullptr;
        ASSERT_TRUE(host.Street->TryGetCharacter(waiting.PedestrianId, figure));
        figures[waiting.PedestrianId] = figure;
    }

    // Twenty arrivals, one every 0.6 s: even plans buy milk, odd ones want tea, which is out of stock.
    day->Open(1);
    std::vector<std::string> ids;
    // Twenty arrivals 0.6 s apart take about 12 s, so the first customers are well on their way
    // while the last ones still enter.
    for (int plan = 0; plan < Customers; ++plan) {
        auto arrival = CustomerEntityFixture::Arrival(
            plan, {{plan % 2 == 0 ? CustomerEntityFixture::Milk : CustomerEntityFixture::Tea, 1}});
        ids.push_back(CustomerEntityFixture::IdOf(arrival));
        day->Admit(arrival);
        Run(0.6f);
    }
    ASSERT_TRUE(room.StepUntil([&] { return host.Root->ActiveViewCount() + host.Root->RetiringViewCount() > 0; }, 1.0));

    // Every customer the host shows is a character named after its id; the pedestrians' figures became customers.
    std::set<std::string> seen;
    // Skips customers without an active character on this rig and adds the others to `seen`. The
    // set is shared between the host's check and the guest's, so a customer missing from the one
    // can still be found through the other.
    const auto checkNames = [&](CustomerSceneRig& rig) {
        for (const auto& id : ids) {
            Engine::SceneObject* root = nullptr;
            Engine::Animation::Animator* animator = nullptr;
            if (rig.Root->TryGetCharacter(id, root, animator)) {
                EXPECT_EQ(root->Name(), "Customer[" + id + "]");
                EXPECT_NE(root->FindChild("Visual"), nullptr);
                seen.insert(id);
            }
        }
    };
    checkNames(host);
    for (int i = 0; i < 2; ++i) {
        Engine::SceneObject* root = nullptr;
        Engine::Animation::Animator* animator = nullptr;
        ASSERT_TRUE(host.Root->TryGetCharacter(ids[static_cast<std::size_t>(i)], root, animator)) << i;
        const std::string pedestrian = "pedestrian." + std::to_string(i + 1);
        EXPECT_EQ(root, figures.at(pedestrian)) << "the pedestrian's object";
        const auto* skin = root->FindChild("Visual/Body")->GetComponent<Engine::SkinnedMeshRenderer>();
        // The look comes from the pedestrian's seed: 0x100 is 256, which leaves 4 when divided by
        // 6, and 257 leaves 5, so the two wear the shirts of palettes 4 and 5.
        EXPECT_EQ(skin->SharedMaterials()[1]->Name(),
                  CustomerCharacterArt::Palettes()[(0x100u + static_cast<unsigned>(i)) % 6].Name + " Shirt")
            << "and look";
    }
    EXPECT_GE(seen.size(), 10u);
    // These customers may not have an active character at this moment, so their look is checked
    // only if they do.
    for (const int plan : {5, 11, 17}) {
        Engine::SceneObject* root = nullptr;
        Engine::Animation::Animator* animator = nullptr;
        if (host.Root->TryGetCharacter(ids[static_cast<std::size_t>(plan)], root, animator)) {
            EXPECT_EQ(root->FindChild("Visual/Body")
                          ->GetComponent<Engine::SkinnedMeshRenderer>()
                          ->SharedMaterials()[1]
                          ->Name(),
                      "Placeholder Shirt")
                << plan;
        }
    }

    // A guest joins mid-day and places every customer at its snapshot pose on the first frame.
    auto& guestMember = room.AddGuest("guest1");
    guest.Replica = replicas.at("guest1");
    subscriptions.push_back(guestMember.Router().AuthorityEphemeralReceived().Subscribe(
        [&](const Networking::Protocol::EphemeralMessage& message) {
            std::uint32_t revision = 0;
            std::vector<CustomerMotionPose> poses;
            // Other short-lived messages pass through the same event; the type is tested first so
            // that only motion pages are decoded.
            if (message.StateTypeId == CustomerMotionWire::Type &&
                CustomerMotionWire::TryDecode(message.Payload, revision, poses)) {
                guest.Root->ReceiveMotion(revision, poses);
            }
        }));
    std::map<std::string, CustomerMotionPose> snapshotPoses;
    std::vector<std::string> pendingAtJoin;
    // The order of the snapshot subscriptions matters. This one decodes the expected poses,
    // guest.Bind() then connects the scene, and the one after it compares the two, which relies on
    // handlers being called in the order they subscribed.
    subscriptions.push_back(guest.Replica->SnapshotApplied().Subscribe([&] {
        const auto snapshot = guest.Replica->Capture();
        ASSERT_TRUE(snapshot.MotionPages.has_value());
        for (auto& pose : CustomerMotionWire::DecodeSnapshot(snapshot.StateRevision, *snapshot.MotionPages)) {
            snapshotPoses[pose.Id] = pose;
        }
    }));
    subscriptions.push_back(guest.Replica->SnapshotApplied().Subscribe([&] { ++guestSnapshots; }));
    guest.Bind();
    subscriptions.push_back(guest.Replica->SnapshotApplied().Subscribe([&] {
        for (const auto& [id, pose] : snapshotPoses) {
            const Vec3 expected = Vec3(pose.X, pose.Y, pose.Z) / 1000.0f;
            if (guest.Root->FindView(id) != nullptr) {
                // Poses travel in whole millimetres, so 2 mm leaves room for rounding but not for
                // a step of walking.
                EXPECT_LT(glm::length(guest.PositionOf(id) - expected), 0.002f) << id;
            } else {
                // A customer without a view must at least be waiting for admission; its id is kept
                // and checked again after the join.
                EXPECT_TRUE(guest.Root->IsAdmissionPending(id)) << id;
                pendingAtJoin.push_back(id);
            }
        }
    }));
    room.Start("guest1");
    room.Join("guest1");
    // From here on Step also ticks the guest's scene.
    guestJoined = true;
    // A baseline for the guest's log, so the check at the end counts only exceptions raised from
    // now on.
    const auto before = guest.Log->Count(Engine::LogLevel::Exception);
    // The clock has been running since the first arrival, so the limit of 120 s includes the time
    // before the join.
    while (snapshotPoses.empty() && clock < 120.0f) {
        Step();
    }
    ASSERT_FALSE(snapshotPoses.empty()) << "the guest received the day's customers";
    for (const auto& id : pendingAtJoin) {
        ASSERT_NE(guest.Root->FindView(id), nullptr) << id;
        const auto& pose = snapshotPoses.at(id);
        // Wider than the 2 mm above and without height, because a frame has run since the snapshot
        // and the character may have moved.
        EXPECT_LT(Flat(guest.PositionOf(id), Vec3(pose.X, pose.Y, pose.Z) / 1000.0f), 0.3f) << id;
    }

    // While they walk, the guest's characters stay within 0.5 m of the host's (95th percentile).
    std::vector<float> errors;
    for (int frame = 0; frame < 60 * 25; ++frame) {
        Step();
        for (const auto& id : ids) {
            const auto* mine = host.Root->FindView(id);
            const auto* theirs = guest.Root->FindView(id);
            // Only frames in which the host's character walks are counted. Standing customers
            // match easily and would pull the percentile down.
            if (mine != nullptr && theirs != nullptr && mine->Moving && mine->Transform && theirs->Transform) {
                errors.push_back(
                    Flat(mine->Transform->GetTransform().Position(), theirs->Transform->GetTransform().Position()));
            }
        }
    }
    // Guards the percentile against a run in which hardly anyone walked, and the indexing below
    // against an empty list.
    ASSERT_GT(errors.size(), 200u);
    std::sort(errors.begin(), errors.end());
    // Whole-number arithmetic on the sorted list: 1000 samples give index 950, so 950 errors lie
    // at or before that place in the order.
    const float p95 = errors[errors.size() * 95 / 100];
    EXPECT_LT(p95, 0.5f) << "median " << errors[errors.size() / 2] << ", worst " << errors.back();

    checkNames(guest);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(Customers)) << "every customer was a character somewhere";

    // Customers who found no tea have walked out and are gone on both devices.
    Run(30.0f);
    // Ten of the twenty wanted tea; eight departures are enough here, which leaves room for late
    // ones.
    ASSERT_GE(day->Departed.size(), 8u);
    for (const auto plan : day->Departed) {
        const auto& id = ids[static_cast<std::size_t>(plan)];
        for (auto* rig : {&host, &guest}) {
            EXPECT_EQ(rig->Root->FindView(id), nullptr) << id;
            // A customer can be gone from the active views and still be walking out, so both
            // places must be empty.
            EXPECT_EQ(rig->Root->FindRetiring(id), nullptr) << id << " still walking out";
        }
    }
    EXPECT_EQ(guest.Log->Count(Engine::LogLevel::Exception), before) << "the presentation raised nothing";
    EXPECT_EQ(host.Log->Count(Engine::LogLevel::Exception), 0u);
    for (auto* rig : {&host, &guest}) {
        // Three customers pick the empty slot on each device, yet the list must hold a single
        // entry.
        EXPECT_EQ(rig->Root->ContentReports(), std::vector<std::string>{"Character slot 3 is empty."})
            << "one report, at binding";
    }
    EXPECT_TRUE(room.AllReady());
    EXPECT_EQ(hostSnapshots, 0) << "no resynchronisation, no rolled-back commit";
    EXPECT_EQ(guestSnapshots, 1) << "the join's snapshot only";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
