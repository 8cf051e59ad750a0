// Product layout and display batching: what restocking a carton or a lane costs.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "features/inventory/view/batching/product_display_batch.hpp"
#include "features/inventory/view/layout/product_unit_layout.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace {

using namespace Quorvane::Pellowick;  // NOLINT(google-build-using-namespace)
using Features::Inventory::Client::ProductDisplayBatch;
using Features::Inventory::Client::ProductLayoutKey;
using Features::Inventory::Client::ProductUnitLayout;
using Features::Inventory::Client::ProductUnitShape;

// A fresh 24-slot carton layout (what a cache miss costs).
void BM_BuildCartonLayout(benchmark::State& state) {
    ProductUnitShape shape;
    for (int corner = 0; corner < 8; ++corner) {
        // The bits of the index choose the sides: bit 0 picks x, bit 1 picks y, bit 2 picks z.
        // Corner 5 is binary 101 and gives (0.05, 0, 0.05). The eight corners form a cube of side
        // 0.1 that stands on y = 0.
        shape.Corners.emplace_back((corner & 1) != 0 ? 0.05f : -0.05f, (corner & 2) != 0 ? 0.1f : 0.0f,
                                   (corner & 4) != 0 ? 0.05f : -0.05f);
    }
    const ProductLayoutKey key(nullptr, 24, 4, 24, Engine::Vec3(0.0f, 0.78f, 0.0f), Engine::Vec3(1.2f, 0.58f, 0.86f),
                               Engine::IdentityRotation(), 0.0f, false);
    for (auto _ : state) {
        // BuildLayout is called directly with the same key and shape each time, so the full
        // computation is repeated in every iteration.
        benchmark::DoNotOptimize(ProductUnitLayout::BuildLayout(key, shape));
    }
}
BENCHMARK(BM_BuildCartonLayout);

// Merging 24 cube units of one material and restoring them.
void BM_BatchBuildAndRestore(benchmark::State& state) {
    Engine::EngineInstance engine(Engine::Testing::TestOptions());
    // The scene has to be registered under this name before Start asks for it; its setup callback
    // adds nothing.
    engine.Scenes().Register("Main", [](Engine::Scene) {});
    engine.Start("Main");
    auto material = std::make_shared<Engine::Material>(std::make_shared<Engine::Shader>("Lit"), "Unit");
    // All 24 units share this one mesh and the one material, so the batch has a single kind of
    // geometry to merge.
    auto mesh = Engine::Mesh::Box(Engine::Vec3(0.1f));
    Engine::SceneObject& root = engine.CreateObject("Display");
    std::vector<Engine::ObjectRef<Engine::SceneObject>> units;
    for (int i = 0; i < 24; ++i) {
        Engine::SceneObject& unit = root.CreateChild("Unit");
        // The units form a row along x, from 0 for the first to 0.12 * 23 = 2.76 for the last.
        unit.GetTransform().SetLocalPosition(Engine::Vec3(0.12f * static_cast<float>(i), 0.0f, 0.0f));
        auto& renderer = unit.AddComponent<Engine::MeshRenderer>();
        renderer.SetSharedMesh(mesh);
        renderer.SetSharedMaterial(material);
        units.emplace_back(unit);
    }
    ProductDisplayBatch batch;
    for (auto _ : state) {
        batch.Build(&root, units);
        // Restore undoes the merge, so the next iteration's Build starts from separate units
        // again.
        batch.Restore();
        // The zero-length engine step lies inside the timed loop, so the reported time is build,
        // restore and one engine step together.
        engine.Step(0.0);
    }
}
BENCHMARK(BM_BatchBuildAndRestore);

}  // namespace
