/*
 * Runs InventorySceneBinding against an engine scene and fake collaborators, and checks what the
 * scene shows for a given replicated world. The usual path is to place boxes, tools or shelves in
 * the scene, fill the world of the FakeSceneSource, construct the binding, then publish commits or
 * raise a snapshot and run presentation ticks. Scene objects and world state have to be in place
 * before construction, because the binding reads them there and throws when they break its rules.
 * Results such as the held box, carrier proxies and shelf visibility are read after a tick, while
 * identity, lane and removal results are often checked straight after the event. The fakes are
 * shared between a fixture and its binding, so changing a fake's fields changes what the binding
 * sees next.
 */
#include "features/inventory/scene/inventory_scene_binding.hpp"

#include <gtest/gtest.h>

#include "presentation/audio/audio_services.hpp"
#include "core/foundation/errors.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/inventory/scene/inventory_scene_for_tests.hpp"

namespace Quorvane::Pellowick::Session::Inventory {
namespace {

using namespace Testing;
using Features::Interaction::PlayerCarrySlot;
using Multiplayer::Physics::NetworkPhysicsBodyRole;

// The members are initialised in declaration order, and later ones build on earlier ones: the
// carry slot and the local socket hang on the local player, which needs the engine from the base
// fixture. Since this fixture already places a PlayerCarrySlot in the scene, a test that adds
// another one makes binding fail.
class InventorySceneBindingTest : public InventorySceneTest {
protected:
    Engine::Scene _scene = _engine.Scenes().ActiveScene();
    std::shared_ptr<FakeSceneSource> _source = std::make_shared<FakeSceneSource>();
    std::shared_ptr<FakeScenePlayers> _players = std::make_shared<FakeScenePlayers>();
    FakeStackViews _stack;
    Engine::SceneObject& _localPlayer = _engine.CreateObject("LocalPlayer");
    PlayerCarrySlot& _slot = _localPlayer.AddComponent<PlayerCarrySlot>();
    Engine::Transform& _localSocket = _localPlayer.CreateChild("CarrySocket").GetTransform();
    Engine::Transform& _remoteSocket = _engine.CreateObject("RemoteSocket").GetTransform();

    void SetUp() override {
        // Without a view-hold socket the slot refuses a carry, so the tests that expect a box in
        // the local hand depend on this line.
        _slot.BindViewHoldSocket(&_localPlayer.CreateChild("ViewHold").GetTransform());
        // Carrier proxies are parented to these sockets by player id, so both the local and the
        // remote player need an entry.
        _players->Sockets = {{LocalId, &_localSocket}, {RemoteId, &_remoteSocket}};
        _players->Local = &_localPlayer.GetTransform();
    }

    // With delivery set, the binding gets the template it needs to spawn boxes that the scene does
    // not contain. With stack set, it gets a raw pointer to the fixture's fake, which outlives the
    // binding because the binding is a local of the test.
    InventorySceneBindingOptions Options(bool delivery = true, bool stack = false) {
        InventorySceneBindingOptions options;
        options.Players = _players;
        if (delivery) {
            options.DeliveryBoxTemplate = DeliveryTemplate();
        }
        options.StackViews = stack ? &_stack : nullptr;
        return options;
    }

    // A refused scene makes the constructor throw out of this call, so the tests for refusals wrap
    // it in a try block. Nothing is returned in that case.
    std::unique_ptr<InventorySceneBinding> Bind(InventorySceneBindingOptions options) {
        return std::make_unique<InventorySceneBinding>(_engine, _scene, _source, std::move(options));
    }

    // Drives the binding alone for about one 60 Hz frame. Engine frames are stepped separately
    // with StepFrames.
    void Tick(InventorySceneBinding& binding) { binding.HandlePresentationTick(0.016f); }

