// Per-tick cost of an observer body following a fast target into a wall: the
// box sweep, the rotation steps and the contact pushes. A tick must not
// allocate: allocations_per_tick (our heap and Bullet's) stays 0.

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "core/foundation/diagnostics/heap_allocation_counter_for_tests.hpp"

#include "engine/core/engine_instance.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/physics/bullet_allocation_counter_for_tests.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "presentation/multiplayer_scene/network_entity.hpp"
#include "presentation/multiplayer_scene/network_physics_body.hpp"

using Quorvane::Pellowick::Foundation::Diagnostics::Testing::HeapAllocations;

namespace {

using namespace Quorvane::Pellowick;
using Engine::Vec3;
using Multiplayer::Physics::NetworkPhysicsBody;

void ObserverTick(benchmark::State& state) {
    // Bullet's allocator hooks are set before the engine exists, and the inner block destroys the
    // engine before they are reset below. Memory must be freed by the allocator that handed it
    // out, so neither step may move inside the other's lifetime.
    Engine::Physics::Testing::CountBulletAllocations();
    {
        Engine::EngineInstance engine(Engine::Testing::TestOptions());
        engine.Scenes().Register("Main", [](Engine::Scene) {});
        engine.Start("Main");
        auto wall = [&](Vec3 position, Vec3 size) {
            Engine::SceneObject& object = engine.CreateObject("wall");
            object.GetTransform().SetPosition(position);
            object.AddComponent<Engine::Physics::BoxCollider>(size);
        };
        // The floor is 1 high and centred at -0.5, so its top is at y = 0. The unit box starts at
        // 0.52, which leaves a gap of 0.02 beneath it.
        wall({0, -0.5f, 0}, {40, 1, 40});
        // The near face of this wall is at x = 2.5 - 1 = 1.5, so the unit box meets it when its
        // centre reaches x = 1.
        wall({2.5f, 2, 0}, {2, 4, 4});
        for (int i = 0; i < 20; ++i) {
            // Twenty cubes 0.8 wide but 0.2 apart overlap in a row from x = -2 to 1.8, so the body
            // can touch several of them at once.
            wall({-2.0f + 0.2f * static_cast<float>(i), 0.4f, 1.2f}, Vec3(0.8f));
        }
        Engine::SceneObject& object = engine.CreateObject("box.1");
        object.GetTransform().SetPosition({0, 0.52f, 0});
        object.AddComponent<Engine::Physics::RigidBody>();
        object.AddComponent<Engine::Physics::BoxCollider>(Vec3(1.0f));
        object.AddComponent<Multiplayer::Scene::NetworkEntity>("box.1");
        auto& body = object.AddComponent<NetworkPhysicsBody>();
        Multiplayer::Physics::NetworkPhysicsStateDto reliable;
        reliable.EntityId = "box.1";
        // The owner differs from the local peer "me" passed to ApplyReliableState below, which
        // makes this body an observer. The frames must carry the same entity id and authority
        // epoch as this state.
        reliable.SimulationOwnerPeerId = "other";
        reliable.AuthorityEpoch = 1;
        reliable.Position = Multiplayer::Physics::NetworkPhysicsPositionDto{0, 0.52f, 0};
        body.ApplyReliableState(reliable, "me", true, false);

        // One frame object is built here and reused with a new sequence number, so the benchmark
        // adds no allocation of its own to a tick.
        std::optional<Multiplayer::Physics::NetworkPhysicsFrameDto> frame(std::in_place);
        frame->EntityId = "box.1";
        frame->AuthorityEpoch = 1;
        frame->Position = Multiplayer::Physics::NetworkPhysicsPositionDto{0, 0.52f, 0};
        // A speed of 20 along x is a third of a unit per 1/60 s tick, straight at the wall, while
        // the small z part leans towards the row of cubes.
        frame->LinearVelocity = Multiplayer::Physics::NetworkPhysicsVectorDto{20, 0, 1};
        frame->AngularVelocity = Multiplayer::Physics::NetworkPhysicsVectorDto{0, 2, 3};
        std::uint64_t sequence = 0;
        auto tick = [&] {
            frame->Sequence = ++sequence;
            body.PushObserverFrame(frame);
            body.TickPresentation(1.0f / 60.0f);
        };
        // Thirty ticks run before the baseline is read, so buffers that grow on first use are not
        // charged to the measured ticks.
        for (int i = 0; i < 30; ++i) {
            tick();
        }
        const std::int64_t before = HeapAllocations.load();
        for (auto _ : state) {
            tick();
        }
        state.counters["allocations_per_tick"] =
            static_cast<double>(HeapAllocations.load() - before) / static_cast<double>(state.iterations());
    }
    // Null for both functions puts Bullet's default allocator back for whatever runs later in the
    // process.
    btAlignedAllocSetCustom(nullptr, nullptr);
}
BENCHMARK(ObserverTick);

}  // namespace
