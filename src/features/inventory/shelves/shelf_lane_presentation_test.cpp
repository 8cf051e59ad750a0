/*
 * Runs a shelf lane's presentation against counting unit visuals, checking which units exist,
 * where they stand and when landing callbacks fire. Each test renders or flies cola, water or
 * other products onto one lane, steps the engine to advance flights, then compares unit positions
 * with the slot positions the fixture computes. The counters shared through the visuals show units
 * created, batch builds and units still out, so a leaked or doubly made unit appears as a wrong
 * number. Checks placed before any step see a flight at its starting pose.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/inventory/shelves/shelves_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {
namespace {

using Testing::ShelfSceneTest;

class ShelfLanePresentationTest : public ShelfSceneTest {
protected:
    // gtest calls only the most derived SetUp, so the base one has to be called here by hand,
    // before the shelf is built.
    void SetUp() override {
        ShelfSceneTest::SetUp();
        Fixture = &BuildShelf("shelf.x", "shelf.ambient.basic");
        Presentation = LaneOf(*Fixture).Presentation();
        Cola = Product("product.cola");
        Water = Product("product.water");
    }

    // Loose units standing at `position`, as a box hands them out.
    std::vector<Engine::SceneObject*> Incoming(int count, Engine::Vec3 position,
                                               std::shared_ptr<const Engine::ObjectTemplate> model = nullptr) {
        // Each unit is positioned while under the holder and then detached with its world position
        // kept, so it reaches the lane as a root object at exactly `position`. Without a model the
        // units use the cola template, which lets a cola lane adopt them as they are.
        auto& holder = _engine.CreateObject("Box content");
        std::vector<Engine::SceneObject*> units;
        for (int i = 0; i < count; ++i) {
            auto& unit = Visuals->CreateVisual(model ? model : Cola->ShelfDisplayModel(), holder.GetTransform());
            unit.GetTransform().SetPosition(position);
            unit.GetTransform().SetParent(nullptr, true);
            units.push_back(&unit);
        }
        return units;
    }

    // The world position of slot `index` on the lane.
    Engine::Vec3 Slot(int index) const {
        // The offset is taken in the display root's local space and turned into a world position,
        // so the expected slot follows the root wherever it stands. It dereferences DisplayRoot(),
        // so call it once the lane has one.
        return Presentation->DisplayRoot()->TransformPoint(
            Engine::Vec3(Testing::CountingUnitVisuals::SlotSpacing * static_cast<float>(index), 0.0f, 0.0f));
    }

    // Advances in fixed 0.02 s steps until the requested time is reached, so the total can run
    // slightly over: 0.45 takes 23 steps, or 0.46 s.
    void StepSeconds(double seconds) {
        for (double t = 0.0; t < seconds; t += 0.02) {
            _engine.Step(0.02);
        }
    }

    // Both pointers are borrowed from the scene and dangle once the shelf object is destroyed.
    ShelfFixture* Fixture = nullptr;
    ShelfLanePresentation* Presentation = nullptr;
    // The lane receives raw product pointers, so the fixture holds these shared pointers for the
    // whole test.
    std::shared_ptr<const Shared::ProductDefinition> Cola;
    std::shared_ptr<const Shared::ProductDefinition> Water;
};

TEST_F(ShelfLanePresentationTest, RendersExactlyTheQuantityAndSkipsAnUnchangedRender) {
    auto& counters = *Visuals->Counters;
    Presentation->RenderInstant(Cola.get(), 5, 24);
    EXPECT_EQ(Presentation->VisibleUnitCount(), 5);
    EXPECT_EQ(counters.Created, 5);
    ASSERT_NE(Presentation->DisplayRoot(), nullptr);
    EXPECT_EQ(Presentation->DisplayRoot()->Object().Name(), "Display detail");
    EXPECT_NEAR(glm::distance(Presentation->Units()[3]->GetTransform().Position(), Slot(3)), 0.0f, 1e-5f);
    // The build count is taken after the first render, so the identical second render has to leave
    // both it and the created count untouched.
    const int builds = counters.Builds;
    Presentation->RenderInstant(Cola.get(), 5, 24);
    EXPECT_EQ(counters.Created, 5);
    EXPECT_EQ(counters.Builds, builds);

    // More units add only the new ones; fewer return the last ones to the cache.
    Presentation->RenderInstant(Cola.get(), 7, 24);
    EXPECT_EQ(counters.Created, 7);
    Presentation->RenderInstant(Cola.get(), 40, 24);
    EXPECT_EQ(Presentation->VisibleUnitCount(), 24);  // clamped to the capacity
    Presentation->RenderInstant(Cola.get(), 2, 24);
    EXPECT_EQ(counters.Live(), 2);

    // Another product gives every old unit back before the new ones are made.
    Presentation->RenderInstant(Water.get(), 3, 24);
    EXPECT_EQ(counters.Live(), 3);
    for (auto* unit : Presentation->Units()) {
        EXPECT_EQ(Visuals->TemplateOf(*unit), Water->ShelfDisplayModel());
    }
    // A null product empties the lane, whatever it showed before.
    Presentation->RenderInstant(nullptr, 0, 0);
    EXPECT_EQ(counters.Live(), 0);
    EXPECT_EQ(Presentation->VisibleUnitCount(), 0);
}

TEST_F(ShelfLanePresentationTest, LayoutKeyFollowsTheVolumeTheProductAndTheShelf) {
    // Zero columns and a 0.01 m width lie below the allowed minimums; the key built by the next
    // render must show them raised to 1 and 0.05. The capacity of 0 passed there is likewise
    // raised to 1, giving a single layer.
    Presentation->ConfigureLayout(&Presentation->Object().GetTransform(), 0, Engine::Vec3(0.0f, 0.1f, 0.0f),
                                  Engine::Vec3(0.01f, 0.3f, 0.5f), Engine::Vec3(0.0f, 90.0f, 0.0f));
    Presentation->RenderInstant(Cola.get(), 1, 0);
    ASSERT_TRUE(Visuals->LastKey.has_value());
    // This is a reference into LastKey, so the checks through it come before the produce shelf's
    // render below stores another key.
    const auto& key = *Visuals->LastKey;
    EXPECT_EQ(key.Capacity, 1);
    EXPECT_EQ(key.Columns, 1);
    EXPECT_EQ(key.Layers, 1);
    EXPECT_FLOAT_EQ(key.Size.x, 0.05f);
    EXPECT_EQ(key.Prefab, Cola->ShelfDisplayModel());
    EXPECT_FALSE(key.Produce);
    EXPECT_THROW(Presentation->ConfigureLayout(nullptr, 4, {}, Engine::Vec3(1.0f), {}), Foundation::ArgumentNullError);

    auto& produce = BuildShelf("shelf.p", "shelf.ambient.produce");
    // Same call on a shelf with the produce definition id, which is what turns the key's Produce
    // flag on. The temporary product pointer lives until the end of this statement, and the check
    // after it reads only the key.
    LaneOf(produce).Presentation()->RenderInstant(Product("product.apple").get(), 2, 16);
    EXPECT_TRUE(Visuals->LastKey->Produce);
}

TEST_F(ShelfLanePresentationTest, ShowsCapacityRailsForARaisedCapacity) {
    std::vector<Engine::SceneObject*> rails;
    for (int i = 0; i < 3; ++i) {
        rails.push_back(&Presentation->Object().CreateChild("Rail " + std::to_string(i)));
    }
    Presentation->SetCapacityRails(rails);
    const auto juice = Product("product.juice");  // base 16
    struct Case {
        int Capacity;
        bool First;
        bool Others;
    };
    // With a base of 16, the first rail shows at 20, while the other two need 24, one and a half
    // times the base; 23 pins that edge from below. The first rail's own threshold is only known
    // to lie above 16 and no higher than 20.
    for (const Case c : {Case{16, false, false}, Case{20, true, false}, Case{23, true, false}, Case{24, true, true}}) {
        Presentation->RenderInstant(juice.get(), 1, c.Capacity);
        EXPECT_EQ(rails[0]->ActiveSelf(), c.First) << c.Capacity;
        EXPECT_EQ(rails[1]->ActiveSelf(), c.Others) << c.Capacity;
        EXPECT_EQ(rails[2]->ActiveSelf(), c.Others) << c.Capacity;
    }
    Presentation->RenderInstant(nullptr, 0, 0);
    EXPECT_FALSE(rails[0]->ActiveSelf());
}

TEST_F(ShelfLanePresentationTest, FliesNewUnitsInFromTheirBoxAndLandsThemOnTheirSlots) {
    Presentation->RenderInstant(Cola.get(), 2, 24);
    int landed = 0;
    const Engine::Vec3 boxPosition(0.0f, 0.5f, 2.0f);
    auto incoming = Incoming(2, boxPosition);
    // Going from 2 to 5 needs three new units but only two arrive, so the lane makes the third
    // itself. `incoming` is passed as a copy, which leaves the pointers here for the identity
    // checks below.
    Presentation->PlayAdditionalRestock(Cola.get(), 2, 5, 24, incoming, [&] { ++landed; });
    EXPECT_EQ(Presentation->VisibleUnitCount(), 5);
    EXPECT_TRUE(Presentation->IsAnimating());
    const auto units = Presentation->Units();
    EXPECT_EQ(units[2], incoming[0]);
    EXPECT_EQ(units[3], incoming[1]);
    EXPECT_NEAR(glm::distance(units[2]->GetTransform().Position(), boxPosition), 0.0f, 1e-5f);
    // The third new unit has no incoming visual: it starts where its template puts it under the detail root.
    EXPECT_NEAR(glm::distance(units[4]->GetTransform().Position(), Presentation->DisplayRoot()->Position()), 0.0f,
                1e-5f);
    EXPECT_EQ(&units[4]->GetTransform().Parent()->Object(), &Presentation->DisplayRoot()->Object());

    StepSeconds(0.2);
    EXPECT_EQ(landed, 0);
    // The three units start at 0, 0.055 and 0.11 s and land at 0.34, 0.395 and 0.45 s, so nothing
    // has landed after the first 0.2 s and each has called back once by now.
    StepSeconds(0.45);  // 2 x 0.055 + 0.34 = 0.45 s in all
    EXPECT_EQ(landed, 3);
    EXPECT_FALSE(Presentation->IsAnimating());
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(glm::distance(Presentation->Units()[static_cast<std::size_t>(i)]->GetTransform().Position(),
                                  Slot(i)),
                    0.0f, 1e-4f)
            << i;
    }
    // Two old units, two adopted ones and one newly made: adopting incoming units must not leave
    // spare copies behind.
    EXPECT_EQ(Visuals->Counters->Live(), 5);
}

// The callbacks add 1, 100 or 1000, so the single total tells which flights landed and which were
// cancelled.
TEST_F(ShelfLanePresentationTest, AdditionalRestocksJoinARunningFlightOrRestartIt) {
    Presentation->RenderInstant(Cola.get(), 2, 24);
    int landed = 0;
    Presentation->PlayAdditionalRestock(Cola.get(), 2, 3, 24, Incoming(1, Engine::Vec3(0.0f, 0.0f, 2.0f)),
                                        [&] { ++landed; });
    const int generation = Presentation->RestockGeneration();
    // Count equals the previous quantity: the new flight runs beside the first.
    Presentation->PlayAdditionalRestock(Cola.get(), 3, 4, 24, Incoming(1, Engine::Vec3(0.0f, 0.0f, 2.0f)),
                                        [&] { ++landed; });
    EXPECT_EQ(Presentation->RestockGeneration(), generation);
    StepSeconds(0.5);
    EXPECT_EQ(landed, 2);
    EXPECT_EQ(Presentation->VisibleUnitCount(), 4);

    // Another count: running flights are cancelled, the lane re-renders and their callbacks never run.
    Presentation->PlayAdditionalRestock(Cola.get(), 4, 6, 24, Incoming(2, Engine::Vec3(0.0f, 0.0f, 2.0f)),
                                        [&] { ++landed; });
    // The lane already counts 6 units, not the 2 given as previous quantity, so it restarts from 2
    // and flies in one. Only one of the three incoming units is needed.
    Presentation->PlayAdditionalRestock(Cola.get(), 2, 3, 24, Incoming(3, Engine::Vec3(0.0f, 0.0f, 2.0f)),
                                        [&] { landed += 100; });
    EXPECT_EQ(Presentation->VisibleUnitCount(), 3);
    StepSeconds(0.6);
    // 2 from the first pair of flights plus 100 from the restarted one; the cancelled 4 to 6
    // flight would have added up to 2 more.
    EXPECT_EQ(landed, 102);
    EXPECT_EQ(Visuals->Counters->Live(), 3);  // unneeded incoming units went back to the cache
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(glm::distance(Presentation->Units()[static_cast<std::size_t>(i)]->GetTransform().Position(),
                                  Slot(i)),
                    0.0f, 1e-4f);
    }

    // A render during a flight cancels it; its units are re-posed and its callback never runs.
    Presentation->PlayAdditionalRestock(Cola.get(), 3, 4, 24, Incoming(1, Engine::Vec3(0.0f, 0.0f, 2.0f)),
                                        [&] { landed += 1000; });
    StepSeconds(0.1);
    // The lane already counts 4 units, so product, quantity and capacity are unchanged, yet this
    // render must not be skipped: the fourth unit is still in mid-air after 0.1 of its 0.34 s.
    Presentation->RenderInstant(Cola.get(), 4, 24);
    StepSeconds(0.6);
    EXPECT_EQ(landed, 102);
    EXPECT_NEAR(glm::distance(Presentation->Units()[3]->GetTransform().Position(), Slot(3)), 0.0f, 1e-4f);
}

TEST_F(ShelfLanePresentationTest, ReplacesUnitsOfAnotherTemplateAndDropsThemWhenTheLaneCannotShowTheProduct) {
    Presentation->RenderInstant(Cola.get(), 0, 24);
    const auto cartonUnit = Shared::Testing::UnitModelForTests("carton");
    // The carton template differs from the cola one, so the lane cannot adopt this unit. It puts a
    // cola unit in its place, starting from the same position, x = 3.
    auto incoming = Incoming(1, Engine::Vec3(3.0f, 0.0f, 0.0f), cartonUnit);
    Presentation->PlayAdditionalRestock(Cola.get(), 0, 1, 24, incoming, nullptr);
    ASSERT_EQ(Presentation->VisibleUnitCount(), 1);
    const auto* unit = Presentation->Units()[0];
    EXPECT_NE(unit, incoming[0]);
    EXPECT_EQ(Visuals->TemplateOf(*unit), Cola->ShelfDisplayModel());
    EXPECT_NEAR(unit->GetTransform().Position().x, 3.0f, 1e-5f);

    int landed = 0;
    // With no product to show, both incoming units and the unit already on the lane go back, and
    // no landing is reported.
    Presentation->PlayRestock(nullptr, 0, 2, 24, Incoming(2, Engine::Vec3(0.0f)), [&] { ++landed; });
    StepSeconds(0.6);
    EXPECT_EQ(landed, 0);
    EXPECT_EQ(Visuals->Counters->Live(), 0);
}

TEST_F(ShelfLanePresentationTest, ReturnedGoodsFlyInFromTheOrigin) {
    const Engine::Vec3 thief(4.0f, 1.0f, 4.0f);
    // Five returned units are limited to the three on the lane, so each of them starts at the
    // thief's position.
    Presentation->PlayReturnedGoods(*Cola, 3, 24, 5, thief);  // more returned than shown
    EXPECT_EQ(Presentation->VisibleUnitCount(), 3);
    EXPECT_TRUE(Presentation->IsAnimating());
    for (auto* unit : Presentation->Units()) {
        EXPECT_NEAR(glm::distance(unit->GetTransform().Position(), thief), 0.0f, 1e-5f);
    }
    StepSeconds(0.6);
    EXPECT_NEAR(glm::distance(Presentation->Units()[2]->GetTransform().Position(), Slot(2)), 0.0f, 1e-4f);

    // Only the last two of six fly, at indices 4 and 5. Index 3 is new as well, since the lane
    // held three, but it does not count as returned and so stands on its slot at once.
    Presentation->PlayReturnedGoods(*Cola, 6, 24, 2, thief);
    EXPECT_NEAR(glm::distance(Presentation->Units()[3]->GetTransform().Position(), Slot(3)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(Presentation->Units()[4]->GetTransform().Position(), thief), 0.0f, 1e-5f);
    EXPECT_EQ(Visuals->Counters->Live(), 6);
}

TEST_F(ShelfLanePresentationTest, ADistantLaneShowsOnlyTheSampleUnit) {
    Presentation->RenderInstant(Cola.get(), 4, 24);
    Presentation->SetDisplayVisibility(false, true);
    EXPECT_FALSE(Presentation->DisplayRoot()->Object().ActiveInHierarchy());
    auto* sample = Presentation->DistantUnit();
    ASSERT_NE(sample, nullptr);
    EXPECT_TRUE(sample->ActiveInHierarchy());
    EXPECT_NEAR(glm::distance(sample->GetTransform().Position(), Slot(0)), 0.0f, 1e-5f);
    // The sample is only switched off here, not given back, so the pointer taken earlier can still
    // be read.
    Presentation->SetDisplayVisibility(true, false);
    EXPECT_FALSE(sample->ActiveSelf());
    EXPECT_TRUE(Presentation->DisplayRoot()->Object().ActiveInHierarchy());
    Presentation->SetDisplayVisibility(false, true);
    // Clearing the lane while it is distant has to release the sample too, or one unit would stay
    // live.
    Presentation->RenderInstant(nullptr, 0, 0);
    EXPECT_EQ(Presentation->DistantUnit(), nullptr);
    EXPECT_EQ(Visuals->Counters->Live(), 0);
}

TEST_F(ShelfLanePresentationTest, GivesEveryUnitBackWhenDestroyed) {
    Presentation->RenderInstant(Cola.get(), 4, 24);
    Presentation->PlayAdditionalRestock(Cola.get(), 4, 6, 24, Incoming(2, Engine::Vec3(0.0f)), nullptr);
    // Destroys the shelf in mid-flight; the units must be back at once, before any step.
    // Presentation dangles from here on, so only the visuals and the engine are used.
    Fixture->Object().DestroyImmediate();
    EXPECT_EQ(Visuals->Counters->Live(), 0);
    // Steps past the flight's full length, so a sequence that outlived the lane would run against
    // destroyed units here.
    StepSeconds(0.6);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Client