    // Builds a commit around a copy of the box, so later edits to the caller's box do not reach
    // it. The request id is the same for every commit made here; tests that publish several in a
    // row still expect each to take effect.
    static InventoryCommitDto Commit(InventoryOperationKind operation, ProductBoxStateDto box,
                                     std::string actor = LocalId) {
        InventoryCommitDto commit;
        commit.RequestId = "0123456789abcdef0123456789abcdef";
        commit.Operation = operation;
        commit.ActorPlayerId = std::move(actor);
        commit.Box = std::move(box);
        return commit;
    }
};

TEST_F(InventorySceneBindingTest, BindingGivesSceneBoxesAndToolsTheirIdentityRuntimeAndBody) {
    auto& box = SceneBox("box.scene");
    auto& tool = SceneTool("tool.broom.1", "tool.broom");
    // The box has to be in the replicated world as well as in the scene, because the first
    // snapshot destroys scene boxes that the world does not hold.
    _source->World.Boxes = {Box("box.scene")};
    auto binding = Bind(Options());

    auto* entity = box.Object().GetComponent<Multiplayer::Scene::NetworkEntity>();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->EntityId(), "box.scene") << "the placeholder id takes the box id";
    EXPECT_TRUE(entity->IsRegistered());
    EXPECT_EQ(box.NetworkRuntime(), _source.get());
    EXPECT_EQ(tool.NetworkRuntime(), _source.get());
    EXPECT_EQ(binding->TryGetBox("box.scene"), &box);
    EXPECT_EQ(binding->TryGetWorldCarryable("tool.broom.1"), &tool);
    // Boxes and tools share one list of physics ids in string order, so "box.scene" comes before
    // "tool.broom.1".
    EXPECT_EQ(binding->SortedPhysicsIds(), (std::vector<std::string>{"box.scene", "tool.broom.1"}));
    EXPECT_NE(binding->RemoteBoxProxies(), nullptr);
    EXPECT_NE(binding->RemoteCarryableProxies(), nullptr);
    EXPECT_EQ(binding->ToolStorageTargetCount(), 1u) << "the broom gets its storage place";
    EXPECT_EQ(_scene.FindComponents<Features::Inventory::Client::ToolStorageTarget>().size(), 1u);
    binding->Dispose();
    // The frame step stands between Dispose and the search, so the test does not demand that the
    // storage targets vanish within the Dispose call itself.
    StepFrames(1);
    EXPECT_TRUE(_scene.FindComponents<Features::Inventory::Client::ToolStorageTarget>().empty());
}

// The scene holds no box and no tool and the options carry no delivery template, so neither proxy
// pool nor the delivery root has a reason to exist.
TEST_F(InventorySceneBindingTest, ASceneWithoutBoxesOrDeliveryNeedsNoBoxProxies) {
    auto binding = Bind(Options(false));
    EXPECT_EQ(binding->RemoteBoxProxies(), nullptr);
    EXPECT_EQ(binding->RemoteCarryableProxies(), nullptr);
    EXPECT_EQ(binding->DeliveryRoot(), nullptr);
}

TEST_F(InventorySceneBindingTest, ScenesThatBreakTheRulesAreRefusedWithTheirReason) {
    // Arrange adds the offending objects to the shared fixture scene, and Message is the whole
    // expected text, so rewording an error in the binding breaks the matching case.
    struct Case {
        std::string Name;
        std::function<void()> Arrange;
        std::string Message;
    };
    std::vector<Case> cases = {
        {"repeated box",
         [&] {
             SceneBox("box.a");
             SceneBox("box.a");
         },
         "Gameplay scene repeats box ID 'box.a'."},
        {"mismatched entity",
         [&] { SceneBox("box.b").Object().AddComponent<Multiplayer::Scene::NetworkEntity>("box.other"); },
         "ProductBox 'box.b' has mismatched NetworkEntity ID 'box.other'."},
        {"box not owner simulated",
         [&] {
             // The body is added with HostSimulated before binding, so the binding meets an
             // existing body in the wrong mode instead of adding its own.
             SceneBox("box.c").Object().AddComponent<Multiplayer::Physics::NetworkPhysicsBody>(
                 Multiplayer::Physics::NetworkPhysicsSimulationMode::HostSimulated);
         },
         "ProductBox 'box.c' must use OwnerSimulated physics."},
        {"tool repeats a box id",
         [&] {
             // The box and the tool are each unique among their own kind, yet they collide because
             // carryable ids are one space across both.
             SceneBox("tool.x");
             SceneTool("tool.x", "tool.broom");
         },
         "Gameplay scene repeats carryable ID 'tool.x'."},
        {"second carry slot", [&] { _engine.CreateObject("Other").AddComponent<PlayerCarrySlot>(); },
         "Gameplay scene has more than one local PlayerCarrySlot."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.Name);
        testCase.Arrange();
        try {
            Bind(Options());
            // Reached only when construction did not throw. ADD_FAILURE lets the loop go on, so
            // the cleanup below still runs and the other cases are tested.
            ADD_FAILURE() << "bound";
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_EQ(std::string(error.what()), testCase.Message);
        }
        // Clear the scene for the next case.
        for (auto* box : _scene.FindComponents<ProductBoxEntity>()) {
            // Destruction is immediate because no engine frame is stepped between cases. A
            // leftover pair of "box.a" boxes would make the next case fail with the repeated-box
            // message instead of its own.
            box->Object().DestroyImmediate();
        }
        for (auto* tool : _scene.FindComponents<NetworkCarryableEntity>()) {
            tool->Object().DestroyImmediate();
        }
        for (auto* slot : _scene.FindComponents<PlayerCarrySlot>()) {
            // The fixture's own slot must survive, as _slot is a reference to it and the checks
            // after the loop bind the same scene again.
            if (slot != &_slot) {
                slot->Object().DestroyImmediate();
            }
        }
    }
    // The remaining refusals concern the constructor arguments rather than the scene: no players,
    // a null source and a default-constructed scene, each with its own error.
    InventorySceneBindingOptions noPlayers = Options();
    noPlayers.Players = nullptr;
    try {
        Bind(noPlayers);
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "InventorySceneBinding requires PlayerFeatureRoot's Presentation tick.");
    }
    EXPECT_THROW(InventorySceneBinding(_engine, _scene, nullptr, Options()), Foundation::ArgumentNullError);
    EXPECT_THROW(InventorySceneBinding(_engine, Engine::Scene(), _source, Options()), Foundation::ArgumentError);
}

TEST_F(InventorySceneBindingTest, TheSnapshotSpawnsMissingBoxesAndDestroysSceneBoxesItNoLongerHolds) {
    auto& stale = SceneBox("box.stale");
    // The plain reference cannot be used once the object is destroyed, so liveness is asked
    // through an ObjectRef taken beforehand.
    Engine::ObjectRef<Engine::SceneObject> staleObject(&stale.Object());
    // The world names a box the scene lacks and leaves out the one the scene has, so one snapshot
    // has to spawn the first with quantity 7 and destroy the second.
    _source->World.Boxes = {Box("box.delivered", 7)};
    auto binding = Bind(Options());
    StepFrames(1);
    EXPECT_FALSE(staleObject.IsAlive());
    auto* spawned = binding->TryGetBox("box.delivered");
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->RemainingQuantity(), 7);
    EXPECT_EQ(spawned->BoxEntityId(), "box.delivered");
    EXPECT_EQ(spawned->Object().GetTransform().Parent(), &binding->DeliveryRoot()->GetTransform());
    EXPECT_EQ(binding->SpawnedBoxCount(), 1u);

    _source->World.Boxes.clear();
    // Raising the event alone makes the binding read the world again. The lookups below follow
    // without a tick or frame step, so the box has to leave the index during the event.
    _source->SnapshotApplied().Raise();
    EXPECT_EQ(binding->TryGetBox("box.delivered"), nullptr);
    EXPECT_EQ(binding->SpawnedBoxCount(), 0u);
}

// The failure comes from construction, since the first snapshot already asks for a box that cannot
// be spawned without a template.
TEST_F(InventorySceneBindingTest, WithoutDeliverySettingsAReplicatedBoxTheSceneLacksFails) {
    _source->World.Boxes = {Box("box.delivered")};
    try {
        Bind(Options(false));
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "A replicated delivery requires InventoryDeliverySceneSettings.");
    }
}

