/*
 * Builds a two-device checkout test bench and steps it frame by frame. CounterRoom's constructor
 * restores the stations, hooks each device's replicas into its member's registry and registers the
 * authorities on the host; Start then joins the guest, opens the day if asked and builds the
 * engine scenes. From there a test drives everything through Frame, RunUntil or RunFor, and reads
 * or operates a CounterDevice. The replicas registered with the room are the same objects the
 * counters are bound to, which is how the host's decisions reach both scenes. Device pointers such
 * as Players and Ui are null until Start has run.
 */
#pragma once

// A store room for the counter tests: a host and a guest over the real
// session router, the host running the customer authority (with its checkout
// stations "checkout.initial" and "checkout.second") and the economy
// authority, every device mirroring customers, stations and the economy and
// running its own engine with a player, a UI root, a hand, a floor and both
// counters, each counter's cashier mode and presentation bound to that
// device's runtime. The customer presentation is stood in for by hands made
// on demand. Frames step the room, the customer day and every engine.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/runtime/testing/router_room_for_tests.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/physics/collider.hpp"
#include "features/checkout/cashier/cashier_cursor.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "features/checkout/scene/checkout_scene_for_tests.hpp"
#include "features/customers/server/testing/customer_entity_fixture_for_tests.hpp"
#include "features/economy/client/economy_replica.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/replication/player_root_for_tests.hpp"
#include "features/store_day/client/store_day_client_runtime.hpp"
#include "presentation/ui/in_game_ui_scene_binding.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client::Testing {

namespace Economy = Features::Economy;
using Runtime::Testing::RouterRoom;

// These ids have to agree in three places: the world's open station list, the stations restored by
// CounterRoom and the counters made in BuildScene.
inline constexpr const char* FirstStation = "checkout.initial";
inline constexpr const char* SecondStation = "checkout.second";

// The store world of the host: two counters side by side, takes that move nothing, sales paid into the economy.
class CounterRoomWorld final : public Server::Testing::FakeCustomerWorld, public Server::ICustomerCheckoutStationsWorld {
public:
    // Keeps a reference, so the economy authority has to outlive this world.
    explicit CounterRoomWorld(Economy::Server::EconomyAuthorityRuntime& economy) : _economy(economy) {}

    // Accepts any take with an empty action, yet still emits one event at schema version 1 with
    // the transaction id as payload. NoOpApplier answers to the same type and version on the
    // clients.
    bool TryPlanTakeOne(std::string_view transactionId, const Server::CustomerShelfTarget&,
                        std::optional<Server::Testing::Plan>& plan, std::string&) override {
        plan = Server::Testing::Plan::Accept([] {}, {{TakeEventTypeId, 1, std::string(transactionId)}});
        return true;
    }
    bool TryPlanCheckout(std::string_view transactionId, std::string_view actorId, std::string_view,
                         std::int32_t amount, std::optional<Server::Testing::Plan>& plan,
                         std::string& failure) override {
        // The economy itself decides about the sale, so a paid checkout really changes the money
        // that the devices mirror. A refused plan is reported as a failure with a fixed text.
        plan = _economy.PlanCheckoutNetRevenue(transactionId, amount, actorId);
        if (!plan->Accepted()) {
            failure = "economy refused";
            return false;
        }
        return true;
    }
    std::vector<std::string> GetOpenCheckoutStationIds() override { return {FirstStation, SecondStation}; }
    bool TryGetCheckoutQueuePoint(std::string_view stationId, std::int32_t index,
                                  Server::CustomerWorldPoint& point) override {
        // Values are in thousandths of a scene unit: x 4000 is the second counter's x of 4 in
        // BuildScene. Index 2 at the first station gives z = 900 + 800 * 2 = 2500. Any id other
        // than the first is treated as the second station.
        point = {stationId == FirstStation ? 0 : 4000, 0, 900 + 800 * index};
        return true;
    }
    // The authority sees every player as near, so tests need not walk anyone to a counter. The
    // using line below keeps the base class's other overloads visible, which this override would
    // otherwise hide.
    bool IsPlayerNearCheckout(std::string_view, std::string_view) override { return true; }
    using FakeCustomerWorld::IsPlayerNearCheckout;

private:
    Economy::Server::EconomyAuthorityRuntime& _economy;
};

