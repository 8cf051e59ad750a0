// The car order's presentation over a small scene: the car, the carton, the car's interaction, packing at a
// lane, the horn, the end-of-order tips and the panel.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/curbside/server/curbside_authority_fixture_for_tests.hpp"
#include "engine/physics/collider.hpp"
#include "features/curbside/scene/curbside_presentation.hpp"
#include "features/curbside/shared/curbside_json.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/inventory/shared/catalogs_for_tests.hpp"
#include "features/inventory/shelves/shelf_fixture.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Client {
namespace {

using Engine::SceneObject;
using Engine::Vec3;
using Shared::CurbsideAction;
using Shared::CurbsidePhase;
using Shared::CurbsideRequest;
using Shared::CurbsideState;

// The catalogue's one row is the product that both the lane in SetUp and the order line in Waiting
// name, so packing has a match to find.
std::shared_ptr<Inventory::Shared::ProductCatalog> Products() {
    return Inventory::Shared::Testing::ProductCatalogForTests(
        R"({"schemaVersion":1,"rows":[{"ProductId":"product.milk","DisplayName":"牛奶","Category":0,)"
        R"("ShelfStorageType":0,"Positioning":0,"UnitsPerBox":6,"UnitCostCents":25,"MarketPriceCents":50,)"
        R"("ShelfCapacity":6,"LowStockThreshold":2,"DemandWeight":1,"UnlockTier":0,"ConsumptionGroup":0}]})");
}

// Runs the presentation without a server: a test publishes states into Replica, Frame lets the
// presentation react, and the requests it makes end up in Sent. The raw pointers among the members
// refer to objects the engine or the UI fixture owns, so they are good only between SetUp and
// TearDown.
class CurbsidePresentationTest : public Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        UiRootTest::SetUp();
        // Panel and Tips look these two views up through the root, so both templates have to be in
        // the catalogue.
        Initialize({std::make_shared<Ui::UiViewCatalog>(
            "Curbside", std::vector<Ui::UiViewCatalog::Entry>{{CurbsideHudTemplate()},
                                                               {Ui::UiSceneBuilders::TipQueueViewTemplate()}})});
        auto& world = _engine.CreateObject("Curbside");
        auto& scene = world.AddComponent<CurbsideScene>();
        CurbsideSceneReferences references;
        // Both routes are straight along z at x = 5 and meet at z = 0, the stop. A car still
        // arriving therefore has z between -20 and 0, a parked one has z = 0 and a departing one
        // moves towards 30.
        for (float z : {-20.0f, 0.0f}) {
            auto& anchor = world.CreateChild("In");
            anchor.GetTransform().SetPosition(Vec3(5.0f, 0.0f, z));
            references.ArrivalRoute.push_back(&anchor.GetTransform());
        }
        for (float z : {0.0f, 30.0f}) {
            auto& anchor = world.CreateChild("Out");
            anchor.GetTransform().SetPosition(Vec3(5.0f, 0.0f, z));
            references.DepartureRoute.push_back(&anchor.GetTransform());
        }
        references.Handover = &world.CreateChild("Handover").GetTransform();
        Car = &world.CreateChild("Car");
        references.Car = Car;
        Left = &Car->CreateChild("Left");
        // Wheels and right indicators stay empty, which Validate accepts; one left lamp and one
        // brake lamp are enough for these tests.
        references.LeftIndicators = {Left};
        Brake = &Car->CreateChild("Brake");
        references.BrakeLamps = {Brake};
        references.CarTarget = &Car->AddComponent<CurbsideCarTarget>();
        auto& carton = world.CreateChild("Carton");
        carton.AddComponent<Interaction::CarryableEntity>();
        references.Box = &carton.AddComponent<CurbsideBox>();
        // The template builds an empty object, but it has to exist because Validate refuses a
        // scene without a carry proxy.
        references.CarryProxyPrefab = std::make_shared<Engine::ObjectTemplate>("Proxy", [](SceneObject&) {});
        scene.SetSceneReferences(std::move(references));
        Scene = &scene;
        auto& hand = _engine.CreateObject("Hand");
        Slot = &hand.AddComponent<Interaction::PlayerCarrySlot>();
        Slot->BindViewHoldSocket(&hand.CreateChild("Socket").GetTransform());