// Every commit kind, from one free box in the world, as the scene shows it after the next tick.
TEST_F(InventorySceneBindingTest, CommitsMoveTheBoxAsTheyDescribe) {
    // The defaults describe a free box lying in the world, so a case that gives {} expects exactly
    // that. Values are positional: {true, false, false, false} means bound, not in the local hand,
    // hidden and unavailable, with no proxy.
    struct Expect {
        bool Bound = true;
        bool InLocalHand = false;
        bool WorldVisible = true;
        bool Available = true;
        bool RemoteProxy = false;
    };
    struct Case {
        std::string Name;
        InventoryOperationKind Operation;
        // Receives the box copy and the commit separately. The loop copies the box into the commit
        // afterwards, so a case edits the box argument, or resets commit.Box to send none.
        std::function<void(ProductBoxStateDto&, InventoryCommitDto&)> Change;
        Expect Then;
    };
    std::vector<Case> cases = {
        {"created", InventoryOperationKind::BoxCreated, [](auto&, auto&) {}, {}},
        {"moved (dropped elsewhere)",
         InventoryOperationKind::Drop,
         [](ProductBoxStateDto& box, auto&) {
             box.SetPosition(InventoryShared::PhysicsPositionDto{4.0f, 0.5f, 4.0f});
         },
         {}},
        {"carried by the local player",
         InventoryOperationKind::Pickup,
         [](ProductBoxStateDto& box, InventoryCommitDto& commit) {
             // The holder on the box and the carry slot on the commit have to tell the same story.
             // The expected row also has a proxy, because the local player's carried box is shown
             // on a socket as well as held in the hand.
             box.HeldByPlayerId = LocalId;
             commit.CarrySlot = PlayerCarryStateDto{
                 LocalId, box.BoxEntityId, InventoryShared::NetworkCarryableKind::ProductBox, box.ProductId, 2};
         },
         {true, true, false, false, true}},
        {"carried by a remote player",
         InventoryOperationKind::Pickup,
         [](ProductBoxStateDto& box, InventoryCommitDto& commit) {
             box.HeldByPlayerId = RemoteId;
             // The actor defaults to the local player, so a remote pickup has to replace it along
             // with the holder and the carry slot.
             commit.ActorPlayerId = RemoteId;
             commit.CarrySlot = PlayerCarryStateDto{
                 RemoteId, box.BoxEntityId, InventoryShared::NetworkCarryableKind::ProductBox, box.ProductId, 2};
         },
         {true, false, false, false, true}},
        {"stored in a rack",
         InventoryOperationKind::StorageBoxMoved,
         [](ProductBoxStateDto& box, auto&) { box.BoxStorageSlotId = "rack.1.slot.0"; },
         {true, false, true, true}},
        {"loaded on a cart",
         InventoryOperationKind::CartBoxLoaded,
         [](ProductBoxStateDto& box, auto&) {
             // A cart slot travels in the same field as a rack slot, but the outcome differs: the
             // box in "rack.1.slot.0" stays visible and available, while the one on the cart is
             // hidden and unavailable.
             box.BoxStorageSlotId = InventoryShared::InventoryWireContract::CartSlot(0);
         },
         {true, false, false, false}},
        {"disposed",
         InventoryOperationKind::BoxDisposed,
         [](ProductBoxStateDto& box, InventoryCommitDto& commit) {
             // The commit carries no box state here, so the removed id is all that tells the
             // binding which box to drop.
             commit.RemovedBoxEntityId = box.BoxEntityId;
             commit.Box.reset();
         },
         {false}},
        {"disposed in a list",
         InventoryOperationKind::CartEmptyBoxesDisposed,
         [](ProductBoxStateDto& box, InventoryCommitDto& commit) {
             // The single removed id names an unrelated box on purpose. Box "box.1" can go only if
             // the list is honoured too.
             commit.RemovedBoxEntityIds = std::vector<std::string>{box.BoxEntityId};
             commit.RemovedBoxEntityId = "box.unrelated";
             commit.Box.reset();
         },
         {false}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.Name);
        // The source is shared by the cases, so the world is reset before each new binding reads
        // it. Otherwise a case could start from the state of the one before.
        _source->World = {};
        _source->World.CarrySlots = {EmptyCarry(LocalId), EmptyCarry(RemoteId)};
        auto binding = Bind(Options());
        auto box = Box("box.1");
        // The box arrives by commit and not through the first snapshot, which gives every case the
        // same bound, free box to start from.
        _source->Publish(Commit(InventoryOperationKind::BoxCreated, box));
        Tick(*binding);
        ASSERT_NE(binding->TryGetBox("box.1"), nullptr);

        auto changed = box;
        changed.Revision = 2;
        auto commit = Commit(testCase.Operation, changed);
        testCase.Change(changed, commit);
        // Commit() copied the box before Change edited it, so the edited version is put in here.
        // When a disposal case has reset the box, the check keeps it absent.
        if (commit.Box) {
            commit.Box = changed;
        }
        _source->Publish(commit);
        Tick(*binding);

        auto* entity = binding->TryGetBox("box.1");
        ASSERT_EQ(entity != nullptr, testCase.Then.Bound);
        // The other expectations describe a bound box, so they have no meaning once the entity is
        // gone.
        if (entity == nullptr) {
            continue;
        }
        EXPECT_EQ(_slot.HeldEntity() == entity->Carryable(), testCase.Then.InLocalHand);
        // A box is hidden in the world by switching off its "Visual" child; the entity itself
        // stays bound and can still be looked up.
        EXPECT_EQ(entity->Object().FindChild("Visual")->ActiveSelf(), testCase.Then.WorldVisible);
        EXPECT_EQ(entity->Carryable()->IsAvailable(), testCase.Then.Available);
        auto* proxies = binding->RemoteBoxProxies();
        EXPECT_EQ(proxies->ActiveCount() == 1, testCase.Then.RemoteProxy);
        if (testCase.Then.RemoteProxy) {
            // Points into the string owned by changed, which lives until the end of the iteration.
            auto* player = changed.HeldByPlayerId.c_str();
            ASSERT_NE(proxies->GetPresentation(player), nullptr);
            EXPECT_EQ(proxies->GetPresentation(player)->Parent(),
                      std::string(player) == LocalId ? &_localSocket : &_remoteSocket)
                << "shown on the carrying player's socket";
        }
        // Carried and cart-loaded boxes also take their physics body out of play, not just their
        // interaction.
        if (!testCase.Then.Available) {
            EXPECT_EQ(binding->TryGetPhysicsBody("box.1")->Role(), NetworkPhysicsBodyRole::Unavailable);
        }
        if (testCase.Then.InLocalHand) {
            EXPECT_EQ(_slot.PresentationProxy(), proxies->GetPresentation(LocalId))
                << "the local proxy anchors the held box";
        }
        // The next case binds the same scene, so the spawned box and the proxies of this one have
        // to be released first.
        binding->Dispose();
        StepFrames(1);
    }
}