// The clients' side of the world's take event: the shelves are not part of these tests.
class NoOpApplier final : public Pellowick::Client::Replication::IClientDomainEventApplier {
public:
    // The type id is passed in so that it can be taken from the world that emits the event.
    explicit NoOpApplier(std::uint16_t typeId) : _typeId(typeId) {}
    std::uint16_t EventTypeId() const override { return _typeId; }
    std::uint16_t SchemaVersion() const override { return 1; }
    // Accepts the event without touching any state, so the undo it hands back has nothing to
    // reverse either.
    Pellowick::Client::Replication::UndoAction Apply(std::string_view) override { return [] {}; }

private:
    std::uint16_t _typeId;
};

// Lets a player root run without pose traffic: it reports ready at once, drops the local poses it
// is given and never raises its two events. Players of the other device therefore do not appear
// through it.
class NullPoseBridge final : public Player::Shared::IPlayerPoseReplicationBridge {
public:
    Foundation::Event<const Player::Shared::RemotePlayerPoseFrame&>& RemotePoseReceived() override { return _remote; }
    Foundation::Event<const std::string&>& RemotePlayerRemoved() override { return _removed; }
    bool IsReady() const override { return true; }
    void SubmitLocalPose(const Player::Shared::PlayerPoseFrame&) override {}

private:
    Foundation::Event<const Player::Shared::RemotePlayerPoseFrame&> _remote;
    Foundation::Event<const std::string&> _removed;
};

// Right hands made on demand for every customer, so payment items show.
class HandsOnDemand final : public ICheckoutCustomerViews {
public:
    // Keeps a reference to the engine and creates objects in it, so it must not be used after that
    // engine is gone.
    explicit HandsOnDemand(Engine::EngineInstance& engine) : _engine(engine) {}
    Engine::Component* TryGetShoppingBag(std::string_view) override { return nullptr; }
    // One hand per customer id, reused on later calls and made again if the object has been
    // destroyed. It stays at a fixed point, since no customer body moves it. The result is never
    // null.
    Engine::Transform* TryGetRightHand(std::string_view customerId) override {
        auto& hand = _hands[std::string(customerId)];
        if (!hand.IsAlive()) {
            hand = &_engine.CreateObject("Hand " + std::string(customerId));
            hand->GetTransform().SetPosition(Engine::Vec3(0.0f, 1.1f, 0.7f));
        }
        return &hand->GetTransform();
    }

private:
    Engine::EngineInstance& _engine;
    std::map<std::string, Engine::ObjectRef<Engine::SceneObject>> _hands;
};

// One device of the room.
struct CounterDevice {
    // Members are destroyed in reverse order, and that order matters here: the subscriptions go
    // first, as their callback uses Players; Hands and Input go before the engine they work with.
    std::string Name;
    std::shared_ptr<CustomerEntityReplica> Customers = std::make_shared<CustomerEntityReplica>();
    std::shared_ptr<CheckoutStationReplica> Stations = CheckoutStationReplica::Create();
    std::shared_ptr<Economy::Client::EconomyReplica> Money = Economy::Client::EconomyReplica::Create();
    std::shared_ptr<StoreDay::Client::StoreDayClientRuntime> Client;
    std::shared_ptr<Engine::CapturingLogSink> Log = std::make_shared<Engine::CapturingLogSink>();
    // Bridge, Audio and Cursor are handed to scene objects by address. They stand before Engine so
    // that they outlive it, and the device must not be moved once BuildScene has run.
    NullPoseBridge Bridge;
    Ui::Testing::RecordingAudio Audio;
    MemoryCursor Cursor{{CursorLockMode::Locked, false}};
    std::unique_ptr<Engine::EngineInstance> Engine;
    std::unique_ptr<Ui::UiInputService> Input;
    std::unique_ptr<HandsOnDemand> Hands;
    // Plain pointers to objects that the engine owns; they are valid only between BuildScene and
    // the end of Engine.
    Player::Client::PlayerFeatureRoot* Players = nullptr;
    Ui::InGameUiRoot* Ui = nullptr;
    Interaction::PlayerCarrySlot* Slot = nullptr;
    Engine::SceneObject* Floor = nullptr;
    std::vector<Engine::SceneObject*> Counters;
    std::vector<Foundation::Subscription> Subscriptions;