        auto& shelf = _engine.CreateObject("Shelf");
        shelf.AddComponent<Inventory::Client::ShelfFixture>().Configure(
            "shelf.1", Inventory::Shared::ShelfStorageType::Ambient);
        auto& laneObject = shelf.CreateChild("Lane");
        laneObject.GetTransform().SetPosition(Vec3(2.0f, 1.0f, 3.0f));
        Lane = &laneObject.AddComponent<Inventory::Client::ShelfLaneEntity>();
        Lane->Configure("shelf.1/lane/lane.01", Catalog, Inventory::Shared::ShelfStorageType::Ambient);
        Lane->ConfigureState("product.milk", 4, 6);
        Fixture = shelf.GetComponent<Inventory::Client::ShelfFixture>();

        // The services are filled in last because the presentation's constructor validates the
        // scene, so the references must already be complete.
        CurbsidePresentationServices services;
        services.Scene = Scene;
        services.Replica = Replica;
        services.Slot = Slot;
        services.Products = Catalog;
        services.UiRoot = _root;
        services.Shelves = [this] { return std::vector<Inventory::Client::ShelfFixture*>{Fixture}; };
        // Each request is recorded before it is answered, so Sent also counts requests that
        // Forward turns down.
        services.Submit = [this](const CurbsideRequest& request) {
            Sent.push_back(request);
            return Forward ? Forward(request) : Accept;
        };
        services.LocalId = [] { return std::string("p1"); };
        services.Name = [](std::string_view id) { return "玩家" + std::string(id); };
        services.IsClosing = [this] { return Closing; };
        // Players, the employee functions and Camera are left unset, so these tests also cover a
        // presentation that runs without its optional services.
        Presentation = std::make_unique<CurbsidePresentation>(std::move(services));
    }

    void TearDown() override {
        // The presentation goes first: it holds plain pointers to the UI root and the scene, and
        // its Dispose still touches the car, the carton and the lanes, which the base class is
        // about to tear down.
        Presentation.reset();
        UiRootTest::TearDown();
    }

    // Publishes the next state as the host would.
    void Publish(CurbsideState state) {
        // The state is a copy numbered one above the replica's own, so a test can change one
        // object and publish it again without keeping track of revisions.
        state.Revision = Replica->State().Revision + 1;
        // Writing the state as JSON makes each test state pass through the serialised form instead
        // of being handed over as an object.
        Replica->Apply(Networking::Protocol::Mapping::RecordJson::Write(state));
    }
    // The common starting point: a parked car with its full minute left and one line that needs
    // two units, none packed. Tests change single fields of it to reach the other phases.
    static CurbsideState Waiting(std::int64_t serial = 1) {
        CurbsideState state;
        state.Serial = serial;
        state.Phase = CurbsidePhase::Waiting;
        state.DurationMilliseconds = 60000;
        state.RemainingMilliseconds = 60000;
        state.RewardCents = 600;
        state.Lines = {{"product.milk", 2, 0, 150, 25}};
        return state;
    }
    // The engine steps before the presentation ticks, with the same delta, so engine time and the
    // presentation's own timers advance together.
    void Frame(float delta = 0.1f, bool ready = true) {
        _engine.Step(delta);
        Presentation->Tick(delta, ready);
    }
    // Tips shown or waiting.
    int Tips() {
        Ui::UiTipQueueView* tips = nullptr;
        // A tip may still be queued or already be on screen, so both counts are added; a queue
        // that was never opened counts as zero.
        return _root->TryGet(tips) ? tips->PendingCount() + tips->VisibleCount() : 0;
    }
    CurbsideHudView* Panel() {
        CurbsideHudView* hud = nullptr;
        // A panel that exists but is closed also gives null, so EXPECT_FALSE(Panel()) covers both
        // never opened and closed again.
        return _root->TryGet(hud) && hud->IsOpen() ? hud : nullptr;
    }

    std::shared_ptr<Inventory::Shared::ProductCatalog> Catalog = Products();
    std::shared_ptr<CurbsideReplica> Replica = CurbsideReplica::Create();
    CurbsideScene* Scene = nullptr;
    SceneObject* Car = nullptr;
    SceneObject* Left = nullptr;
    SceneObject* Brake = nullptr;
    Interaction::PlayerCarrySlot* Slot = nullptr;
    Inventory::Client::ShelfLaneEntity* Lane = nullptr;
    Inventory::Client::ShelfFixture* Fixture = nullptr;
    std::unique_ptr<CurbsidePresentation> Presentation;
    std::vector<CurbsideRequest> Sent;
    bool Accept = true;
    std::function<bool(const CurbsideRequest&)> Forward;  // when set, the submit function's answer
    bool Closing = false;
};