TEST_F(InventorySceneBindingTest, DroppingFromTheLocalHandReleasesTheSlotAndHidesTheProxy) {
    auto box = Box("box.1");
    // The box is held from the first snapshot on, with no pickup commit, so this also covers a
    // binding that starts while the local player already carries something.
    box.HeldByPlayerId = LocalId;
    _source->World.Boxes = {box};
    _source->World.CarrySlots = {
        PlayerCarryStateDto{LocalId, "box.1", InventoryShared::NetworkCarryableKind::ProductBox, _productId, 1}};
    auto binding = Bind(Options());
    Tick(*binding);
    auto* entity = binding->TryGetBox("box.1");
    ASSERT_EQ(_slot.HeldEntity(), entity->Carryable());
    ASSERT_EQ(binding->RemoteBoxProxies()->ActiveCount(), 1u);

    auto dropped = box;
    dropped.HeldByPlayerId.clear();
    dropped.Revision = 2;
    auto commit = Commit(InventoryOperationKind::Drop, dropped);
    // The carry state still names the player but has an empty entity id, which stands for an empty
    // hand. It goes with the cleared holder on the box.
    commit.CarrySlot = PlayerCarryStateDto{LocalId, "", InventoryShared::NetworkCarryableKind::ProductBox, "", 2};
    _source->Publish(commit);
    Tick(*binding);
    EXPECT_EQ(_slot.HeldEntity(), nullptr);
    EXPECT_TRUE(entity->Carryable()->IsAvailable());
    EXPECT_TRUE(entity->Object().FindChild("Visual")->ActiveSelf());
    EXPECT_EQ(binding->RemoteBoxProxies()->ActiveCount(), 0u);
    EXPECT_EQ(_slot.PresentationProxy(), nullptr);
    // Active falls from 1 to 0 while available becomes 1, so the proxy is kept for reuse rather
    // than destroyed.
    EXPECT_EQ(binding->RemoteBoxProxies()->AvailableCount(), 1u) << "the proxy went back to the pool";
}

TEST_F(InventorySceneBindingTest, StackedBoxesStayInTheStackViewsUntilTheyLeaveOrArePromoted) {
    auto binding = Bind(Options(true, true));
    auto stacked = Box("box.stacked");
    // A non-zero delivery column leaves the box to the stack views, so no entity is created for it
    // and TryGetBox finds nothing.
    stacked.DeliveryColumn = 3;
    _source->Publish(Commit(InventoryOperationKind::BoxCreated, stacked));
    EXPECT_EQ(binding->TryGetBox("box.stacked"), nullptr);
    // The tracked value is the animation flag. The lookup with at() also throws if the box was
    // never handed to the stack.
    EXPECT_TRUE(_stack.Tracked.at("box.stacked")) << "a new arrival is animated";

    auto picked = stacked;
    // Column 0 together with a holder takes the box out of the stack. The commit has to untrack it
    // there and create its entity in one go, since no tick runs before the checks.
    picked.DeliveryColumn = 0;
    picked.HeldByPlayerId = RemoteId;
    auto commit = Commit(InventoryOperationKind::Pickup, picked, RemoteId);
    commit.CarrySlot =
        PlayerCarryStateDto{RemoteId, "box.stacked", InventoryShared::NetworkCarryableKind::ProductBox, _productId, 1};
    _source->Publish(commit);
    EXPECT_FALSE(_stack.Tracked.contains("box.stacked"));
    ASSERT_NE(binding->TryGetBox("box.stacked"), nullptr) << "the box left the stack";

    auto other = Box("box.other");
    other.DeliveryColumn = 4;
    _source->Publish(Commit(InventoryOperationKind::BoxCreated, other));
    // This box is still in column 4; it gets an entity because detail was asked for, not because a
    // commit moved it. RemoveDynamicBox then takes that entity away again.
    binding->ShowDetailedStack(other);
    ASSERT_NE(binding->TryGetBox("box.other"), nullptr);
    binding->RemoveDynamicBox("box.other");
    EXPECT_EQ(binding->TryGetBox("box.other"), nullptr);
    Tick(*binding);
    // The bound is a minimum because the test wants the tick to reach the stack views and does not
    // fix how often they are presented.
    EXPECT_GE(_stack.Presented, 1);
}

TEST_F(InventorySceneBindingTest, ALoweredBoxFallsFromItsOldHeight) {
    auto top = Box("box.top");
    // The box starts at height 1.26 and is later lowered to 0.88, so it has 0.38 to fall.
    top.SetPosition(InventoryShared::PhysicsPositionDto{1.0f, 1.26f, 1.0f});
    _source->World.Boxes = {top};
    auto binding = Bind(Options());
    Tick(*binding);
    auto lowered = top;
    lowered.SetPosition(InventoryShared::PhysicsPositionDto{1.0f, 0.88f, 1.0f});
    // The commit names lowered boxes by id alone, so the new pose must already be in the world
    // when it is published.
    _source->World.Boxes = {lowered};
    InventoryCommitDto commit = Commit(InventoryOperationKind::Pickup, Box("box.gone"));
    // The helper needs a box to build a commit, but this one must describe nothing except the
    // lowering.
    commit.Box.reset();
    commit.LoweredBoxes = {"box.top"};
    _source->Publish(commit);
    // No tick runs after the publish, so the fall has to start while the commit is handled.
    EXPECT_TRUE(binding->TryGetBox("box.top")->IsFalling());
}

