/*
 * Feeds the customer presentation from test code: states are written out as JSON or wire messages
 * and applied to the replicas that the roots are bound to, so a test changes the scene through a
 * replica and not by touching views. Time passes when Frame raises the player's tick and then
 * steps the engine. A test adjusts the settings first, then calls Bind, then feeds states and runs
 * frames. The roots and agents refer to objects held by the rig, so its member order and the
 * unbinding in its destructor matter.
 */
#pragma once

// A headless scene for the customer presentation: an engine with a camera, a stand-in player root, straight-line
// navigation agents on a flat floor, a customer replica fed with commits and snapshots, an optional street scene,
// and the root bound over them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
#include "features/customers/motion/shared/customer_motion_wire.hpp"
#include "features/customers/scene/customer_bubble_view.hpp"
#include "features/customers/scene/customer_character_art.hpp"
#include "features/customers/scene/customer_presentation_scene_root.hpp"
#include "features/customers/shared/customer_json.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client::Testing {

using Engine::Vec3;

// Answers the scene's questions about the player from plain fields, so a test sets a field and the
// next query sees it.
class FakeScenePlayer final : public ICustomerScenePlayer {
public:
    Foundation::Event<float>& PresentationTicked() override { return Ticked; }
    Foundation::Event<>& LocalPlayerInitialized() override { return Initialized; }
    Engine::Camera* LocalPlayerCamera() const override { return Camera; }
    // An empty OutOfView leaves everything in view. When it is set, it is asked about the centre
    // of the bounds alone, so a figure whose centre is outside counts as outside even if its edge
    // would show.
    bool IntersectsDisplayView(const Engine::Bounds& bounds) const override {
        return !OutOfView || !OutOfView(bounds.Center);
    }
    // The arguments are ignored: Near answers for the whole scene at once, so setting it to false
    // culls every figure.
    bool WithinDisplayDistance(const Engine::Bounds&, float, float, bool) const override { return Near; }

    Foundation::Event<float> Ticked;
    Foundation::Event<> Initialized;
    Engine::Camera* Camera = nullptr;
    bool Near = true;
    std::function<bool(Vec3)> OutOfView;
};

// Walks straight to its order's target at its speed on the floor y = 0 and arrives within 0.16 m; it stands when
// it may not walk, is held, or its target is in a hole (no path). Tests move an agent as the walking's recovery
// would (Place). The real rules are the walking area's.
class StraightNavigation;

class StraightAgent final : public ICustomerAgent {
public:
    static constexpr float ArrivalTolerance = 0.16f;

    // The position is set before Apply runs, because Apply measures from it to decide whether the
    // agent has already arrived.
    StraightAgent(StraightNavigation& navigation, Vec3 position, const CustomerWalkOrder& order)
        : _navigation(navigation), _position(position) {
        Apply(order);
    }
    ~StraightAgent() override;

    // Arrival is decided here as well as in Step, because Step returns early for an agent that is
    // held, may not walk or has a hole as its target, and then leaves _arrived as it was. An agent
    // with neither MayWalk nor KeepQueueSlot counts as arrived wherever it stands.
    void Apply(const CustomerWalkOrder& order) override {
        _order = order;
        _order.Target.y = 0.0f;
        _arrived = (!order.MayWalk && !order.KeepQueueSlot) || Flat(_order.Target - _position) <= ArrivalTolerance;
    }
    CustomerAgentPose Pose() const override {
        return {.Position = _position, .YawDegrees = _yaw, .Moving = _moving, .Arrived = _arrived};
    }
    // The caller's target must match the current order's within 2 mm, so an agent that arrived
    // under one order does not answer for another target. The 2 mm leave room for targets cut to
    // whole millimetres: losing under 1 mm on each of two axes shifts a point by less than 1.5 mm.
    bool HasReachedTarget(Vec3 target) const override {
        return !_order.Held && Flat(Vec3(target.x, 0.0f, target.z) - _order.Target) <= 0.002f &&
               Flat(_order.Target - _position) <= ArrivalTolerance;
    }

