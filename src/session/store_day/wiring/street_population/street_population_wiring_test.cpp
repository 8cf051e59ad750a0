// The street wiring: the street world's answers over the scene's street and the customers' navigation, the host
// device's pulse, the samples every device takes, and the tutorial's waiting pedestrian.

#include "session/store_day/wiring/street_population/street_population_wiring.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine_options_for_tests.hpp"
#include "features/customers/scene/customer_character_art.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

namespace Wire = Features::Customers::Shared::StreetPopulationWire;
using Engine::Vec3;
using Features::Customers::Shared::StreetPoint;
using Networking::Protocol::EphemeralMessage;
using Milestone = StreetPopulationWiring::TutorialMilestone;

// Paths are the straight line unless `Corners` says otherwise; every query is recorded.
class RecordingNavigation final : public IShoppingNavigation {
public:
    // Ignores the radius and drops the point to height 0. The point is written even while Blocked
    // is set, so a caller has to go by the return value.
    bool SamplePosition(Vec3 point, float, Vec3& sampled) override {
        sampled = {point.x, 0.0f, point.z};
        return !Blocked;
    }
    // The query is recorded before the outcome is known, so refused queries count as well. Tests
    // that compare counts clear Queries first.
    bool CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) override {
        Queries.emplace_back(from, to);
        corners = Corners ? Corners(from, to) : std::vector<Vec3>{from, to};
        return !Blocked;
    }
    std::vector<std::pair<Vec3, Vec3>> Queries;
    std::function<std::vector<Vec3>(Vec3, Vec3)> Corners;
    bool Blocked = false;
};

// A scene whose customer presentation has a street: route 0 straight through three points, route 1 bending,
// route 2 turning back, route 3 two points.
struct StreetScene {
    // Engine and Street are filled by member initializers and by this body. Engine is declared
    // first, so it exists before the body runs and outlives Street on destruction.
    StreetScene() {
        Engine->Scenes().Register("Street", [](Pellowick::Engine::Scene) {});
        Engine->Start("Street");
        auto scene = Engine->Scenes().ActiveScene();
        auto& street = scene.CreateObject("[Street]");
        const auto point = [&](Vec3 at) {
            auto& object = street.CreateChild("Point");
            object.GetTransform().SetPosition(at);
            return &object;
        };
        // The main route is number 0 and the additional ones follow in list order from 1, so
        // "bend" is 1, "back" is 2, "short" is 3, and 4 is the first number without a route.
        // Limits, spawn interval and walk speed stay at the settings' defaults.
        Features::Customers::Client::StreetPopulationSceneSettings settings;
        settings.SpawnPoint = point({-1, 0, 0});
        settings.DespawnPoint = point({11, 0, 0});
        settings.Route = {point({0, 0, 0}), point({5, 0, 0}), point({10, 0, 0})};
        settings.AdditionalRoutes = {{"bend", {point({0, 0, 5}), point({5, 0, 5}), point({5, 0, 10})}},
                                     {"back", {point({0, 0, 8}), point({6, 0, 8}), point({3, 0, 8})}},
                                     {"short", {point({0, 0, 12}), point({4, 0, 12})}}};
        settings.TutorialWaitingPosition = {2.0f, 0.0f, 1.0f};
        Street = std::make_unique<Features::Customers::Client::StreetPopulationSceneRoot>(street, settings);
        auto& customers = scene.CreateObject("[Customers]");
        Features::Customers::Client::CustomerPresentationSceneRoot::Settings presentation;
        presentation.VisualCatalog = Features::Customers::Client::CustomerCharacterArt::Catalog();
        presentation.SpawnPoint = point({0, 0, -2});
        presentation.EntryPoint = point({0.25f, 0, 3});
        // The presentation keeps a plain pointer to the street, so Street has to be built before
        // this line. BindScene finds the street through this component.
        presentation.StreetPopulation = Street.get();
        customers.AddComponent<Features::Customers::Client::CustomerPresentationSceneRoot>().Configure(presentation);
    }
    StoreDaySceneContext Context() { return {*Engine, Engine->Scenes().ActiveScene()}; }

    std::unique_ptr<Pellowick::Engine::EngineInstance> Engine =
        std::make_unique<Pellowick::Engine::EngineInstance>(Pellowick::Engine::Testing::TestOptions());
    std::unique_ptr<Features::Customers::Client::StreetPopulationSceneRoot> Street;
};