TEST_F(InventorySceneBindingTest, ALaneKeyFindsItsLaneAndShelvesRegisterAllOrNothing) {
    // The key is the fixture id, a newline and the lane id. The separator stays even when both
    // parts are empty.
    EXPECT_EQ(InventoryLaneKey::Make("shelf.1", "lane.2"), "shelf.1\nlane.2");
    EXPECT_EQ(InventoryLaneKey::Make("", ""), "\n");
    // Lanes a and c have the same id on purpose, so that two fixtures can compete for one key
    // later in the test.
    FakeLane a("lane.1"), b("lane.2"), c("lane.1"), d("lane.3");
    FakeShelf shelf("shelf.1", {&a, &b});
    // The world knows lane.2 but not lane.1, so registration has a state to apply to b.
    _source->World.Shelves = {
        InventoryShared::ShelfFixtureStateDto{"shelf.1",
                                              InventoryShared::InventoryStorageType::Ambient,
                                              {},
                                              {ShelfLaneStateDto{"lane.2", _productId, 4, 24, 3}}}};
    auto options = Options(false);
    options.Shelves = {&shelf};
    auto binding = Bind(options);
    // The lookup takes either the joined key or its two parts, and both have to lead to the same
    // index.
    EXPECT_EQ(binding->TryGetLane("shelf.1\nlane.1"), &a);
    EXPECT_EQ(binding->TryGetLane("shelf.1", "lane.2"), &b);
    EXPECT_EQ(binding->TryGetLane("shelf.1", "lane.9"), nullptr);
    ASSERT_FALSE(b.Applied.empty());
    EXPECT_EQ(b.Applied.back().Quantity, 4) << "a lane takes the replica's state when registered";
    EXPECT_EQ(a.Services->Runtime, _source.get());

    auto applied = b.Applied.size();
    // Registering the same fixture again is allowed and acts as a refresh: the shelf count stays
    // at 1 and lane b receives its state once more.
    binding->RegisterShelf(&shelf);
    EXPECT_EQ(binding->RegisteredShelves().size(), 1u) << "registered twice, tracked once";
    EXPECT_EQ(b.Applied.size(), applied + 1) << "and its lanes take the state again";

    // The new lane d comes before the clashing lane c. If lanes were added while being checked,
    // lane.3 would remain after the throw, so the whole fixture has to be checked first.
    FakeShelf clash("shelf.1", {&d, &c});
    try {
        binding->RegisterShelf(&clash);
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Gameplay scene repeats shelf lane 'shelf.1\nlane.1'.");
    }
    EXPECT_EQ(binding->TryGetLane("shelf.1", "lane.3"), nullptr) << "none of the failing fixture's lanes is added";
    // A fixture can also clash with itself. Listing one lane twice is refused even though no other
    // shelf uses "shelf.2".
    FakeShelf repeats("shelf.2", {&d, &d});
    EXPECT_THROW(binding->RegisterShelf(&repeats), Foundation::InvalidOperationError);
    // A fixture without lanes is an error, not a registration that does nothing.
    FakeShelf empty("shelf.3", {});
    EXPECT_THROW(binding->RegisterShelf(&empty), Foundation::InvalidOperationError);
    EXPECT_THROW(binding->RegisterShelf(static_cast<ISceneShelfFixture*>(nullptr)), Foundation::ArgumentNullError);
    EXPECT_EQ(binding->RegisteredShelves().size(), 1u);

    // This fixture was never registered, yet its lane c maps to the key that lane a holds. Removal
    // therefore has to compare the lane itself and not just the key.
    binding->UnregisterShelf(&clash);
    EXPECT_EQ(binding->TryGetLane("shelf.1", "lane.1"), &a) << "another fixture's lane under the key stays";
    binding->UnregisterShelf(&shelf);
    EXPECT_EQ(binding->TryGetLane("shelf.1", "lane.1"), nullptr);
    // A lane that leaves loses its services, so it no longer reaches the runtime through them.
    EXPECT_EQ(a.Services, nullptr);
    EXPECT_EQ(shelf.Highlight, "");
}

TEST_F(InventorySceneBindingTest, LaneCommitsReachTheirLanes) {
    FakeLane lane("lane.1");
    FakeShelf shelf("shelf.1", {&lane});
    auto options = Options(false);
    options.Shelves = {&shelf};
    auto binding = Bind(options);
    // A single-lane change names its shelf through ShelfEntityId, as the lane state holds just the
    // lane's own id. The world lists no shelf here, so the applied state can come only from this
    // commit.
    InventoryCommitDto take;
    take.Operation = InventoryOperationKind::CustomerTake;
    take.ShelfEntityId = "shelf.1";
    take.Lane = ShelfLaneStateDto{"lane.1", _productId, 3, 24, 5};
    _source->Publish(take);
    ASSERT_FALSE(lane.Applied.empty());
    EXPECT_EQ(lane.Applied.back().Revision, 5u);

    InventoryCommitDto moved;
    moved.Operation = InventoryOperationKind::ShelfMoved;
    // A shelf commit brings the lanes inside the fixture state, without Lane or ShelfEntityId.
    // Revision 6 after 5 shows that the second route reaches the same lane.
    moved.Shelf = InventoryShared::ShelfFixtureStateDto{"shelf.1",
                                                        InventoryShared::InventoryStorageType::Ambient,
                                                        {},
                                                        {ShelfLaneStateDto{"lane.1", _productId, 2, 24, 6}}};
    _source->Publish(moved);
    EXPECT_EQ(lane.Applied.back().Revision, 6u);
}

// Keeps the ids of sounds requested through PlayLocal. PlaySfx2D reports success without being
// recorded, so sounds played that way do not show up in the checks.
class RecordingAudio final : public Audio::IAudioPlayback {
public:
    std::vector<std::string> Played;
    bool PlayLocal(const Audio::AudioPlaybackRequest& request) override {
        Played.push_back(request.SoundId);
        return true;
    }
    bool PlaySfx2D(const std::shared_ptr<Engine::AudioClip>&, float) override { return true; }
};

TEST_F(InventorySceneBindingTest, RestocksLandWithTheLocalSoundAndTakeRemoteUnitsFromTheCarrierProxy) {
    FakeLane lane("lane.1");
    FakeShelf shelf("shelf.1", {&lane});
    RecordingAudio audio;
    auto held = Box("box.1", 10);
    // The remote player holds an open box while box.2 lies loose, so the two sources of restocked
    // units can be told apart.
    held.IsOpen = true;
    held.HeldByPlayerId = RemoteId;
    auto loose = Box("box.2", 10);
    _source->World.Boxes = {held, loose};
    _source->World.CarrySlots = {
        PlayerCarryStateDto{RemoteId, "box.1", InventoryShared::NetworkCarryableKind::ProductBox, _productId, 1}};
    auto options = Options();
    options.Shelves = {&shelf};
    auto binding = Bind(options);
    binding->BindAudio(&audio);
    // The remote proxy appears with the tick. It must be there before the restock, because the
    // units start from it.
    Tick(*binding);
    ASSERT_NE(binding->RemoteBoxProxies()->GetPresentation(RemoteId), nullptr);

    // The box is copied into the commit on each call, so every restock goes from 10 to 8 and
    // reports 2 transferred units, however often it runs.
    auto restock = [&](const ProductBoxStateDto& box, const std::string& actor, InventoryOperationKind kind) {
        auto commit = Commit(kind, box, actor);
        commit.Box->RemainingQuantity -= 2;
        commit.ShelfEntityId = "shelf.1";
        commit.Lane = ShelfLaneStateDto{"lane.1", _productId, 2, 24, 2};
        commit.TransferredQuantity = 2;
        _source->Publish(commit);
    };
    restock(held, RemoteId, InventoryOperationKind::Restock);
    ASSERT_EQ(lane.FlyingUnitCounts.size(), 1u);
    EXPECT_EQ(lane.FlyingUnitCounts[0], 2u) << "units fly from the remote carrier's proxy";
    EXPECT_FALSE(lane.Landings.back()) << "no sound for another player's restock";

    // The actor is the local player here, so the silence has to follow from the employee operation
    // and not from who acted. The box is not carried, so the units leave from the world instead of
    // a proxy.
    restock(loose, LocalId, InventoryOperationKind::EmployeeRestock);
    EXPECT_EQ(lane.WorldRestocks, 1);
    EXPECT_FALSE(lane.Landings.back()) << "no sound for an employee's restock";

    restock(loose, LocalId, InventoryOperationKind::Restock);
    ASSERT_TRUE(lane.Landings.back());
    // The fake lane stores the landing callback, and the test calls it by hand to stand in for a
    // unit reaching the shelf.
    lane.Landings.back()();
    EXPECT_EQ(audio.Played, (std::vector<std::string>{"inventory.restock-unit"}));
    restock(loose, LocalId, InventoryOperationKind::Restock);
    // The same sink is bound again, so comparing pointers would not notice a change. The pending
    // callback from before the rebind must still stay silent, leaving one recorded sound.
    binding->BindAudio(&audio);
    lane.Landings.back()();
    EXPECT_EQ(audio.Played.size(), 1u) << "never after the audio sink changed";
}