    void Step(float dt);
    // Leaves the order and _arrived alone; the next Step that gets past its early return measures
    // from the new place.
    void Place(Vec3 position) { _position = Vec3(position.x, 0.0f, position.z); }
    const CustomerWalkOrder& Order() const noexcept { return _order; }

private:
    static float Flat(Vec3 offset) { return std::sqrt(offset.x * offset.x + offset.z * offset.z); }

    // Used by Step and by the destructor, so the navigation must outlive its agents.
    StraightNavigation& _navigation;
    Vec3 _position;
    CustomerWalkOrder _order;
    float _yaw = 0.0f;
    bool _moving = false;
    bool _arrived = false;
};

class StraightNavigation final : public ICustomerNavigation {
public:
    // The caller owns the agent, and the map keeps a bare pointer for Tick until the agent's
    // destructor takes it out. A second agent under the same id takes over the entry, and the
    // first is then no longer stepped.
    std::unique_ptr<ICustomerAgent> CreateAgent(std::string_view id, Vec3 position,
                                                const CustomerWalkOrder& order) override {
        auto agent = std::make_unique<StraightAgent>(*this, Vec3(position.x, 0.0f, position.z), order);
        Agents[std::string(id)] = agent.get();
        return agent;
    }
    // Looks no further than the point itself: a hole gives no result, and any other point is
    // dropped to the floor.
    std::optional<Vec3> FindNearestPublicPoint(Vec3 point, float) const override {
        if (IsHole(point)) {
            return std::nullopt;
        }
        return Vec3(point.x, 0.0f, point.z);
    }
    void Tick(float dt) override {
        for (auto& [id, agent] : Agents) {
            agent->Step(dt);
        }
    }
    bool IsHole(Vec3 point) const { return Hole && Hole(point); }
    // Matches by pointer and not by id, so destroying an agent whose id has since gone to another
    // leaves the newer entry in place.
    void Forget(const StraightAgent* agent) {
        std::erase_if(Agents, [agent](const auto& entry) { return entry.second == agent; });
    }

    std::map<std::string, StraightAgent*> Agents;
    std::function<bool(Vec3)> Hole;
};

inline StraightAgent::~StraightAgent() { _navigation.Forget(this); }
inline void StraightAgent::Step(float dt) {
    _moving = false;
    if (_order.Held || (!_order.MayWalk && !_order.KeepQueueSlot) || _navigation.IsHole(_order.Target)) {
        return;
    }
    const Vec3 toward = _order.Target - _position;
    const float distance = Flat(toward);
    _arrived = distance <= ArrivalTolerance;
    if (_arrived) {
        return;
    }
    // At 1.2 m/s and 1/30 s a step is 0.04 m: from 0.19 m away the agent ends 0.15 m away and
    // reports both Moving and Arrived for that frame. The cap at distance prevents overshooting,
    // and the minimum speed keeps an order with zero speed creeping on. The division below is by
    // more than 0.16.
    const float step = std::min(distance, std::max(_order.Speed, 0.01f) * dt);
    _position += toward / distance * step;
    // Zero degrees faces +z and 90 degrees faces +x, hence x before z.
    _yaw = glm::degrees(std::atan2(toward.x, toward.z));
    _moving = true;
    _arrived = Flat(_order.Target - _position) <= ArrivalTolerance;
}

// A customer state the replica accepts: id "customer-<seed>-<plan>", walking 1.2 m/s toward `target` (metres).
inline Shared::CustomerEntityStateDto Customer(std::int32_t plan, std::uint64_t seed,
                                               Shared::CustomerActivityPhase phase, Vec3 target) {
    Shared::CustomerEntityStateDto state;
    state.EntityId = Shared::CustomerMotionWire::ExpandId(seed, static_cast<std::uint32_t>(plan));
    state.PlanIndex = plan;
    state.VisualSeed = seed;
    state.Phase = phase;
    // The cast cuts towards zero, so -2.0 m becomes -2000 and any fraction of a millimetre is
    // lost.
    state.TargetXMillimeters = static_cast<std::int32_t>(target.x * 1000.0f);
    state.TargetYMillimeters = static_cast<std::int32_t>(target.y * 1000.0f);
    state.TargetZMillimeters = static_cast<std::int32_t>(target.z * 1000.0f);
    state.WalkSpeedMillimetersPerSecond = 1200;
    state.ProductId = "product.milk";
    return state;
}