TEST_F(CurbsidePresentationTest, TheCarShowsWhileAnOrderIsOnAndTheHornSoundsOnceWhenItParks) {
    Frame();
    EXPECT_FALSE(Car->ActiveSelf());
    auto approaching = Waiting();
    approaching.Phase = CurbsidePhase::Approaching;
    approaching.DurationMilliseconds = 12000;
    // Half of the 12 seconds is left, so the car has to be somewhere along the arrival route, with
    // z below the stop.
    approaching.RemainingMilliseconds = 6000;
    Publish(approaching);
    Frame();
    EXPECT_TRUE(Car->ActiveSelf());
    EXPECT_NEAR(Car->GetTransform().Position().x, 5.0f, 1e-3f);
    EXPECT_LT(Car->GetTransform().Position().z, 0.0f);
    EXPECT_FALSE(Panel());
    Frame(0.1f, false);
    EXPECT_FALSE(Car->ActiveSelf());  // not ready: hidden
    Frame();
    // Sounds from the earlier frames are dropped, so the count of one below belongs to the change
    // from approaching to waiting.
    _audio.Requests.clear();
    Publish(Waiting());
    Frame();
    ASSERT_EQ(_audio.Requests.size(), 1u);
    EXPECT_EQ(_audio.Requests[0].SoundId, "traffic.order-arrival");
    EXPECT_FLOAT_EQ(_audio.Requests[0].Volume, 0.8f);
    EXPECT_NEAR(Car->GetTransform().Position().z, 0.0f, 1e-3f);  // parked at the stop
    EXPECT_TRUE(Brake->ActiveSelf());
    ASSERT_TRUE(Panel());
    EXPECT_EQ(Panel()->Object().FindChild("Card/Top/Status")->GetComponent<Engine::TextLabel>()->Text(), "前往汽车接单");
    // A further frame with the same state must stay silent: the horn belongs to the change of
    // phase, not to the phase itself.
    Frame();
    EXPECT_EQ(_audio.Requests.size(), 1u);
}

TEST_F(CurbsidePresentationTest, AnEmptyHandClaimsAndTheCompleteCartonIsDelivered) {
    Publish(Waiting(3));
    Frame();
    EXPECT_EQ(Scene->CarTarget()->ActionText(), "接单");
    EXPECT_TRUE(Scene->CarTarget()->CanInteract(Slot));
    ASSERT_TRUE(Scene->CarTarget()->TryInteract(Slot));
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].Action, CurbsideAction::Claim);
    // The request repeats the serial of the order on show, here 3, which ties the claim to that
    // order and not to a later one.
    EXPECT_EQ(Sent[0].Serial, 3);
    Closing = true;
    EXPECT_FALSE(Scene->CarTarget()->CanInteract(Slot));  // a closing store takes no claim
    Closing = false;

    // The accepted claim has not moved the carton by itself. It reaches the hand when a published
    // state says the box is issued and names the local id, "p1", as its carrier.
    auto claimed = Waiting(3);
    claimed.BoxIssued = true;
    claimed.Carrier = "p1";
    Publish(claimed);
    Frame();
    auto* carton = Scene->Box()->Carryable();
    EXPECT_EQ(Slot->HeldEntity(), carton);  // the carton goes into the local hand
    // The carton's entity id follows the order's serial, so serial 3 gives "curbside.3".
    EXPECT_EQ(carton->EntityId(), "curbside.3");
    EXPECT_EQ(Scene->CarTarget()->ActionText(), "交货");
    EXPECT_EQ(Scene->CarTarget()->ActionIconKey(), "deliver");
    // Holding the carton is not enough to deliver: the line stands at 0 of 2 packed. Raising
    // Packed to 2 below completes the order and opens the action.
    EXPECT_FALSE(Scene->CarTarget()->CanInteract(Slot));  // not complete yet
    EXPECT_TRUE(Presentation->GuidanceShown());

    claimed.Lines[0].Packed = 2;
    Publish(claimed);
    Frame();
    EXPECT_TRUE(Scene->CarTarget()->CanInteract(Slot));
    ASSERT_TRUE(Scene->CarTarget()->TryInteract(Slot));
    EXPECT_EQ(Sent.back().Action, CurbsideAction::Deliver);

    // The end of the order arrives as a single state: the phase changes, the box and its carrier
    // are cleared and the outcome is set. One frame must then empty the hand, hide the carton,
    // close the panel and raise the tip.
    auto gone = claimed;
    gone.Phase = CurbsidePhase::Departing;
    gone.BoxIssued = false;
    gone.Carrier.clear();
    gone.Outcome = "delivered";
    gone.DurationMilliseconds = 22000;
    gone.RemainingMilliseconds = 22000;
    Publish(gone);
    Frame();
    EXPECT_EQ(Slot->HeldEntity(), nullptr);
    EXPECT_FALSE(Scene->Box()->Object().ActiveSelf());
    EXPECT_FALSE(Panel());
    EXPECT_EQ(Tips(), 1);
    // Two more frames see the same ended order, and neither may add another tip.
    Frame();
    Frame();
    EXPECT_EQ(Tips(), 1);  // once
}