TEST_F(InventorySceneBindingTest, DisposeReleasesEverythingAndLeavesNoObjectsBehind) {
    auto& sceneBox = SceneBox("box.scene");
    auto& tool = SceneTool("tool.1", "tool.broom");
    auto held = Box("box.spawned");
    held.HeldByPlayerId = RemoteId;
    // One box exists in the scene and the other must be spawned, as Dispose treats them
    // differently: the first is released and left in place, the second is destroyed.
    _source->World.Boxes = {Box("box.scene"), held};
    _source->World.CarrySlots = {
        PlayerCarryStateDto{RemoteId, "box.spawned", InventoryShared::NetworkCarryableKind::ProductBox, _productId, 1}};
    FakeLane lane("lane.1");
    FakeShelf shelf("shelf.1", {&lane});
    auto options = Options();
    options.Shelves = {&shelf};
    auto binding = Bind(options);
    Tick(*binding);
    ASSERT_EQ(binding->RemoteBoxProxies()->ActiveCount(), 1u);
    // Registry, generation and root count are taken before Dispose, so that the later checks
    // compare against the live state.
    auto registry = binding->NetworkEntities();
    auto generation = binding->AudioGeneration();
    auto roots = _scene.RootObjects().size();

    binding->Dispose();
    StepFrames(1);
    EXPECT_TRUE(binding->IsDisposed());
    EXPECT_EQ(_source->Resets, 1);
    EXPECT_EQ(sceneBox.NetworkRuntime(), nullptr);
    EXPECT_EQ(tool.NetworkRuntime(), nullptr);
    // The authored box keeps the NetworkEntity component; Dispose only takes it out of
    // registration.
    EXPECT_FALSE(sceneBox.Object().GetComponent<Multiplayer::Scene::NetworkEntity>()->IsRegistered());
    EXPECT_EQ(lane.Services, nullptr);
    EXPECT_EQ(binding->TryGetBox("box.scene"), nullptr);
    EXPECT_EQ(_scene.FindComponents<ProductBoxEntity>().size(), 1u) << "only the authored scene box remains";
    EXPECT_EQ(_scene.FindComponents<ProductBoxPresentation>().size(), 1u) << "no proxy, no spawned carton";
    EXPECT_EQ(_scene.RootObjects().size(), roots - 3)
        << "the delivery root, the proxy pool root and the broom's storage place are gone";
    Multiplayer::Scene::NetworkEntity* found = nullptr;
    EXPECT_FALSE(registry->TryGet("box.spawned", found));

    // The source outlives the binding and can still publish, so a late commit and a late tick must
    // neither spawn nor throw.
    _source->Publish(Commit(InventoryOperationKind::BoxCreated, Box("box.late")));
    binding->HandlePresentationTick(0.1f);
    EXPECT_EQ(_scene.FindComponents<ProductBoxEntity>().size(), 1u) << "a disposed binding ignores commits";
    binding->Dispose();
    // Two Dispose calls raise the generation by 2, while the source was reset once. Repeating
    // Dispose is allowed, but it is not entirely without effect.
    EXPECT_EQ(binding->AudioGeneration(), generation + 2) << "each dispose starts a new audio generation";
    EXPECT_EQ(_source->Resets, 1);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::Inventory

namespace Quorvane::Pellowick::Session::Inventory {
namespace {

using namespace Testing;

// Unlike the binding fixture, this one puts no PlayerCarrySlot in the scene, which leaves a test
// free to add its own without breaking the one-slot rule. It also binds without a delivery
// template.
class InventorySceneToolsTest : public InventorySceneTest {
protected:
    Engine::Scene _scene = _engine.Scenes().ActiveScene();
    std::shared_ptr<FakeSceneSource> _source = std::make_shared<FakeSceneSource>();
    std::shared_ptr<FakeScenePlayers> _players = std::make_shared<FakeScenePlayers>();
    Engine::Transform& _remoteSocket = _engine.CreateObject("RemoteSocket").GetTransform();

    std::unique_ptr<InventorySceneBinding> Bind() {
        InventorySceneBindingOptions options;
        options.Players = _players;
        _players->Sockets = {{RemoteId, &_remoteSocket}};
        return std::make_unique<InventorySceneBinding>(_engine, _scene, _source, options);
    }

    // The physics part repeats the tool's id, so both halves of the state name the same entity. An
    // empty holder means that the tool lies in the world.
    static NetworkCarryableStateDto ToolState(const std::string& id, const std::string& content,
                                              const std::string& holder) {
        NetworkCarryableStateDto tool;
        tool.EntityId = id;
        tool.ContentId = content;
        tool.HeldByPlayerId = holder;
        tool.Physics->EntityId = id;
        tool.Physics->AuthorityEpoch = 1;
        return tool;
    }
};

TEST_F(InventorySceneToolsTest, AToolHeldByAnotherPlayerIsHiddenAndShownOnThatPlayersBody) {
    auto& broom = SceneTool("tool.1", "tool.broom");
    // A tool is hidden by disabling its renderers, not by switching off a "Visual" child as with
    // boxes, so the test needs a mesh under the tool before binding.
    auto& renderer = broom.Object().CreateChild("Mesh").AddComponent<Engine::MeshRenderer>();
    _source->World.WorldCarryables = {ToolState("tool.1", "tool.broom", RemoteId)};
    _source->World.CarrySlots = {
        PlayerCarryStateDto{RemoteId, "tool.1", InventoryShared::NetworkCarryableKind::Tool, "tool.broom", 1}};
    auto binding = Bind();
    binding->HandlePresentationTick(0.016f);
    EXPECT_FALSE(renderer.Enabled());
    EXPECT_FALSE(broom.Carryable()->IsAvailable());
    auto* proxy = binding->RemoteCarryableProxies()->GetPresentation(RemoteId);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->Parent(), &_remoteSocket);

    // Put back in the world: shown again, the proxy returns to the pool.
    _source->World.WorldCarryables = {ToolState("tool.1", "tool.broom", "")};
    // The commit below carries only the tool, so the emptied hand is written to the world before
    // it is published.
    _source->World.CarrySlots = {EmptyCarry(RemoteId, 2)};
    InventoryCommitDto drop;
    drop.Operation = InventoryOperationKind::Drop;
    drop.WorldCarryable = _source->World.WorldCarryables.front();
    _source->Publish(drop);
    binding->HandlePresentationTick(0.016f);
    EXPECT_TRUE(renderer.Enabled());
    EXPECT_TRUE(broom.Carryable()->IsAvailable());
    EXPECT_EQ(binding->RemoteCarryableProxies()->ActiveCount(), 0u);
    // Tool proxies are pooled by content id, so the returned one is counted under "tool.broom".
    EXPECT_EQ(binding->RemoteCarryableProxies()->AvailableCount("tool.broom"), 1u);

    // A removed remote player loses the proxy at once.
    _source->World.WorldCarryables = {ToolState("tool.1", "tool.broom", RemoteId)};
    _source->World.CarrySlots = {
        PlayerCarryStateDto{RemoteId, "tool.1", InventoryShared::NetworkCarryableKind::Tool, "tool.broom", 3}};
    // The tool goes back to the remote player through a snapshot instead of a commit, which gives
    // the removal below a live proxy to take away.
    _source->SnapshotApplied().Raise();
    binding->HandlePresentationTick(0.016f);
    ASSERT_EQ(binding->RemoteCarryableProxies()->ActiveCount(), 1u);
    _players->RemotePlayerRemoving().Raise(RemoteId);
    // No tick runs after the event. The proxy hangs on the leaving player's socket, so it is
    // released while the removal is being announced.
    EXPECT_EQ(binding->RemoteCarryableProxies()->ActiveCount(), 0u);
}

TEST_F(InventorySceneToolsTest, ALocalCarryTheSlotRefusesIsRetriedEveryTickAndTheCarriedProductIsHighlighted) {
    auto& player = _engine.CreateObject("Player");
    auto& slot = player.AddComponent<Features::Interaction::PlayerCarrySlot>();
    auto& box = SceneBox("box.1");
    auto held = Box("box.1");
    held.HeldByPlayerId = LocalId;
    _source->World.Boxes = {held};
    _source->World.CarrySlots = {
        PlayerCarryStateDto{LocalId, "box.1", InventoryShared::NetworkCarryableKind::ProductBox, _productId, 1}};
    FakeLane lane("lane.1");
    FakeShelf shelf("shelf.1", {&lane});
    InventorySceneBindingOptions options;
    options.Players = _players;
    options.Shelves = {&shelf};
    // Declared after the shelf and its lane, so it is destroyed before them and its raw shelf
    // pointers stay valid.
    InventorySceneBinding binding(_engine, _scene, _source, options);

    binding.HandlePresentationTick(0.016f);
    EXPECT_EQ(slot.HeldEntity(), nullptr) << "a slot without a view socket refuses the carry";
    EXPECT_EQ(shelf.Highlight, "");
    // Neither the world nor the commits change here. The carry succeeds on the next tick only
    // because the binding keeps trying a carry that the slot refused.
    slot.BindViewHoldSocket(&player.CreateChild("ViewHold").GetTransform());
    binding.HandlePresentationTick(0.016f);
    EXPECT_EQ(slot.HeldEntity(), box.Carryable()) << "retried at the next tick";
    // The highlight is checked after a further tick, once the slot already holds the box.
    binding.HandlePresentationTick(0.016f);
    EXPECT_EQ(shelf.Highlight, _productId);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::Inventory

namespace Quorvane::Pellowick::Session::Inventory {
namespace {

using namespace Testing;

TEST(InventoryDisplayBoundsTest, ABoxMovesAsTheAxisAlignedBoxAroundItsTransformedCorners) {
    // The product rotates first and translates second. The centre (1, 0, 0) turns to (0, 0, -1)
    // and then moves to (1, 2, 2).
    auto matrix = glm::translate(Engine::Mat4(1.0f), Engine::Vec3(1.0f, 2.0f, 3.0f)) *
                  glm::mat4_cast(Engine::Euler(Engine::Vec3(0.0f, 90.0f, 0.0f)));
    auto moved =
        TransformBounds(matrix, Engine::Bounds{Engine::Vec3(1.0f, 0.0f, 0.0f), Engine::Vec3(1.0f, 0.5f, 0.25f)});
    EXPECT_NEAR(moved.Center.x, 1.0f, 1e-5f);
    EXPECT_NEAR(moved.Center.z, 2.0f, 1e-5f) << "+x turns to -z";
    // A quarter turn about y swaps the x and z extents, from 1 and 0.25 to 0.25 and 1, and leaves
    // y at 0.5. Extents remain positive although the axis turned to negative z.
    EXPECT_NEAR(moved.Extents.x, 0.25f, 1e-5f);
    EXPECT_NEAR(moved.Extents.y, 0.5f, 1e-5f);
    EXPECT_NEAR(moved.Extents.z, 1.0f, 1e-5f);
}

class InventorySceneDisplayTest : public InventorySceneTest {
protected:
    std::shared_ptr<FakeSceneSource> _source = std::make_shared<FakeSceneSource>();
    std::shared_ptr<FakeScenePlayers> _players = std::make_shared<FakeScenePlayers>();
    Engine::SceneObject& _shelfObject = _engine.CreateObject("Shelf");
    FakeLane _lane{"lane.1"};
    FakeShelf _shelf{"shelf.1", {&_lane}};

    // Gives the shelf and lane real transforms before binding. The display root sits at height 1
    // with half-extents of 0.5, so the lane display reaches from 0.5 to 1.5 above the shelf
    // origin.
    std::unique_ptr<InventorySceneBinding> Bind() {
        _shelf.Transform = &_shelfObject.GetTransform();
        _lane.DisplayRoot = &_shelfObject.CreateChild("Display").GetTransform();
        _lane.DisplayRoot->SetLocalPosition({0.0f, 1.0f, 0.0f});
        _lane.Display = Engine::Bounds{Engine::Vec3(0.0f), Engine::Vec3(0.5f)};
        InventorySceneBindingOptions options;
        options.Players = _players;
        options.Shelves = {&_shelf};
        return std::make_unique<InventorySceneBinding>(_engine, _engine.Scenes().ActiveScene(), _source, options);
    }
    std::pair<bool, bool> Shown(InventorySceneBinding& binding, float distance) {
        // The eye is level with the display centre and moves along z, so the argument is the
        // straight distance to that centre.
        _players->Eye = {0.0f, 1.0f, distance};
        binding.HandlePresentationTick(0.016f);
        // The lane is told of changes, not of every tick. With no record yet it still has its
        // initial look, which counts as full detail without a sample.
        return _lane.Visibility.empty() ? std::pair{true, false} : _lane.Visibility.back();
    }
};

TEST_F(InventorySceneDisplayTest, ShelvesShowDetailNearAndSamplesFartherOnlyAtTheStandardTier) {
    _shelfObject.GetTransform().SetPosition({0.0f, 0.0f, 0.0f});
    auto binding = Bind();
    // The cases share one binding, so each starts from the visibility left by the one before. At
    // tier 0 detail shows at 3 and is gone at 8; at tier 1 it still shows at 12 and gives way to
    // the sample at 20. Out of view, neither shows, even at distance 2.
    struct Case {
        std::int32_t Tier;
        bool InView;
        float Distance;
        std::pair<bool, bool> Expected;  // detail, sample
    };
    for (const auto& [tier, inView, distance, expected] :
         {Case{0, true, 3.0f, {true, false}}, Case{0, true, 8.0f, {false, false}}, Case{1, true, 12.0f, {true, false}},
          Case{1, true, 20.0f, {false, true}}, Case{1, false, 20.0f, {false, false}},
          Case{0, false, 2.0f, {false, false}}, Case{0, true, 2.0f, {true, false}}}) {
        SCOPED_TRACE(testing::Message() << "tier " << tier << " at " << distance << (inView ? "" : " out of view"));
        _players->Tier = tier;
        _players->InView = inView;
        EXPECT_EQ(Shown(*binding, distance), expected);
    }
    ASSERT_FALSE(_players->Asked.empty());
    // The half-extent of 0.5 grows by 0.4 to 0.9. In height the bounds run from the shelf origin
    // at 0 to the display top at 1.5, which puts the centre at 0.75.
    EXPECT_NEAR(_players->Asked.back().Extents.x, 0.9f, 1e-5f) << "the display bounds grown by 0.4 m";
    EXPECT_NEAR(_players->Asked.back().Center.y, 0.75f, 1e-5f)
        << "from the shelf origin up to the top of its lane display";

    auto calls = _lane.Visibility.size();
    binding->HandlePresentationTick(0.016f);
    EXPECT_EQ(_lane.Visibility.size(), calls) << "nothing changed, nothing touched";
    binding->UnregisterShelf(&_shelf);
    EXPECT_EQ(_lane.Visibility.back(), (std::pair{true, false})) << "an unregistered shelf shows all in detail";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::Inventory

namespace Quorvane::Pellowick::Session::Inventory {
namespace {

using namespace Testing;
using Multiplayer::Physics::NetworkPhysicsStateDto;

class InventorySceneStandaloneTest : public InventorySceneTest {
protected:
    std::shared_ptr<FakeSceneSource> _source = std::make_shared<FakeSceneSource>();

    // Builds a complete networked body by hand. A scene entity gets an empty prefab id and a
    // dynamic one gets "prefab.door", so the kind alone decides whether standalone binding accepts
    // it.
    Multiplayer::Physics::NetworkPhysicsBody& Body(
        const std::string& id,
        Multiplayer::Core::NetworkEntitySpawnKind kind = Multiplayer::Core::NetworkEntitySpawnKind::Scene) {
        auto& object = _engine.CreateObject(id);
        object.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(0.5f));
        object.AddComponent<Engine::Physics::RigidBody>();
        object.AddComponent<Multiplayer::Scene::NetworkEntity>(
            id, kind, kind == Multiplayer::Core::NetworkEntitySpawnKind::Scene ? "" : "prefab.door");
        return object.AddComponent<Multiplayer::Physics::NetworkPhysicsBody>();
    }
    static NetworkPhysicsStateDto State(const std::string& id) {
        NetworkPhysicsStateDto state;
        state.EntityId = id;
        state.Position = Multiplayer::Physics::NetworkPhysicsPositionDto{2.0f, 0.5f, 1.0f};
        return state;
    }
    // The binding lives only for this call, so the same scene can be bound again by the next one.
    // The check for the door is reached only when construction succeeds.
    void Bind(std::vector<std::optional<NetworkPhysicsStateDto>> states) {
        InventorySceneBindingOptions options;
        options.Players = std::make_shared<FakeScenePlayers>();
        options.StandalonePhysics = std::move(states);
        InventorySceneBinding binding(_engine, _engine.Scenes().ActiveScene(), _source, options);
        EXPECT_NE(binding.TryGetPhysicsBody("body.door"), nullptr);
    }
};

TEST_F(InventorySceneStandaloneTest, StandaloneBodiesAreBoundWithTheirReliableStateOrRefused) {
    auto& door = Body("body.door");
    // This body is in the scene but not in the first list of states, so an unlisted body alone
    // does not stop the binding. It is used by the last refusal below.
    Body("body.spawned", Multiplayer::Core::NetworkEntitySpawnKind::Dynamic);
    Bind({State("body.door")});
    EXPECT_NEAR(door.Object().GetTransform().Position().x, 2.0f, 1e-5f) << "the reliable pose is applied";

    struct Case {
        std::vector<std::optional<NetworkPhysicsStateDto>> States;
        std::string Message;
    };
    // The refusals cover an absent state, one id listed twice, an id without a body, and a body
    // whose entity was spawned dynamically instead of belonging to the scene.
    for (const auto& [states, message] :
         {Case{{std::nullopt}, "Standalone scene physics contains a null reliable state."},
          Case{{State("body.door"), State("body.door")}, "Gameplay scene repeats network physics entity 'body.door'."},
          Case{{State("body.missing")}, "Gameplay scene is missing NetworkPhysicsBody 'body.missing'."},
          Case{{State("body.spawned")},
               "Standalone network physics entity 'body.spawned' has a mismatched scene identity."}}) {
        try {
            Bind(states);
            ADD_FAILURE() << message;
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::Inventory