// A store session without a room, its street bound to the scene.
struct BoundStreet {
    // The members initialize in declaration order: Scene, Navigation, then Session. The session is
    // therefore destroyed first, while the scene and the navigation it was given still exist.
    explicit BoundStreet(DataTables::StoreBalanceData balance = Testing::StoreBalance())
        : Session(Testing::CustomerBalance(), Testing::Products(),
                  std::make_shared<Session::Inventory::InventoryRuntimeSession>(Testing::PackagedWorld()),
                  std::move(balance)) {
        Session.ConfigureShoppingNavigation(Navigation);
    }
    // Kept apart from construction so a test can first check what the wiring answers with no
    // street bound.
    void Bind() {
        auto context = Scene.Context();
        Session.Street().BindScene(context);
    }
    Features::Customers::Server::IStreetPopulationWorld& World() { return Session.Street().World(); }

    StreetScene Scene;
    std::shared_ptr<RecordingNavigation> Navigation = std::make_shared<RecordingNavigation>();
    StoreDayRuntimeSession Session;
};

StreetPoint P(float x, float z) { return {x, 0.0f, z}; }

// Route 0 shows the rule: 0, 5 and 10 on the x axis share one direction, so a single query runs
// from 0 to 10 and the middle point does not appear in the path. Route 2 goes from 0 to 6 and back
// to 3; the reversal splits it into two queries although its points lie on one line.
TEST(StreetWorldTest, RoutesAreStraightRunsOfOneQueryEachAndPathsKeepOnlyDistinctCorners) {
    BoundStreet street;
    street.Bind();
    struct Case {
        const char* Name;
        std::int32_t Route;
        bool Reverse;
        bool Built;
        std::vector<StreetPoint> Path;
        std::size_t Queries;
    };
    const std::vector<Case> routes = {
        {"collinear points: one query from the first to the last", 0, false, true, {P(0, 0), P(10, 0)}, 1},
        {"reversed", 0, true, true, {P(10, 0), P(0, 0)}, 1},
        {"a bend: one run to the corner, one after", 1, false, true, {P(0, 5), P(5, 5), P(5, 10)}, 2},
        {"turning back ends a run", 2, false, true, {P(0, 8), P(6, 8), P(3, 8)}, 2},
        {"an unknown route", 4, false, false, {}, 0},
    };
    for (const auto& c : routes) {
        SCOPED_TRACE(c.Name);
        street.Navigation->Queries.clear();
        // The stale point shows that the result replaces what the caller passed in. For the
        // unknown route the expected path is empty, so a failed build has to clear it too.
        std::vector<StreetPoint> path{P(99, 99)};
        EXPECT_EQ(street.World().TryBuildRoute(c.Route, c.Reverse, path), c.Built);
        EXPECT_EQ(path, c.Path);
        EXPECT_EQ(street.Navigation->Queries.size(), c.Queries);
    }
    street.Navigation->Blocked = true;
    std::vector<StreetPoint> path;
    EXPECT_FALSE(street.World().TryBuildRoute(3, false, path)) << "a blocked straight path fails the route";
    street.Navigation->Blocked = false;

    struct PathCase {
        const char* Name;
        std::vector<Vec3> Corners;
        bool Found;
        std::vector<StreetPoint> Path;
    };
    // In the first case 0.005 lies within 0.01 m of the start and goes, 2 stays, the point 0.009 m
    // beside it goes, and 4 stays. In the second the navigation returns the start alone, and the
    // goal (4, 0) is added so the walker has somewhere to go.
    const std::vector<PathCase> paths = {
        {"corners within 0.01 m of the last kept point are dropped",
         {{0, 0, 0}, {0.005f, 0, 0}, {2, 0, 0}, {2, 0, 0.009f}, {4, 0, 0}},
         true,
         {P(0, 0), P(2, 0), P(4, 0)}},
        {"a path of the start alone ends at the goal", {{0, 0, 0}}, true, {P(0, 0), P(4, 0)}},
    };
    for (const auto& c : paths) {
        SCOPED_TRACE(c.Name);
        street.Navigation->Corners = [&](Vec3, Vec3) { return c.Corners; };
        std::vector<StreetPoint> found;
        EXPECT_EQ(street.World().TryPath(P(0, 0), P(4, 0), found), c.Found);
        EXPECT_EQ(found, c.Path);
    }
    // The corners lie 1 m apart, so none is dropped as a near duplicate and the number kept equals
    // the number returned. The last one, 127, is also the goal.
    std::vector<Vec3> many;
    for (int i = 0; i < 128; ++i) {
        many.push_back({static_cast<float>(i), 0.0f, 0.0f});
    }
    // The lambda refers to the vector itself, so the corner added below reaches the next query
    // without installing the function again.
    street.Navigation->Corners = [&](Vec3, Vec3) { return many; };
    std::vector<StreetPoint> found;
    EXPECT_TRUE(street.World().TryPath(P(0, 0), P(127, 0), found));
    EXPECT_EQ(found.size(), 128u);
    many.push_back({128.0f, 0.0f, 0.0f});
    EXPECT_FALSE(street.World().TryPath(P(0, 0), P(128, 0), found)) << "129 points are refused";
    street.Navigation->Blocked = true;
    EXPECT_FALSE(street.World().TryPath(P(0, 0), P(4, 0), found)) << "an incomplete path";
}

