// The delivery stack's per-frame cost: a busy stack drawn far away (runs of 32, no per-carton work) and seen from
// close by (per-carton cone tests, regular runs), and the label pages rebuilt while cartons fall.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/engine_instance.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "features/inventory/ui/delivery/delivery_stack_views.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace {

using namespace Quorvane::Pellowick;  // NOLINT(google-build-using-namespace)
using Session::Inventory::DeliveryStackViews;

// Counting is all that happens per draw request, so the timings hold the cost of preparing draws
// and none of rendering them.
class CountingSink final : public Session::Inventory::IMeshDrawSink {
public:
    void DrawMesh(const Session::Inventory::MeshDrawRequest&) override { ++Draws; }
    std::int64_t Draws = 0;
};

// Answers that no carton is shown in full, so the whole stack stays with the views under test, and
// ignores the fall animation.
class NoDetail final : public Session::Inventory::IDeliveryDetailedCartons {
public:
    bool IsShownInFull(std::string_view) const override { return false; }
    void AnimateStackFall(std::string_view, float) override {}
};

// Member order matters: members are destroyed in reverse, so the views go before the sink and the
// engine whose time and objects they were built with.
struct Stack {
    Stack() {
        engine.Scenes().Register("Main", [](Engine::Scene) {});
        engine.Start("Main");
        auto& closed = engine.CreateObject("Closed");
        auto material = std::make_shared<Engine::Material>(std::make_shared<Engine::Shader>("Lit"), "cardboard");
        closed.AddComponent<Engine::MeshRenderer>().SetSharedMaterial(material);
        Session::Inventory::DeliveryCartonTemplate description;
        description.ClosedVisual = &closed;
        description.LabelMaterial = material;
        // The list holds one product per line, and the two names match the ProductId values given
        // to the boxes below.
        description.LabelList = "product.cola\nproduct.milk";
        description.CartonSize = Engine::Vec3(0.6f, 0.38f, 0.4f);
        // The centre sits at half the carton height (0.38 / 2 = 0.19), so a carton's position is
        // the middle of its base and layers stack at multiples of 0.38.
        description.CartonCenter = Engine::Vec3(0.0f, 0.19f, 0.0f);
        views = std::make_unique<DeliveryStackViews>(description, engine.Time(), sink);
        // 32 columns of 12 cartons.
        for (int column = 1; column <= 32; ++column) {
            for (int layer = 0; layer < 12; ++layer) {
                Features::Inventory::Shared::ProductBoxStateDto box;
                // BM_PresentWhileFalling rebuilds these ids by hand to lower cartons, so both
                // places must keep the same "box.column.layer" form.
                box.SetBoxEntityId("box." + std::to_string(column) + "." + std::to_string(layer));
                box.ProductId = layer % 2 == 0 ? "product.cola" : "product.milk";
                box.DeliveryColumn = column;
                // Columns stand in a grid four wide and eight deep. The integer division picks the
                // row: column 6 gives x = 1.5 * (5 % 4) = 1.5 and z = 0.75 * (5 / 4) = 0.75.
                box.SetPosition(Features::Inventory::Shared::PhysicsPositionDto{
                    1.5f * static_cast<float>((column - 1) % 4), 0.38f * static_cast<float>(layer),
                    0.75f * static_cast<float>((column - 1) / 4)});
                views->Track(box, false);
            }
        }
    }

    Engine::EngineInstance engine{Engine::Testing::TestOptions()};
    std::shared_ptr<CountingSink> sink = std::make_shared<CountingSink>();
    NoDetail detailed;
    std::unique_ptr<DeliveryStackViews> views;
};

// Shared by the far and near cases, which differ in the eye alone. The callbacks do nothing, so
// promoting or demoting a carton adds no work of its own to the timing.
void Present(benchmark::State& state, Stack& stack, const Engine::Transform* eye) {
    const DeliveryStackViews::Promote promote = [](const auto&) {};
    const DeliveryStackViews::Demote demote = [](const std::string&) {};
    for (auto _ : state) {
        stack.views->Present(eye, stack.detailed, promote, demote);
    }
    state.counters["draws"] = stack.views->DrawCount();
}

void BM_PresentFarStack(benchmark::State& state) {
    Stack stack;
    // The far case is expressed by passing no eye at all.
    Present(state, stack, nullptr);
}
BENCHMARK(BM_PresentFarStack);

void BM_PresentNearStack(benchmark::State& state) {
    Stack stack;
    auto& eye = stack.engine.CreateObject("Eye").GetTransform();
    // Column positions span x from 0 to 4.5 and z from 0 to 5.25, so the eye stands 2 units in
    // front of the first row, near its middle.
    eye.SetPosition(Engine::Vec3(2.0f, 1.6f, -2.0f));
    Present(state, stack, &eye);
}
BENCHMARK(BM_PresentNearStack);

// Every carton of the stack lowered each frame: all six label pages rebuild.
void BM_PresentWhileFalling(benchmark::State& state) {
    Stack stack;
    const DeliveryStackViews::Promote promote = [](const auto&) {};
    const DeliveryStackViews::Demote demote = [](const std::string&) {};
    for (auto _ : state) {
        // Lowering cartons and building their id strings is preparation, so the timer is paused
        // and the Present call alone is measured.
        state.PauseTiming();
        for (int column = 1; column <= 32; ++column) {
            // Layers run from 0 to 11, so ".11" names the top carton of a column and one carton in
            // each of the 32 columns is lowered.
            stack.views->Lower("box." + std::to_string(column) + ".11", stack.engine.Time().RealtimeSinceStartup());
        }
        state.ResumeTiming();
        stack.views->Present(nullptr, stack.detailed, promote, demote);
    }
}
BENCHMARK(BM_PresentWhileFalling);

}  // namespace