class CustomerSceneRig {
public:
    explicit CustomerSceneRig(bool host = true, bool withStreet = false) : Host(host) {
        Engine.Scenes().Register("Main", [](Engine::Scene) {});
        Engine.Start("Main");
        auto& cameraObject = Engine.CreateObject("Camera");
        cameraObject.GetTransform().SetPosition({0.0f, 1.6f, -6.0f});
        Camera = &cameraObject.AddComponent<Engine::Camera>();
        Player.Camera = Camera;
        Spawn = &Engine.CreateObject("Spawn");
        Spawn->GetTransform().SetPosition({0.0f, 0.0f, -10.0f});
        Entry = &Engine.CreateObject("Entry");
        Entry->GetTransform().SetPosition({0.0f, 0.0f, -2.0f});
        // The street must exist before the settings are filled, because they take its bare
        // pointer; without a street that pointer stays null.
        if (withStreet) {
            MakeStreet();
        }
        RootObject = &Engine.CreateObject("Customers");
        Root = &RootObject->AddComponent<CustomerPresentationSceneRoot>();
        // These are held here until Bind passes them to Configure, so a test can still change them
        // after construction.
        Settings.VisualCatalog = CustomerCharacterArt::Catalog();
        Settings.SpawnPoint = Spawn;
        Settings.EntryPoint = Entry;
        Settings.BubbleTemplate = CustomerBubbleView::Template();
        Settings.StreetPopulation = Street.get();
    }
    // Members die in reverse order, so the replicas, the navigation and the player go before the
    // engine that holds the root. Unbinding here lets the root let go while they are all alive,
    // and the root goes before the street it was given.
    ~CustomerSceneRig() {
        if (Root != nullptr && Root->IsAlive()) {
            Root->Unbind();
        }
        if (Street) {
            Street->Unbind();
        }
    }

    void MakeStreet() {
        StreetSpawn = &Engine.CreateObject("Street Spawn");
        StreetSpawn->GetTransform().SetPosition({-20.0f, 0.0f, -12.0f});
        StreetDespawn = &Engine.CreateObject("Street Despawn");
        StreetDespawn->GetTransform().SetPosition({20.0f, 0.0f, -12.0f});
        StreetObject = &Engine.CreateObject("Street");
        StreetPopulationSceneSettings street;
        street.SpawnPoint = StreetSpawn;
        street.DespawnPoint = StreetDespawn;
        street.Route = {StreetSpawn, StreetDespawn};
        Street = std::make_unique<StreetPopulationSceneRoot>(*StreetObject, street);
        Street->Bind(std::make_shared<CustomerStreetCharacters>(CustomerCharacterArt::Catalog(),
                                                                CustomerCharacterArt::Placeholder()),
                     &Player.Ticked, StreetReplica);
    }

    // A pedestrian walking along the street at `position`, then gone from the street replica (admitted).
    void AddPedestrian(const std::string& id, std::uint64_t seed, Vec3 position) {
        Shared::StreetPedestrianState state;
        state.Id = id;
        state.Revision = 1;
        state.VisualSeed = seed;
        state.Position = {position.x, position.y, position.z};
        // The path starts where the pedestrian stands, so the next corner is index 1, ten metres
        // further along x.
        state.Path = {{position.x, position.y, position.z}, {position.x + 10.0f, position.y, position.z}};
        state.NextCorner = 1;
        state.Speed = 1.2f;
        // Kept because the removal commit carries the whole state; removing an id that was not
        // added throws from at().
        Pedestrians[id] = state;
        StreetReplica->Apply(Shared::StreetPopulationWire::Write(Shared::StreetPopulationCommit{false, state}));
    }
    void RemovePedestrian(const std::string& id) {
        StreetReplica->Apply(
            Shared::StreetPopulationWire::Write(Shared::StreetPopulationCommit{true, Pedestrians.at(id)}));
    }