    // Index 0 is the first station and 1 the second; at() throws for any other index or before
    // BuildScene.
    CheckoutStationTestController& Controller(std::size_t counter) const {
        return *Counters.at(counter)->GetComponent<CheckoutStationTestController>();
    }
    CheckoutWorldPresentation& Presentation(std::size_t counter) const {
        return *Counters.at(counter)->GetComponent<CheckoutWorldPresentation>();
    }
    Player::Client::LocalPlayerAvatar& Avatar() const { return *Players->LocalPlayer(); }
    std::vector<std::string> Tips() const {
        // Without a tip view in the UI the list is empty, so an empty result alone does not prove
        // that the view exists.
        Ui::UiTipQueueView* tips = nullptr;
        return Ui->TryGet(tips) ? tips->VisibleTexts() : std::vector<std::string>{};
    }
    // A box in the player's hand, carried locally.
    Interaction::CarryableEntity& HoldBox() {
        // Needs BuildScene first, for the avatar and the carry slot. A refused carry is recorded
        // as a test failure, but the box is still returned.
        auto& box = Engine->CreateObject("Box");
        box.GetTransform().SetPosition(Avatar().GetTransform().Position() + Engine::Vec3(0.0f, 1.0f, 0.5f));
        box.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(0.4f, 0.3f, 0.3f));
        auto& entity = box.AddComponent<Interaction::CarryableEntity>();
        EXPECT_TRUE(Slot->TryCarry(&entity));
        return entity;
    }

    // The engine scene, once the device's player id is known.
    void BuildScene(const std::string& playerId, Engine::Vec3 spawn,
                    std::shared_ptr<Inventory::Shared::ProductCatalog> products) {
        Engine::EngineOptions options = Engine::Testing::TestOptions(Log);
        Engine = std::make_unique<Engine::EngineInstance>(std::move(options));
        Engine->Scenes().Register("Main", [](Engine::Scene) {});
        Engine->Start("Main");
        Floor = &Engine->CreateObject("Floor");
        // The box is 1 high and centred at -0.5, which puts the top of the floor at y = 0, where
        // the counters stand.
        Floor->GetTransform().SetPosition(Engine::Vec3(0.0f, -0.5f, 0.0f));
        Floor->AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(30.0f, 1.0f, 30.0f));

        auto& canvas = Engine->CreateObject("UI");
        Ui = &Pellowick::Ui::UiSceneBuilders::BuildRoot(canvas);
        Input = std::make_unique<Pellowick::Ui::UiInputService>(&canvas);
        auto& binding = canvas.AddComponent<Pellowick::Ui::InGameUiSceneBinding>();
        // The tip queue is the only view in the catalog, and Tips reads it back.
        binding.SetCatalogs({std::make_shared<Pellowick::Ui::UiViewCatalog>(
            "Tips", std::vector<Pellowick::Ui::UiViewCatalog::Entry>{
                        {Pellowick::Ui::UiSceneBuilders::TipQueueViewTemplate(), true}})});
        binding.Bind(&Audio);

        Players = &Player::Replication::Testing::CreatePlayerRoot(*Engine);
        Players->Initialize(playerId, &Bridge, spawn, Engine::IdentityRotation());
        // Forwards the UI's blocking state to the player, so opening a blocking view stops the
        // player's input as it changes. The subscription is kept in the device because dropping it
        // would end the forwarding.
        Subscriptions.push_back(
            Ui->GameplayInputBlockingChanged().Subscribe([this](bool blocked) { Players->SetUiInputBlocked(blocked); }));
        auto& hand = Engine->CreateObject("Interaction");
        Slot = &hand.AddComponent<Interaction::PlayerCarrySlot>();
        Slot->BindViewHoldSocket(Avatar().ViewTransform());
        Hands = std::make_unique<HandsOnDemand>(*Engine);

        const auto counter = CheckoutStationTemplate::Create();
        for (std::size_t i = 0; i < 2; ++i) {
            // Both counters come from one template, 4 units apart on x.
            auto& station = Engine->Instantiate(*counter, Engine::Vec3(i == 0 ? 0.0f : 4.0f, 0.0f, 0.0f),
                                                Engine::IdentityRotation());
            Counters.push_back(&station);
            auto& controller = *station.GetComponent<CheckoutStationTestController>();
            // Only the second counter is given an id here; the first keeps the one from its
            // template. This happens before BindRuntime ties the counter to the replicas.
            if (i == 1) {
                controller.ConfigureStationId(SecondStation);
            }
            controller.BindAudio(&Audio);
            controller.BindPlayer(Players);
            controller.BindUiRoot(Ui);
            controller.BindCursor(&Cursor);
            controller.BindRuntime(Client, Customers, Stations);
            // Hands is passed as a bare pointer, so it has to be created before this loop and stay
            // in the device. The presentation also gets the controller of its own counter.
            station.GetComponent<CheckoutWorldPresentation>()->Bind(Customers, Stations, Hands.get(), products,
                                                                   &controller, Players);
        }
    }

    void StepEngine(double seconds) {
        // Does nothing until BuildScene has made the engine, so Frame may run on a device that has
        // no scene yet. The player root is ticked by hand after the engine step.
        if (Engine) {
            Engine->Step(seconds);
            Players->Tick(static_cast<float>(seconds));
        }
    }
};