TEST_F(CurbsidePresentationTest, PackingAtALaneSendsOneRequestPerTwelfthOfASecond) {
    // Lanes are looked for every LaneScanSeconds, 0.5 s, so one frame of 0.6 s is long enough for
    // the scan to find the lane and attach the packing action.
    Frame(0.6f);  // the lane scan
    EXPECT_EQ(Presentation->KnownLanes(), 1u);
    EXPECT_EQ(Lane->ContextActions().size(), 1u);
    auto claimed = Waiting(2);
    claimed.BoxIssued = true;
    claimed.Carrier = "p1";
    Publish(claimed);
    Frame();
    ASSERT_TRUE(Presentation->CanInteract(Lane, Slot));
    ASSERT_TRUE(Presentation->TryInteract(Lane, Slot));
    // No time has passed since the first call, so the second is refused before it reaches Submit;
    // that is why Sent still holds one request.
    EXPECT_FALSE(Presentation->TryInteract(Lane, Slot));  // within 0.12 s
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].Action, CurbsideAction::Pack);
    EXPECT_EQ(Sent[0].ShelfId, "shelf.1");
    EXPECT_EQ(Sent[0].LaneId, "shelf.1/lane/lane.01");
    EXPECT_EQ(Sent[0].ProductId, "product.milk");
    // 0.2 s is longer than PackInterval, so the next unit may be packed.
    Frame(0.2f);
    EXPECT_TRUE(Presentation->TryInteract(Lane, Slot));
    // With 2 of 2 packed the action closes for this lane, although the lane itself has not
    // changed.
    claimed.Lines[0].Packed = 2;  // nothing more is needed
    Publish(claimed);
    Frame(0.2f);
    EXPECT_FALSE(Presentation->CanInteract(Lane, Slot));
    EXPECT_EQ(Presentation->DisplayName(), "订单商品");
    EXPECT_EQ(Presentation->ActionText(), "装箱");

    // Dispose has to undo what was attached to objects that outlive the presentation: the action
    // on the lane, and the functions bound to the car target, which refuses everyone once they are
    // gone.
    Presentation->Dispose();
    EXPECT_TRUE(Lane->ContextActions().empty());
    EXPECT_FALSE(Car->ActiveSelf());
    EXPECT_FALSE(Scene->CarTarget()->CanInteract(Slot));
}

TEST_F(CurbsidePresentationTest, ACarReleasedByTrafficSignalsForTwoAndAHalfSeconds) {
    auto held = Waiting();
    held.Phase = CurbsidePhase::Departing;
    // The signal depends on the change from paused to moving, so the test first shows a held car,
    // which does not signal, and then publishes the same state released.
    held.MotionPaused = true;
    held.DurationMilliseconds = 22000;
    held.RemainingMilliseconds = 20000;
    Publish(held);
    Frame();
    EXPECT_FALSE(Presentation->SignalingPullAway());
    held.MotionPaused = false;
    Publish(held);
    Frame();
    EXPECT_TRUE(Presentation->SignalingPullAway());
    // The signal lasts PullAwaySignalSeconds, 2.4 s. After 23 frames of 0.1 s it has run for 2.3 s
    // and is still on; the two frames that follow bring it to 2.5 s, clear of rounding at the
    // limit.
    for (int i = 0; i < 23; ++i) {
        Frame();
    }
    EXPECT_TRUE(Presentation->SignalingPullAway());
    Frame();
    Frame();
    EXPECT_FALSE(Presentation->SignalingPullAway());
}

