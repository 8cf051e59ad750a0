// One character-controller move per frame, as the first-person motor makes it:
// walking across a store floor between shelves, pressed to the floor, sliding
// along a wall every few steps. allocations_per_move counts our heap and Bullet's.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/core/engine_instance.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/physics/bullet_allocation_counter_for_tests.hpp"
#include "engine/physics/character_controller.hpp"
#include "engine/physics/collider.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/diagnostics/heap_allocation_counter_for_tests.hpp"

using Quorvane::Pellowick::Foundation::Diagnostics::Testing::HeapAllocations;

namespace {


using namespace Quorvane::Pellowick;
using Engine::Vec3;

void CharacterControllerMove(benchmark::State& state) {
    Engine::Physics::Testing::CountBulletAllocations();
    {
        Engine::EngineInstance engine(Engine::Testing::TestOptions());
        engine.Scenes().Register("Main", [](Engine::Scene) {});
        engine.Start("Main");
        auto box = [&](Vec3 position, Vec3 size) {
            Engine::SceneObject& object = engine.CreateObject("box");
            object.GetTransform().SetPosition(position);
            object.AddComponent<Engine::Physics::BoxCollider>(size);
        };
        box({0, -0.5f, 0}, {40, 1, 40});
        box({0, 1.5f, 6.5f}, {40, 3, 1});  // the back wall
        for (int row = 0; row < 4; ++row) {
            for (int shelf = 0; shelf < 10; ++shelf) {  // 40 shelves with a product box on each
                const Vec3 at(-9.0f + 2.0f * static_cast<float>(shelf), 0.0f, -6.0f + 3.0f * static_cast<float>(row));
                box(at + Vec3(0, 0.9f, 0), {1.2f, 1.8f, 0.5f});
                box(at + Vec3(0, 1.95f, 0), {0.4f, 0.3f, 0.4f});
            }
        }
        Engine::SceneObject& player = engine.CreateObject("player");
        player.GetTransform().SetPosition({0, 0.02f, 5.0f});
        auto& controller = player.AddComponent<Engine::Physics::CharacterController>(0.3f, 1.8f, Vec3(0, 0.9f, 0));

        // Along the back wall, pushing into it, turning back at the ends.
        float direction = 1.0f;
        const auto move = [&] {
            if (std::abs(player.GetTransform().Position().x) > 15.0f) {
                direction = -direction;
            }
            controller.Move(Vec3(4.0f * direction, -2.0f, 1.0f) / 60.0f);
        };
        for (int i = 0; i < 60; ++i) {
            move();
        }
        const std::int64_t before = HeapAllocations.load();
        for (auto _ : state) {
            move();
        }
        state.counters["allocations_per_move"] =
            static_cast<double>(HeapAllocations.load() - before) / static_cast<double>(state.iterations());
        state.counters["grounded"] = controller.IsGrounded() ? 1.0 : 0.0;
    }
    btAlignedAllocSetCustom(nullptr, nullptr);
}
BENCHMARK(CharacterControllerMove);

}  // namespace