// Checks three sources of the street's numbers in turn: no street (zeros), a street with the
// Begging rules (the balance wins), and a street without them (the scene's settings).
TEST(StreetWorldTest, TheBeggingRowOverridesTheScenesNumbersAndWithoutAStreetNobodyIsWanted) {
    BoundStreet begging;
    EXPECT_EQ(begging.World().MaximumPedestrians(), 0) << "no street bound";
    EXPECT_EQ(begging.World().RouteCount(), 0);
    EXPECT_FALSE(begging.World().IsConcealed(P(0, 0)));
    EXPECT_EQ(begging.World().HostId(), "") << "no router";
    begging.Bind();
    const auto& rules = begging.Session.StoreBalance().Begging;
    // A maximum of 0 would equal the answer given without a street, and the next check would then
    // prove nothing about the override.
    ASSERT_GT(rules.StreetMaximum, 0);
    EXPECT_EQ(begging.World().MaximumPedestrians(), rules.StreetMaximum);
    EXPECT_EQ(begging.World().SpawnIntervalSeconds(), rules.StreetSpawnSeconds);
    EXPECT_EQ(begging.World().RouteCount(), 4);
    EXPECT_EQ(begging.World().WalkSpeed(), 1.4f);
    EXPECT_TRUE(begging.World().IsConcealed(P(0, 0))) << "a device without a camera shows nobody the street";

    // With Begging switched off the limits come from the scene settings, here 6 pedestrians and
    // one every 4 seconds.
    BoundStreet plain(Testing::StoreBalanceWith({{"Begging", false}}));
    plain.Bind();
    EXPECT_EQ(plain.World().MaximumPedestrians(), 6);
    EXPECT_EQ(plain.World().SpawnIntervalSeconds(), 4.0f);
    // After unbinding, the world answers as it did before any street was bound, and the scene's
    // street holds no walkers.
    plain.Session.Street().UnbindScene();
    EXPECT_EQ(plain.World().MaximumPedestrians(), 0);
    EXPECT_EQ(plain.Scene.Street->WalkerCount(), 0u);
}

TEST(StreetWorldTest, TheTutorialsWaitingSpotIsOnTheMeshWithAPathToTheEntry) {
    BoundStreet street;
    auto& wiring = street.Session.Street();
    EXPECT_FALSE(wiring.TutorialCustomerWaitingPoint()) << "no street bound";
    street.Bind();
    const auto point = wiring.TutorialCustomerWaitingPoint();
    ASSERT_TRUE(point);
    // The scene's position is in metres and the customers' point in millimetres, so (2, 0, 1)
    // becomes (2000, 0, 1000).
    EXPECT_EQ(*point, (Features::Customers::Server::CustomerWorldPoint{2000, 0, 1000}));
    // Blocking makes both the mesh sample and the path query fail, so this check covers the two
    // conditions together and does not tell them apart.
    street.Navigation->Blocked = true;
    EXPECT_FALSE(wiring.TutorialCustomerWaitingPoint());
    EXPECT_FALSE(wiring.NeedsTutorialWaitingCustomer()) << "the store runs no tutorial";
}

