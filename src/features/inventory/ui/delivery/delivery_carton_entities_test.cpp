/*
 * Checks the stack's carton template against a real carton entity, then lets the stack promote a
 * tracked box to such an entity and follows its fall into place. Both tests build their cartons
 * through one fixture method, whose scale, collider and label list supply the expected numbers.
 * The second test also follows an entry in the set from its adding, through the entity's
 * destruction, to its removal.
 */
#include "features/inventory/ui/delivery/delivery_carton_entities.hpp"

#include <gtest/gtest.h>

#include "engine/core/assets.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/physics/collider.hpp"
#include "core/foundation/errors.hpp"
#include "features/inventory/ui/delivery/delivery_test_scene_for_tests.hpp"

namespace Quorvane::Pellowick::Session::Inventory {
namespace {

using Engine::Vec3;
using Features::Inventory::Client::ProductBoxEntity;
using Features::Inventory::Client::ProductBoxModelParts;
using Features::Inventory::Client::ProductBoxPresentation;

class DeliveryCartonEntitiesTest : public Engine::Testing::EngineTest {
protected:
    // A closed carton entity: presentation with a closed visual, a 0.6 x 0.4 x 0.5 collider, printed labels.
    ProductBoxEntity& MakeCarton(const char* name, bool withClosedVisual = true) {
        // The scale of 2 set on this root makes local and world sizes differ, so a template that
        // ignored the scale would fail.
        auto& root = _engine.CreateObject(name);
        root.SetLayer(6);
        root.GetTransform().SetLocalScale(Vec3(2.0f));
        root.AddComponent<Engine::Physics::BoxCollider>(Vec3(0.6f, 0.4f, 0.5f), Vec3(0.0f, 0.2f, 0.0f));
        auto& visuals = root.CreateChild("Visuals");
        ProductBoxModelParts parts;
        // Without the closed visual the carton still has a presentation, which isolates the second
        // reason for refusing a description.
        if (withClosedVisual) {
            auto& closed = visuals.CreateChild("Closed");
            closed.AddComponent<Engine::MeshRenderer>().SetSharedMaterial(
                Testing::ColouredMaterial("cardboard", Engine::Vec4(0.7f, 0.5f, 0.3f, 1.0f)));
            parts.ClosedVisual = &closed;
        }
        parts.ContentRoot = &visuals.CreateChild("Content");
        root.AddComponent<ProductBoxPresentation>().SetSceneValues(parts);
        auto& entity = root.AddComponent<ProductBoxEntity>();
        entity.ConfigurePresentationAssets(&visuals, std::make_shared<Engine::ObjectTemplate>("proxy", [](auto&) {}));
        // The list has no line break at its end, and the template test expects the text back
        // unchanged.
        entity.ConfigurePrintedLabels(Testing::ColouredMaterial("labels", Engine::Vec4(1.0f)),
                                      std::make_shared<Engine::TextAsset>("product.cola\nproduct.milk"));
        return entity;
    }
};

TEST_F(DeliveryCartonEntitiesTest, TheTemplateIsReadFromTheCartonEntityInWorldUnits) {
    auto& carton = MakeCarton("Template");
    DeliveryCartonTemplate description;
    ASSERT_TRUE(TryDescribeDeliveryCarton(carton, description));
    EXPECT_EQ(description.ClosedVisual, carton.Presentation()->ClosedVisual());
    EXPECT_EQ(description.LabelMaterial, carton.CartonLabelMaterial());
    EXPECT_EQ(description.LabelList, "product.cola\nproduct.milk");
    // Collider size and centre are both doubled: 0.6 x 0.4 x 0.5 gives 1.2 x 0.8 x 1.0, and the
    // centre height of 0.2 gives 0.4.
    EXPECT_EQ(description.CartonSize, Vec3(1.2f, 0.8f, 1.0f));
    EXPECT_EQ(description.CartonCenter, Vec3(0.0f, 0.4f, 0.0f));
    EXPECT_EQ(description.Layer, 6);
    EXPECT_FALSE(TryDescribeDeliveryCarton(MakeCarton("Bare", false), description));
}

TEST_F(DeliveryCartonEntitiesTest, APromotedCartonEntitySettlesIntoItsSlotOnUnscaledTime) {
    DeliveryCartonTemplate description;
    ASSERT_TRUE(TryDescribeDeliveryCarton(MakeCarton("Template"), description));
    auto sink = std::make_shared<Testing::RecordingDrawSink>();
    DeliveryStackViews views(description, _engine.Time(), sink);
    DeliveryCartonEntities entities;
    // The null is refused before anything is stored, so the count at the end is still one.
    EXPECT_THROW(entities.Add("x", nullptr), Foundation::ArgumentNullError);

    views.Track(Testing::StackedBox("box.1", 1, Vec3(0.0f)), true);
    ProductBoxEntity* shown = nullptr;
    // The callback creates the entity and adds it under the box's id while Present runs.
    // AnimateStackFall finds cartons by that id and does nothing for an absent one, so without the
    // Add this carton would not fall.
    views.Present(
        nullptr, entities,
        [&](const auto& box) {
            shown = &MakeCarton("Shown");
            entities.Add(box.BoxEntityId, shown);
        },
        [&](const std::string& id) { entities.Remove(id); });
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->IsFalling());
    auto& visuals = *shown->Object().FindChild("Visuals");
    // The fall is read from the visuals child, which starts above its slot and ends at height 0.
    EXPECT_NEAR(visuals.GetTransform().Position().y, 0.38f, 1e-5f);

    // With scaled time stopped, the two steps of 0.1 s can finish the fall only if it runs on
    // unscaled time.
    _engine.Time().SetTimeScale(0.0);
    _engine.Step(0.1);
    _engine.Step(0.1);
    EXPECT_FALSE(shown->IsFalling());
    EXPECT_NEAR(visuals.GetTransform().Position().y, 0.0f, 1e-5f);

    // A destroyed entity is no longer shown in full.
    shown->Object().DestroyImmediate();
    // Destroying the entity does not erase its entry: the lookup gives null, the count stays at
    // one, and Remove still finds the id.
    EXPECT_FALSE(entities.IsShownInFull("box.1"));
    EXPECT_EQ(entities.Count(), 1u);
    EXPECT_TRUE(entities.Remove("box.1"));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::Inventory
