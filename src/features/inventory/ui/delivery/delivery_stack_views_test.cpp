/*
 * Runs the stack views against a recording draw sink and a fake set of cartons shown in full, then
 * checks what one frame asked for. The fixture tracks boxes and calls Present, which sends batches
 * and label pages to the sink and promotions, demotions and falls to the fake. Since the fake's
 * set survives between frames, a test can build up a shown state or fill it by hand before the
 * next Present. Falls advance only when a test steps the engine, so drawn heights can be compared
 * with exact fractions of a fall.
 */
#include "features/inventory/ui/delivery/delivery_stack_views.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_instance.hpp"
#include "features/inventory/ui/delivery/delivery_test_scene_for_tests.hpp"

namespace Quorvane::Pellowick::Session::Inventory {
namespace {

using Engine::Vec3;
using Testing::StackedBox;

// Holds the template, sink, fake and views that each test starts with. The views are declared last
// and so are destroyed before the members they were built from.
class DeliveryStackViewsTest : public Engine::Testing::EngineTest {
protected:
    // The closed visual and the rest of the template must be filled in before the views are
    // constructed, because the constructor throws without a closed visual. The carton is 0.38 high
    // with its centre at 0.19, so a box's position is the middle of its base, and boxes 0.38 apart
    // touch and count as regularly stacked.
    void SetUp() override {
        EngineTest::SetUp();
        auto& closed = _engine.CreateObject("ClosedCarton");
        closed.AddComponent<Engine::MeshRenderer>().SetSharedMaterial(
            Testing::ColouredMaterial("cardboard", Engine::Vec4(0.7f, 0.5f, 0.3f, 1.0f)));
        _template.ClosedVisual = &closed;
        _template.LabelMaterial = Testing::ColouredMaterial("labels", Engine::Vec4(1.0f));
        _template.LabelList = "product.cola\nproduct.chips\n";
        _template.CartonSize = Vec3(0.6f, 0.38f, 0.4f);
        _template.CartonCenter = Vec3(0.0f, 0.19f, 0.0f);
        _template.Layer = 5;
        _views = std::make_unique<DeliveryStackViews>(_template, _engine.Time(), _sink);
    }

    // Empties the sink first, so the recorded draws belong to this one frame. The lists of
    // promotions, demotions and falls are not emptied and add up over several calls.
    void Present(const Engine::Transform* eye = nullptr) {
        _sink->Draws.clear();
        _views->Present(eye, _detailed, _detailed.PromoteAction(), _detailed.DemoteAction());
    }
    std::vector<MeshDrawRequest> Cartons() const { return _sink->Cartons(_views->CardboardMaterial().get()); }
    // Reads each run's length from its mesh name, in draw order: "Delivery cartons x32" gives 32.
    // A cardboard mesh whose name does not end in x and a number would make stoi throw.
    std::vector<std::int32_t> RunSizes() const {
        std::vector<std::int32_t> sizes;
        for (const auto& draw : Cartons()) {
            const auto& name = draw.Mesh->Name();
            sizes.push_back(std::stoi(name.substr(name.rfind('x') + 1)));
        }
        return sizes;
    }
    // `count` boxes stacked regularly in `column` at (x, 0.38 i, z), ids prefix + i.
    void Stack(std::int32_t column, int count, float x = 0.0f, float z = 0.0f, const std::string& prefix = "b") {
        // Calling this twice with the same prefix replaces boxes instead of adding them, since the
        // ids repeat.
        for (int i = 0; i < count; ++i) {
            _views->Track(StackedBox(prefix + std::to_string(i), column, Vec3(x, 0.38f * static_cast<float>(i), z)),
                          false);
        }
    }
    // Makes a new object per call, so moving one eye does not affect an earlier one. Yaw 0 looks
    // along +z and yaw 90 along +x.
    Engine::Transform& Eye(Vec3 position, float yaw) {
        auto& eye = _engine.CreateObject("Eye").GetTransform();
        eye.SetPosition(position);
        eye.SetEulerAngles(Vec3(0.0f, yaw, 0.0f));
        return eye;
    }