// The room, its host authorities and both devices.
class CounterRoom {
public:
    static constexpr double FrameSeconds = 1.0 / 60.0;

    // The room keeps callbacks and references into this object, so a CounterRoom has to stay at
    // one address.
    CounterRoom() {
        Stations.Stations = {Shared::CheckoutStationStateDto{FirstStation, false, 0, "", ""},
                             Shared::CheckoutStationStateDto{SecondStation, false, 0, "", ""}};
        Authority.Stations().RestoreSave(Stations);
        // Set before any member is added, so that host and guest both get the extra replicas.
        // Device(member) creates the entry on first use, long before its scene exists.
        Room.ExtraReplicas = [this](const std::string& member, Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
            auto& device = Device(member);
            device.Customers->Register(&registry);
            device.Stations->Register(&registry);
            device.Money->Register(&registry);
            registry.RegisterEventApplier(std::make_shared<NoOpApplier>(Server::Testing::FakeCustomerWorld::TakeEventTypeId));
        };
        // Both members get a lease of 120 s, well above the 30 s that Start may spend waiting for
        // the join.
        const auto longLease = [](Runtime::RuntimeLaunchOptions& options) { options.PeerLeaseSeconds = 120.0; };
        auto& host = Room.AddHost(Networking::Loopback::DevelopmentNetworkConditions::Direct(), {}, longLease);
        // Authorities go on the host's server only; the guest learns of customers, stations and
        // money through its replicas.
        Authority.Register(host.Composition->Server().get());
        Money.Register(*host.Composition->Server());
        Room.AddGuest("guest1", Networking::Loopback::DevelopmentNetworkConditions::Direct(), longLease);
    }

    // An unknown name creates an empty device, so a misspelt one gives a device without a scene,
    // not an error. References stay valid when more devices are added, as map entries do not move.
    CounterDevice& Device(const std::string& name) {
        auto& device = _devices[name];
        device.Name = name;
        return device;
    }
    CounterDevice& Host() { return Device(RouterRoom::HostId); }
    CounterDevice& Guest() { return Device("guest1"); }