TEST_F(CurbsidePresentationTest, ADeviceThatFirstSeesAnEndedOrderShowsNoTipAndHearsNoHorn) {
    auto gone = Waiting();
    gone.Phase = CurbsidePhase::Departing;
    gone.Outcome = "expired";
    gone.DurationMilliseconds = 22000;
    gone.RemainingMilliseconds = 22000;
    // The state comes in through Stage and Commit instead of Publish, and it is the first one this
    // presentation sees. With no earlier phase to compare against, the ended order is not news and
    // must pass without horn or tip.
    auto stage = Replica->Stage(Networking::Protocol::Mapping::RecordJson::Write(gone));
    stage->Commit();
    Frame();
    Frame();
    EXPECT_TRUE(_audio.Requests.empty());
    EXPECT_EQ(Tips(), 0);
}

// This test stands outside the fixture because SetUp always supplies a complete scene. Here
// SetSceneReferences is never called, so both routes are empty and fail the minimum of two
// anchors.
TEST(CurbsideSceneValidationTest, AnIncompleteSceneIsRefused) {
    std::shared_ptr<Engine::CapturingLogSink> log = std::make_shared<Engine::CapturingLogSink>();
    Engine::EngineInstance engine{Engine::Testing::TestOptions(log)};
    engine.Scenes().Register("Main", [](Engine::Scene) {});
    engine.Start("Main");
    auto& scene = engine.CreateObject("Curbside").AddComponent<CurbsideScene>();
    EXPECT_THROW(scene.Validate(), Foundation::InvalidOperationError);
    CurbsidePresentationServices services;
    services.Scene = &scene;
    services.Replica = CurbsideReplica::Create();
    // The constructor has to refuse the same scene with the same error, so a presentation cannot
    // start on missing references.
    EXPECT_THROW(CurbsidePresentation{std::move(services)}, Foundation::InvalidOperationError);
}

TEST_F(CurbsidePresentationTest, PackedUnitsFillAFourByTwoGridAndArcInFromTheShelf) {
    // Cell 0 is column 0 of row 0, giving the factors -1.5 and -0.5. Cell 7 is column 7 mod 4 = 3
    // of row 7 div 4 = 1, giving 1.5 and 0.5.
    EXPECT_EQ(CurbsideContents::CellCentre(0), Vec3(-1.5f * 0.195f, 0.208f, -0.5f * 0.268f));
    EXPECT_EQ(CurbsideContents::CellCentre(7), Vec3(1.5f * 0.195f, 0.208f, 0.5f * 0.268f));
    auto& carton = _engine.CreateObject("Open carton");
    // The carton stands ten units from the pack source, so a unit still at the shelf (x = 0)
    // cannot be mistaken for one in its cell (x about 9.9).
    carton.GetTransform().SetPosition(Vec3(10.0f, 0.0f, 0.0f));
    CurbsideContents contents;
    auto state = Waiting();
    state.Lines[0].Packed = 1;
    contents.Present(&carton, state, Catalog.get(), Vec3(0.0f), 0.0f);  // a new carton ignores the pack source
    ASSERT_EQ(contents.UnitCount(), 1u);
    EXPECT_EQ(contents.CellOf("product.milk.0"), 0);
    state.Lines[0].Packed = 2;
    // A delta of zero adds the unit without advancing its flight, so it can be checked at its
    // starting point.
    contents.Present(&carton, state, Catalog.get(), Vec3(0.0f, 1.0f, 0.0f), 0.0f);
    ASSERT_EQ(contents.UnitCount(), 2u);
    EXPECT_EQ(contents.CellOf("product.milk.1"), 1);
    auto* unit = contents.UnitVisual("product.milk.1");
    ASSERT_NE(unit, nullptr);
    EXPECT_NEAR(unit->GetTransform().Position().x, 0.0f, 1e-3f);  // still at the shelf
    // 0.16 s is half of FlightSeconds. Halfway from height 1.0 to 0.208 is 0.604, and the arc adds
    // 0.3 at its middle, so the unit is at 0.904.
    contents.Present(&carton, state, Catalog.get(), std::nullopt, 0.16f);
    EXPECT_NEAR(unit->GetTransform().Position().y, 1.0f + (0.208f - 1.0f) * 0.5f + 0.3f, 1e-3f);  // arcing over
    // The flight time now totals 0.36 s, past the 0.32 s limit, so the unit must rest exactly in
    // its cell and not overshoot.
    contents.Present(&carton, state, Catalog.get(), std::nullopt, 0.2f);
    const auto landed = carton.GetTransform().TransformPoint(CurbsideContents::CellCentre(1));
    EXPECT_NEAR(glm::length(unit->GetTransform().Position() - landed), 0.0f, 1e-3f);
    // The contents follow the state downwards too: one packed unit fewer removes one visual.
    state.Lines[0].Packed = 1;
    contents.Present(&carton, state, Catalog.get(), std::nullopt, 0.0f);
    EXPECT_EQ(contents.UnitCount(), 1u);
    state.Serial = 2;  // a new order empties the carton
    state.Lines[0].Packed = 0;
    contents.Present(&carton, state, Catalog.get(), std::nullopt, 0.0f);
    EXPECT_EQ(contents.UnitCount(), 0u);
}