// Builds a well-formed sample whose entity is the given authority. The number of items can be
// raised past the limit of 8 to get a sample that is refused for its size alone.
EphemeralMessage Sample(std::uint64_t sequence, const std::string& authority, std::size_t items = 1) {
    Features::Customers::Shared::StreetPopulationPose pose;
    for (std::size_t i = 0; i < items; ++i) {
        pose.Items.push_back({"pedestrian." + std::to_string(i + 1), 1, P(1, 0), 1});
    }
    return {authority, sequence, Wire::Pose, Wire::Schema, Wire::Write(pose)};
}

// No room step runs between the host's pulses, so the devices have not yet seen the street and the
// interval alone decides. 0.25 s passes the 0.2 s interval and gives one pulse; 0.1 s is too
// little, and a second 0.1 s reaches exactly 0.2 s, which is enough.
TEST(StreetPopulationWiringTest, OnlyTheHostDevicePulsesAndEverySampleIsTakenOnceAboveItsAuthoritysFloor) {
    Testing::StoreRoomOptions options;
    options.BindScene = false;
    Testing::StoreRoom room(options);
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    room.StartHost();
    room.Join(guest);
    ASSERT_NE(host.Store->Street().Authority(), nullptr);
    EXPECT_EQ(guest.Store->Street().Authority(), nullptr);
    EXPECT_EQ(host.Store->Street().World().HostId(), Testing::HostId);

    auto& pulses = host.Store->Street();
    pulses.PublishStreetPulse(0.25);
    EXPECT_EQ(pulses.PulseSequence(), 1u) << "a quarter second is one pulse";
    pulses.PublishStreetPulse(0.1);
    EXPECT_EQ(pulses.PulseSequence(), 1u) << "the count restarted from 0";
    pulses.PublishStreetPulse(0.1);
    EXPECT_EQ(pulses.PulseSequence(), 2u);
    // One second is five intervals, so the count stays at 0 because of the device's role and not
    // for lack of time.
    guest.Store->Street().PublishStreetPulse(1.0);
    EXPECT_EQ(guest.Store->Street().PulseSequence(), 0u) << "a guest never pulses";

    auto& street = guest.Store->Street();
    const std::string authority = guest.Router().AuthorityPlayerId();
    const auto epoch = guest.Router().AuthorityEpoch();
    // Sequence 7 is above whatever the table has accepted by then, so these samples can only be
    // refused for their type or their payload.
    auto wrongType = Sample(7, authority);
    wrongType.StateTypeId = 1211;
    auto malformed = Sample(7, authority);
    malformed.Payload = "{\"Items\":";
    struct Case {
        const char* Name;
        EphemeralMessage Message;
        std::int64_t Applied;
    };
    // The cases run in order against one floor. Sequence 5 raises it to 5, so 5 and 4 are refused.
    // Nine poses at 6 are too many, and the samples numbered 7 fail for other reasons. The last
    // case uses 6 again: it is taken only if none of the refused samples moved the floor.
    const std::vector<Case> cases = {
        {"a first sample", Sample(5, authority), 1}, {"the same sequence again", Sample(5, authority), 1},
        {"an older one", Sample(4, authority), 1},   {"nine poses", Sample(6, authority, 9), 1},
        {"another state type", wrongType, 1},        {"not JSON", malformed, 1},
        {"someone else's", Sample(7, "guest1"), 1},  {"a newer one after the refused ones", Sample(6, authority, 8), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        street.OnStreetPose(c.Message);
        EXPECT_EQ(street.PosesApplied(), c.Applied);
    }
    // The floor is that of the last applied sample, 6, and not the 7 carried by the refused ones.
    EXPECT_EQ(street.ReceiveFloor().Floor(), 6u);
    // A restarted host counts from 1 again in its new epoch.
    street.ReceiveStreetPose(Sample(1, authority), authority, epoch + 1);
    // Sequence 1 lies below the floor of 6 and is still applied, because the floor belongs to one
    // authority and epoch.
    EXPECT_EQ(street.PosesApplied(), 3);
    EXPECT_EQ(street.ReceiveFloor().AuthorityEpoch(), epoch + 1);
}

// An empty street is still sent once, since a device cannot know it is empty before the first
// sample. After that, time alone causes no further pulse.
TEST(StreetPopulationWiringTest, AStreetTheDevicesSawAsItStandsSendsNoPulse) {
    Testing::StoreRoomOptions options;
    // With no scene bound the street world wants no pedestrians, so the street stays empty while
    // the room is stepped below.
    options.BindScene = false;
    Testing::StoreRoom room(options);
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    room.StartHost();
    room.Join(guest);
    auto& pulses = host.Store->Street();
    ASSERT_EQ(host.Store->Street().Authority()->Count(), 0u);
    pulses.PublishStreetPulse(0.25);
    ASSERT_EQ(pulses.PulseSequence(), 1u) << "the devices have not seen the street yet";
    // Offering the pulse does not clear the changes by itself. The room has to run until the
    // sample has been sent.
    ASSERT_TRUE(room.StepUntil([&] { return !host.Store->Street().Authority()->HasPoseChanges(); }))
        << "the pulse's packet went out";
    // Each frame is longer than the pulse interval, so ten pulses would follow if only the time
    // counted.
    for (int frame = 0; frame < 10; ++frame) {
        pulses.PublishStreetPulse(0.25);
        room.StepFor(0.25);
    }
    EXPECT_EQ(pulses.PulseSequence(), 1u) << "the empty street stayed as the devices saw it";
}

TEST(StreetPopulationWiringTest, TheTutorialAsksForAWaitingPedestrianOnlyBeforeItsFirstCustomer) {
    Testing::StoreRoomOptions options;
    options.BindScene = false;
    Testing::StoreRoom room(options);
    auto& host = room.AddHost();
    room.StartHost();
    auto& street = host.Store->Street();
    auto* customers = host.Store->CustomerEntityAuthority();
    // Checks that the delegate is set, without calling it. Calling an empty one further down would
    // throw instead of failing the test.
    ASSERT_TRUE(customers->NeedsTutorialFirstCustomer);
    // The store's own tutorial: a new store has no milestone yet.
    EXPECT_TRUE(street.NeedsTutorialWaitingCustomer()) << "a new store's tutorial";
    EXPECT_TRUE(customers->NeedsTutorialFirstCustomer()) << "a new store's tutorial";
    struct Case {
        Milestone Progress;
        bool Waiting;
        bool FirstCustomer;
    };
    // The two questions end at different milestones. A waiting pedestrian is wanted up to Opened,
    // while the first customer is still wanted at CustomerReady and ends with FirstCheckout.
    for (const auto& c : {Case{Milestone::None, true, true}, Case{Milestone::Opened, true, true},
                          Case{Milestone::CustomerReady, false, true}, Case{Milestone::FirstCheckout, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.Progress));
        // Replaces the store's own source of milestones. The value is copied into the lambda,
        // because the delegate outlives this turn of the loop.
        host.Store->Services().TutorialMilestones = [progress = c.Progress] { return std::optional(progress); };
        EXPECT_EQ(street.NeedsTutorialWaitingCustomer(), c.Waiting);
        EXPECT_EQ(customers->NeedsTutorialFirstCustomer(), c.FirstCustomer);
    }

    // Day 2 has just opened and nobody has entered yet, and still no waiting pedestrian is asked for.
    using Features::StoreDay::Shared::StoreDayPhase;
    // Opened is a milestone at which day 1 did ask for a pedestrian, so the refusal at the end
    // comes from the day and not from the tutorial's progress.
    host.Store->Services().TutorialMilestones = [] { return std::optional(Milestone::Opened); };
    room.PriceAndOpen(host);
    // Each command is followed by a wait for the replica to show its effect, since the next
    // command depends on the new phase or day.
    ASSERT_TRUE(room.StepUntil([&] { return host.Store->Replica()->Phase() == StoreDayPhase::Completed; }, 240.0));
    ASSERT_TRUE(host.Store->Client()->TryPrepareNextDay(Testing::StoreRoom::NewRequestId()));
    ASSERT_TRUE(room.StepUntil([&] { return host.Store->Replica()->Capture().DayNumber == 2; }));
    ASSERT_TRUE(host.Store->Client()->TryOpenStoreDay(Testing::StoreRoom::NewRequestId()));
    ASSERT_TRUE(room.StepUntil([&] { return host.Store->Replica()->Phase() == StoreDayPhase::Open; }));
    // Rules out the other explanation: nobody has entered on day 2, so an earlier entry cannot be
    // why no pedestrian is wanted.
    ASSERT_EQ(host.Store->Customers()->Runtime().Statistics().EnteredCustomers, 0);
    EXPECT_FALSE(street.NeedsTutorialWaitingCustomer());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