    // Joins the guest, starts gameplay (unless told not to) and builds both devices' scenes.
    void Start(bool gameplay = true) {
        Room.Start();
        Room.Join("guest1");
        // If the members are not ready within 30 s, Start ends here and no scene is built, leaving
        // both Engine pointers null.
        ASSERT_TRUE(Room.StepUntil([&] { return Room.AllReady(); }, 30.0));
        if (gameplay) {
            StartGameplay();
        }
        // Scenes come after the join because BuildScene needs the player id that the member's
        // router reports.
        for (const char* name : {RouterRoom::HostId, "guest1"}) {
            auto& member = Room.Member(name);
            auto& device = Device(name);
            // Has to be set before BuildScene, which binds it into both counters.
            device.Client = std::make_shared<StoreDay::Client::StoreDayClientRuntime>(
                member.Composition->Client(), std::make_shared<StoreDay::Client::StoreDayReplica>());
            device.Client->SetLocalPlayerId(member.Router().LocalPlayerId());
            // Each player starts at z -1.6 in line with one counter: the host at x 0 by the first,
            // the guest at x 4 by the second.
            device.BuildScene(member.Router().LocalPlayerId(),
                              std::string(name) == RouterRoom::HostId ? Engine::Vec3(0.0f, 0.0f, -1.6f)
                                                                      : Engine::Vec3(4.0f, 0.0f, -1.6f),
                              Products);
        }
    }
    void StartGameplay() {
        // Can also be called by a test after Start(false). The day opens only once all members are
        // ready again; if that takes over 10 s it stays closed.
        Room.StartGameplay();
        ASSERT_TRUE(Room.StepUntil([&] { return Room.AllReady(); }, 10.0));
        Day->Open(0x5eed);
    }

    // One frame of the room, the customer day (host) and both engines.
    void Frame() {
        // The room is stepped first and the engines last, so the counters run on replica state
        // that already includes what arrived in this frame.
        Room.Bench().Step();
        // Rounds to whole milliseconds: 16.67 + 0.5 is cut to 17. Sixty frames thus advance the
        // customer day by 1020 ms, slightly more than the engines' one second.
        Day->Step(static_cast<std::int32_t>(FrameSeconds * 1000.0 + 0.5));
        for (auto& [name, device] : _devices) {
            device.StepEngine(FrameSeconds);
        }
    }
    bool RunUntil(const std::function<bool()>& condition, double seconds) {
        // The condition is tested before each frame and once more after the last. With 0 seconds
        // it is tested once and no frame runs.
        for (double t = 0.0; t < seconds; t += FrameSeconds) {
            if (condition()) {
                return true;
            }
            Frame();
        }
        return condition();
    }
    void RunFor(double seconds) {
        // Sixty additions of 1/60 can end just short of 1.0; the small allowance keeps that
        // rounding from adding a 61st frame to RunFor(1.0).
        for (double t = 0.0; t < seconds - 1e-9; t += FrameSeconds) {
            Frame();
        }
    }

    // Declared before the room: the authorities and the replicas' handlers outlive the runtimes.
    std::shared_ptr<Server::Testing::FakeCustomerEntityDay> Day = std::make_shared<Server::Testing::FakeCustomerEntityDay>();
    // Members are built in the order written: World takes a reference to Money, and Authority
    // takes Day and World, so none of these can move below its user.
    Economy::Server::EconomyAuthorityRuntime Money;
    std::shared_ptr<CounterRoomWorld> World = std::make_shared<CounterRoomWorld>(Money);
    Server::CustomerEntityAuthorityRuntime Authority{Day, Server::Testing::CustomerEntityFixture::DefaultBalance(), World};
    Server::CheckoutStationsSaveDto Stations;
    // One catalog serves both devices, so their counters show the same products.
    std::shared_ptr<Inventory::Shared::ProductCatalog> Products = BoxProductCatalog();

private:
    // Stands above Room so that it is destroyed after it, because the room's registries were given
    // the replicas held in these devices.
    std::map<std::string, CounterDevice> _devices;

public:
    RouterRoom Room;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client::Testing