    DeliveryCartonTemplate _template;
    std::shared_ptr<Testing::RecordingDrawSink> _sink = std::make_shared<Testing::RecordingDrawSink>();
    Testing::FakeDetailedCartons _detailed;
    std::unique_ptr<DeliveryStackViews> _views;
};

// Eight tracked boxes are still promoted without an eye, while nine are not. The second frame
// therefore draws the column of eight and the lone far box as two runs, which with the single
// label page makes three draws.
TEST_F(DeliveryStackViewsTest, EightOrFewerBoxesAreAllShownInFullWhateverTheEye) {
    Stack(1, 8);
    Present();
    EXPECT_EQ(_detailed.Promoted, (std::vector<std::string>{"b0", "b1", "b2", "b3", "b4", "b5", "b6", "b7"}));
    EXPECT_TRUE(Cartons().empty());
    EXPECT_EQ(_views->DrawCount(), 1);  // the label page
    EXPECT_EQ(_views->BatchedBoxCount(), 0);

    // A ninth box: the column that showed detail is examined and its cartons go back into the batch.
    _views->Track(StackedBox("far", 2, Vec3(30.0f, 0.0f, 0.0f)), false);
    Present();
    EXPECT_EQ(_detailed.Demoted.size(), 8u);
    EXPECT_EQ(RunSizes(), (std::vector<std::int32_t>{8, 1}));
    EXPECT_EQ(_views->BatchedBoxCount(), 9);
    EXPECT_EQ(_views->DrawCount(), 3);
}

// A run holds at most 32 cartons, so 70 split into 32 + 32 + 6. Labels come 64 to a page, so 70
// need two pages, and three runs plus two pages give five draws.
TEST_F(DeliveryStackViewsTest, AFarColumnOfSeventyCartonsDrawsRunsOfThirtyTwoThirtyTwoAndSix) {
    Stack(3, 70, 1.0f, 2.0f);
    Present();
    EXPECT_EQ(RunSizes(), (std::vector<std::int32_t>{32, 32, 6}));
    EXPECT_EQ(_views->BatchedBoxCount(), 70);
    EXPECT_EQ(_views->LabelPageCount(), 2u);
    EXPECT_EQ(_views->DrawCount(), 5);
    const auto cartons = Cartons();
    EXPECT_EQ(cartons[0].Mesh, cartons[1].Mesh);  // one mesh per count, cached
    EXPECT_EQ(cartons[0].Mesh->Name(), "Delivery cartons x32");
    // The matrix's fourth column is the translation, which is the position of the run's lowest
    // carton: box 32 at 12.16 m for the second run and box 64 at 24.32 m for the third.
    EXPECT_EQ(cartons[1].Matrix[3], Engine::Vec4(1.0f, 0.38f * 32.0f, 2.0f, 1.0f));
    EXPECT_EQ(cartons[2].Matrix[3], Engine::Vec4(1.0f, 0.38f * 64.0f, 2.0f, 1.0f));
    EXPECT_EQ(cartons[2].Layer, 5);
    EXPECT_FALSE(cartons[2].CastShadows);
    EXPECT_FALSE(cartons[2].ReceiveShadows);
    // Six cubes 0.38 m apart, each 98.5% of the carton, from the carton centre up.
    const auto bounds = cartons[2].Mesh->Bounds();
    // With a half height of 0.19 * 0.985 = 0.18715, the six cubes reach from 0.00285 to 2.27715 in
    // mesh space.
    EXPECT_NEAR(bounds.Min().y, 0.19f - 0.19f * 0.985f, 1e-5f);
    EXPECT_NEAR(bounds.Max().y, 0.19f + 0.38f * 5.0f + 0.19f * 0.985f, 1e-5f);
    EXPECT_NEAR(bounds.Extents.x, 0.3f * 0.985f, 1e-5f);
    EXPECT_NEAR(cartons[2].WorldBounds.Center.y, bounds.Center.y + 0.38f * 64.0f, 1e-4f);
    EXPECT_EQ(cartons[2].WorldBounds.Extents, bounds.Extents);
}

// The column stands at x = 0 and the eye looks along +x, away from it, so no carton qualifies for
// detail and examining the column must demote b0. At 8.01 m the column is not examined and b0
// stays shown. The eye is 1.6 m up, so its straight-line distance to the column's foot is over 8 m
// in both frames: the limit is measured across the floor.
TEST_F(DeliveryStackViewsTest, AColumnEightMetresAwayIsExaminedPerCartonAndBeyondIsDrawnInRuns) {
    Stack(1, 9);
    _detailed.Shown = {"b0"};  // examining the column demotes it
    Present(&Eye(Vec3(8.01f, 1.6f, 0.0f), 90.0f));
    EXPECT_TRUE(_detailed.Demoted.empty());
    EXPECT_EQ(RunSizes(), (std::vector<std::int32_t>{9}));
    Present(&Eye(Vec3(8.0f, 1.6f, 0.0f), 90.0f));
    EXPECT_EQ(_detailed.Demoted, (std::vector<std::string>{"b0"}));
    EXPECT_EQ(RunSizes(), (std::vector<std::int32_t>{9}));
}

// The limits for a carton already shown are wider than for a new one, which stops cartons
// flickering between the two forms at the edge. At 6 m ahead, or 1.2 m off the line, a shown
// carton stays and a new one is not promoted.
TEST_F(DeliveryStackViewsTest, NearCartonsAndCartonsInTheViewConeAreShownInFull) {
    struct Case {
        const char* Name;
        Vec3 Eye;
        float Yaw;
        bool ShownBefore;
        bool Detailed;
    };
    // The carton's centre is at (0, 0.19, 0); yaw 0 looks along +z, 180 along -z.
    const Case cases[] = {
        {"exactly 1.5 m behind", Vec3(0.0f, 0.19f, -1.5f), 180.0f, false, false},
        {"just inside 1.5 m", Vec3(0.0f, 0.19f, -1.49f), 180.0f, false, true},
        {"5 m ahead", Vec3(0.0f, 0.19f, -5.0f), 0.0f, false, true},
        {"6 m ahead, new", Vec3(0.0f, 0.19f, -6.0f), 0.0f, false, false},
        {"6 m ahead, shown", Vec3(0.0f, 0.19f, -6.0f), 0.0f, true, true},
        {"6.5 m ahead, shown", Vec3(0.0f, 0.19f, -6.5f), 0.0f, true, false},
        {"1.1 m off the line", Vec3(1.1f, 0.19f, -3.0f), 0.0f, false, true},
        {"1.2 m off the line, new", Vec3(1.2f, 0.19f, -3.0f), 0.0f, false, false},
        {"1.2 m off the line, shown", Vec3(1.2f, 0.19f, -3.0f), 0.0f, true, true},
    };
    for (const auto& c : cases) {
        // Tracked boxes and the fake's lists are both reset, so no case inherits shown cartons or
        // journal entries from the one before.
        _views->Clear();
        _detailed = {};
        _views->Track(StackedBox("near", 1, Vec3(0.0f)), false);
        // Eight boxes 40 m away bring the total to nine. With eight or fewer, the near carton
        // would be shown in full whatever the eye, and the case would prove nothing.
        Stack(2, 8, 40.0f);
        if (c.ShownBefore) {
            _detailed.Shown.insert("near");
        }
        Present(&Eye(c.Eye, c.Yaw));
        // A carton that was already shown is not promoted again, so staying detailed shows as an
        // empty demotion list. A new one must be the sole promotion.
        const bool detailed =
            c.ShownBefore ? _detailed.Demoted.empty() : _detailed.Promoted == std::vector<std::string>{"near"};
        EXPECT_EQ(detailed, c.Detailed) << c.Name;
        // A detailed carton leaves the batch, so only the far run of 8 remains; otherwise it is
        // drawn as a run of 1 ahead of it.
        EXPECT_EQ(RunSizes(), (c.Detailed ? std::vector<std::int32_t>{8} : std::vector<std::int32_t>{1, 8})) << c.Name;
    }
}

// The fall left at progress p is 0.38 * (1 - p * p), so cartons start slowly and speed up.
TEST_F(DeliveryStackViewsTest, LoweredCartonsFallForPointEighteenSecondsAndBreakTheRunWhileTheyFall) {
    Stack(1, 10);
    Present();
    EXPECT_EQ(RunSizes(), (std::vector<std::int32_t>{10}));

    // The host takes b4 out and lowers the cartons above it.
    EXPECT_TRUE(_views->Remove("b4"));
    const double now = _engine.Time().RealtimeSinceStartup();
    for (int i = 5; i < 10; ++i) {
        // All five share one start time, so they keep their 0.38 m spacing while falling and still
        // form a single run.
        _views->Lower("b" + std::to_string(i), now);
    }
    _views->Lower("unknown", now);
    // The record takes its final height at once; only the drawn height lags behind it.
    EXPECT_NEAR(_views->Find("b5")->Position().Y, 0.38f * 4.0f, 1e-5f);
    Present();
    EXPECT_EQ(RunSizes(), (std::vector<std::int32_t>{4, 5}));  // still drawn where they were
    EXPECT_NEAR(Cartons()[1].Matrix[3].y, 0.38f * 5.0f, 1e-5f);

    _engine.Step(0.09);  // p = 0.5: three quarters of the fall left
    Present();
    EXPECT_EQ(RunSizes(), (std::vector<std::int32_t>{4, 5}));
    // At p = 0.5 the offset is 0.38 * 0.75 = 0.285, so b5 is drawn at 1.52 + 0.285 = 1.805.
    EXPECT_NEAR(Cartons()[1].Matrix[3].y, 0.38f * 4.0f + 0.285f, 1e-4f);

    // 0.19 s have now passed, more than the 0.18 s fall, so the gap is closed and the two runs
    // join into one of 9.
    _engine.Step(0.1);
    Present();
    EXPECT_EQ(RunSizes(), (std::vector<std::int32_t>{9}));
    EXPECT_EQ(_views->ColumnBoxIds(1),
              (std::vector<std::string>{"b0", "b1", "b2", "b3", "b5", "b6", "b7", "b8", "b9"}));
}

TEST_F(DeliveryStackViewsTest, AnArrivingCartonFallsIntoPlaceWithItsFivePrintedLabels) {
    auto box = StackedBox("a", 4, Vec3(2.0f, 0.0f, 1.0f));
    _views->Track(box, true);
    _views->Track(StackedBox("unlabelled", 4, Vec3(2.0f, 0.38f, 1.0f), "product.unknown"), false);
    Present();
    // Two boxes are few enough to be shown in full, so their fall goes to the entities rather than
    // to a batch. A carton at rest is still reported, with offset 0.
    EXPECT_EQ(_detailed.Falls, (std::vector<std::pair<std::string, float>>{{"a", 0.38f}, {"unlabelled", 0.0f}}));

    const auto labels = _sink->Draws.front();
    EXPECT_EQ(labels.Material, _template.LabelMaterial);
    EXPECT_EQ(labels.Mesh->Name(), "Delivery carton labels");
    // The identity matrix means the label vertices are already world positions, so a falling
    // carton's labels have to be rebuilt with its offset.
    EXPECT_EQ(labels.Matrix, Engine::Mat4(1.0f));
    const auto& vertices = labels.Mesh->Vertices();
    ASSERT_EQ(vertices.size(), 20u);  // five quads of the labelled carton only
    // Back face, raised by the fall still to come: base - Z hz, then - right - up.
    const Vec3 base(2.0f, 0.19f + 0.38f, 1.0f);
    // The label is 0.22 wide and lies 0.002 outside the carton, which keeps it clear of the
    // cardboard: 0.4 / 2 + 0.002 = 0.202 at the back and 0.38 / 2 + 0.002 = 0.192 on top. Vertex
    // 18 is the third corner of the fifth quad.
    EXPECT_NEAR(glm::distance(vertices[0], base - Vec3(0.11f, 0.11f, 0.202f)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(vertices[18], base + Vec3(0.11f, 0.192f, 0.11f)), 0.0f, 1e-5f);  // top face
    DeliveryLabelRect rect;
    ASSERT_TRUE(_views->Atlas().TryGet("product.cola", rect));
    EXPECT_EQ(labels.Mesh->Uvs()[0], Engine::Vec2(rect.X, rect.Y));
    EXPECT_EQ(labels.Mesh->Uvs()[2], Engine::Vec2(rect.X + rect.Width, rect.Y + rect.Height));
    const auto& triangles = labels.Mesh->GetTriangles(0);
    ASSERT_EQ(triangles.size(), 30u);
    // The second quad owns vertices 4 to 7 and is split along the diagonal from 4 to 6.
    EXPECT_EQ(std::vector<std::uint32_t>(triangles.begin() + 6, triangles.begin() + 12),
              (std::vector<std::uint32_t>{4, 5, 6, 4, 6, 7}));

    // The fall runs on real time: a paused game clock does not hold it.
    _engine.Time().SetTimeScale(0.0);
    _engine.Step(0.2);
    Present();
    EXPECT_NEAR(_sink->Draws.front().Mesh->Vertices()[0].y, 0.19f - 0.11f, 1e-5f);
}

TEST_F(DeliveryStackViewsTest, RemoveClearAndDispose) {
    EXPECT_FALSE(_views->Remove("missing"));
    _views->Track(StackedBox("x", 1, Vec3(0.0f)), false);
    _views->Track(StackedBox("bad", 33, Vec3(0.0f)), false);  // no such column
    EXPECT_EQ(_views->TrackedCount(), 1u);
    EXPECT_TRUE(_views->Remove("x"));
    EXPECT_EQ(_views->LabelPageCount(), 0u);
    Present();
    EXPECT_EQ(_views->DrawCount(), 0);

    // After a clear every carton is examined again, far or not.
    Stack(1, 9);
    Present();
    // Marks b0 as shown behind the views' back. A column that showed no detail and has no eye near
    // it is not examined, so the next frame leaves b0 alone.
    _detailed.Shown = {"b0"};
    Present();
    EXPECT_TRUE(_detailed.Demoted.empty());
    _views->Clear();
    EXPECT_EQ(_views->TrackedCount(), 0u);
    Stack(1, 9);
    Present();
    EXPECT_EQ(_detailed.Demoted, (std::vector<std::string>{"b0"}));

    _views->Dispose();
    _views->Dispose();
    EXPECT_EQ(_views->CardboardMaterial(), nullptr);
    // Tracking after disposal must leave nothing behind, and the Present helper empties the sink
    // first, so any draw found below would be a new one.
    Stack(1, 3);
    Present();
    EXPECT_EQ(_views->TrackedCount(), 0u);
    EXPECT_TRUE(_sink->Draws.empty());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::Inventory