// The whole car order against the host's curbside authority: the presentation's requests go through the real
// command processor and its commits come back through the replica.
TEST_F(CurbsidePresentationTest, ACarIsClaimedPackedFromTheShelfDeliveredAndPaid) {
    auto world = std::make_shared<Server::Testing::FakeWorld>();
    world->Shelves = {{"product.milk", 4, 300, 500, 120}};
    Features::Economy::Server::EconomyAuthorityRuntime economy;
    world->Cash = &economy;
    Pellowick::Server::Entry::AuthorityServerEntry server(std::nullopt, 4, 30.0, 2048, 4194304);
    const auto rules = Server::Testing::Rules();
    Server::CurbsideAuthority authority(&rules, world);
    authority.Register(&server);
    economy.Register(server);
    Pellowick::Server::Testing::AuthorityCommandDriver driver(server);
    driver.Ready("p1");
    // Copies the host's results into the replica. Commits can hold events of other features, such
    // as the economy, so they are filtered by type.
    const auto apply = [&](const std::vector<Networking::Protocol::CommitMessage>& commits) {
        for (const auto& commit : commits) {
            for (const auto& event : commit.Events) {
                if (event && event->TypeId == Shared::CurbsideWire::Event) {
                    Replica->Apply(event->Payload.value_or(""));
                }
            }
        }
    };
    // The command and its commits are handled inside the call, so the replica already holds the
    // new state when Submit returns and the next Frame can show it.
    Forward = [&](const CurbsideRequest& request) {
        const auto outcome = driver.Send("p1", Shared::CurbsideWire::Command, Shared::CurbsideWire::Schema,
                                         Networking::Protocol::Mapping::RecordJson::Write(request));
        apply(outcome.Commits);
        return outcome.Accepted();
    };
    // One step of host time: the world clock and the authority move by the same amount, the
    // resulting commits reach the replica, and then a frame of the same length, in seconds,
    // presents them.
    const auto step = [&](std::int32_t ms = 1000) {
        world->Elapsed += ms;
        authority.Tick(ms);
        apply(driver.Tick().Commits);
        Frame(static_cast<float>(ms) * 0.001f);
    };
    world->Elapsed = 29000;
    // The limit of 30 steps turns a car that never arrives into a failed assertion below instead
    // of an endless loop.
    for (int i = 0; i < 30 && Replica->State().Phase != CurbsidePhase::Waiting; ++i) {
        step();
    }
    ASSERT_EQ(Replica->State().Phase, CurbsidePhase::Waiting);
    EXPECT_TRUE(Car->ActiveSelf());
    ASSERT_TRUE(Panel());

    ASSERT_TRUE(Scene->CarTarget()->TryInteract(Slot));  // claim
    Frame();
    ASSERT_EQ(Slot->HeldEntity(), Scene->Box()->Carryable());
    // The host decides how many units the order needs, so the number is read from the replica and
    // not assumed.
    const auto required = Replica->State().Lines.at(0).Required;
    Frame(0.6f);  // the lane scan
    for (int i = 0; i < required; ++i) {
        ASSERT_TRUE(Presentation->TryInteract(Lane, Slot)) << i;
        // Each frame outlasts the 0.12 s pack interval; with a shorter one the next TryInteract
        // would be refused.
        Frame(0.2f);
    }
    EXPECT_TRUE(Replica->State().Complete());
    // The reward and the balance are read before delivering, so the check below measures the
    // payment itself whatever the starting cash was.
    const auto reward = Replica->State().RewardCents;
    const auto before = economy.GetBalance(Features::Economy::Shared::EconomyCurrencyId::Primary);
    ASSERT_TRUE(Scene->CarTarget()->TryInteract(Slot));  // deliver
    Frame();
    EXPECT_EQ(economy.GetBalance(Features::Economy::Shared::EconomyCurrencyId::Primary), before + reward);
    EXPECT_EQ(Replica->State().Phase, CurbsidePhase::Departing);
    EXPECT_EQ(Replica->State().Outcome, "delivered");
    EXPECT_EQ(Slot->HeldEntity(), nullptr);
    EXPECT_EQ(Tips(), 1);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Curbside::Client