    // Configure and Navigation come before Root->Bind. A guest rig leaves the root's Navigation
    // untouched.
    void Bind() {
        Root->Configure(Settings);
        if (Host) {
            Root->Navigation = HostNavigation != nullptr ? HostNavigation : &Navigation;
        }
        Root->Bind(Replica, &Player, Host);
    }

    // One rendered frame: the player root ticks (the root walks the agents), the engine steps.
    void Frame(float dt = 1.0f / 30.0f) {
        Player.Ticked.Raise(dt);
        Engine.Step(dt);
    }
    void Run(float seconds, float dt = 1.0f / 30.0f) {
        // The small margin absorbs rounding in the summed time: 0.1 s at 1/30 s gives 3 frames and
        // not a fourth. A part of a frame counts as a whole one.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            Frame(dt);
        }
    }

    void Commit(Shared::CustomerEntityChangeKind kind, const std::optional<Shared::CustomerEntityStateDto>& state) {
        Shared::CustomerEntityCommitDto commit;
        // Numbered from the replica's own revision, so commits stay consecutive, also after a
        // snapshot with a revision of the test's choosing.
        commit.StateRevision = Replica->StateRevision() + 1;
        commit.Kind = kind;
        commit.Customer = state;
        Replica->Apply(Shared::CustomerJson::Write(commit));
    }
    void Enter(const Shared::CustomerEntityStateDto& state) {
        Commit(Shared::CustomerEntityChangeKind::Entered, state);
    }
    void Update(const Shared::CustomerEntityStateDto& state) {
        Commit(Shared::CustomerEntityChangeKind::Updated, state);
    }
    // Leaves with its quality settled, as the authority departs a customer: the final state, then its departure.
    void Depart(Shared::CustomerEntityStateDto state) {
        // The state is a copy, so the caller's keeps its phase and can still be compared.
        state.Phase = Shared::CustomerActivityPhase::Leaving;
        state.QualityFinalized = true;
        state.SatisfactionRating = Shared::CustomerSatisfactionRating::Satisfied;
        Update(state);
        Commit(Shared::CustomerEntityChangeKind::Departed, state);
    }
    void Snapshot(std::vector<Shared::CustomerEntityStateDto> customers, std::uint32_t revision,
                  std::optional<std::vector<std::string>> motion = std::nullopt) {
        Shared::CustomerEntitySnapshotDto snapshot;
        snapshot.StateRevision = revision;
        snapshot.ActiveCustomers = std::move(customers);
        snapshot.MotionPages = std::move(motion);
        Replica->Stage(Shared::CustomerJson::Write(snapshot))->Commit();
    }

    // An unknown id fails the test but does not stop it, and the origin is returned.
    Vec3 PositionOf(const std::string& id) const {
        Vec3 position{0.0f};
        EXPECT_TRUE(Root->TryGetPosition(id, position)) << id;
        return position;
    }

    bool Host;
    // Declared before Engine, whose initializer already uses it.
    std::shared_ptr<Engine::CapturingLogSink> Log = std::make_shared<Engine::CapturingLogSink>();
    Engine::EngineInstance Engine{Engine::Testing::TestOptions(Log)};
    Engine::Camera* Camera = nullptr;
    FakeScenePlayer Player;
    StraightNavigation Navigation;
    // Another host navigation in place of the straight one (set before Bind).
    ICustomerNavigation* HostNavigation = nullptr;
    std::shared_ptr<CustomerEntityReplica> Replica = std::make_shared<CustomerEntityReplica>();
    Engine::SceneObject* Spawn = nullptr;
    Engine::SceneObject* Entry = nullptr;
    Engine::SceneObject* StreetSpawn = nullptr;
    Engine::SceneObject* StreetDespawn = nullptr;
    Engine::SceneObject* StreetObject = nullptr;
    std::unique_ptr<StreetPopulationSceneRoot> Street;
    std::shared_ptr<StreetPopulationReplica> StreetReplica = std::make_shared<StreetPopulationReplica>();
    std::map<std::string, Shared::StreetPedestrianState> Pedestrians;
    Engine::SceneObject* RootObject = nullptr;
    CustomerPresentationSceneRoot* Root = nullptr;
    CustomerPresentationSceneRoot::Settings Settings;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client::Testing
