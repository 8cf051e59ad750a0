/*
 * Exercises the visual pool mostly through ProductUnitLayout, the way callers use it: CreateVisual
 * rents from the scene's open cache and DestroyVisual returns to it. The tests cover display
 * copies without a cache, binding one cache to a scene, restoring a reused visual, the idle
 * limits, disposal and the layout table. A requested destruction takes effect in a later engine
 * step, so tests call Step(0.0) before checking that an object is gone.
 */
#include "features/inventory/view/layout/product_visual_cache.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/core/tween.hpp"
#include "core/foundation/errors.hpp"
#include "features/inventory/view/inventory_view_fixture_for_tests.hpp"
#include "features/inventory/view/layout/product_display_visual.hpp"
#include "features/inventory/view/layout/product_unit_layout.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {
namespace {

using Engine::ObjectRef;
using Engine::SceneObject;
using Engine::Vec3;

class ProductVisualCacheTest : public Testing::StartedEngineTest {
protected:
    // These initializers use _engine, so the base fixture must have set it up in its constructor.
    Engine::Scene _scene = _engine.Scenes().ActiveScene();
    SceneObject& _shelf = _engine.CreateObject("Shelf");
    std::shared_ptr<const Engine::ObjectTemplate> _prefab = CubeTemplate("Soap");

    // A template with gameplay parts: a collider, a dynamic body and an inactive child.
    std::shared_ptr<const Engine::ObjectTemplate> GameplayTemplate() {
        // A lambda cannot capture a member by name; the local copy also keeps the fixture's `this`
        // out of the template.
        auto material = _material;
        return std::make_shared<Engine::ObjectTemplate>("Crate", [material](SceneObject& root) {
            root.AddComponent<Engine::Physics::BoxCollider>(Vec3(0.2f));
            root.AddComponent<Engine::Physics::RigidBody>();
            auto& hidden = root.CreateChild("Hidden");
            hidden.SetActive(false);
            auto& renderer = hidden.AddComponent<Engine::MeshRenderer>();
            renderer.SetSharedMesh(Engine::Mesh::Box(Vec3(0.2f)));
            renderer.SetSharedMaterial(material);
        });
    }

    // Dereferences unchecked, so pass only visuals that came from CreateVisual.
    static ProductDisplayVisual& Display(SceneObject& visual) { return *visual.GetComponent<ProductDisplayVisual>(); }
};

TEST_F(ProductVisualCacheTest, ADisplayCopyHasNoPhysicsNoShadowsAndIsNamedAfterItsTemplate) {
    SceneObject& visual = ProductUnitLayout::CreateVisual(GameplayTemplate(), &_shelf);
    EXPECT_EQ(visual.Name(), "Crate_Display");
    EXPECT_EQ(visual.GetTransform().Parent(), &_shelf.GetTransform());
    EXPECT_FALSE(visual.GetComponent<Engine::Physics::BoxCollider>()->Enabled());
    const auto* body = visual.GetComponent<Engine::Physics::RigidBody>();
    EXPECT_TRUE(body->IsKinematic());
    EXPECT_FALSE(body->UseGravity());
    // The argument true matters: the only renderer the template adds sits on the inactive child,
    // and without it the loop could pass without checking anything.
    for (auto* renderer : visual.GetComponentsInChildren<Engine::Renderer>(true)) {
        EXPECT_EQ(renderer->Shadows(), Engine::ShadowMode::Off);
    }
    EXPECT_FALSE(Display(visual).HasCache()) << "no cache is open: unpooled";

    ProductUnitLayout::DestroyVisual(&visual);
    // Runs the pending destruction without advancing time.
    _engine.Step(0.0);
    EXPECT_TRUE(_shelf.ChildCount() == 0);
    ProductUnitLayout::DestroyVisual(nullptr);
}

TEST_F(ProductVisualCacheTest, CreateVisualChecksItsArgumentsAndASceneBindsOneCache) {
    try {
        ProductUnitLayout::CreateVisual(nullptr, &_shelf);
        // Reached only if the call returns instead of throwing.
        FAIL();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "prefab");
    }
    try {
        ProductUnitLayout::CreateVisual(_prefab, nullptr);
        FAIL();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "parent");
    }
    // Kept in a local because the scene holds the cache weakly. If the result were dropped, the
    // destructor would dispose the cache at once and the second open would succeed.
    auto cache = ProductUnitLayout::OpenSceneCache(_scene);
    EXPECT_EQ(ProductUnitLayout::FindSceneCache(_scene), cache);
    try {
        ProductUnitLayout::OpenSceneCache(_scene);
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Product visual cache already bound.");
    }
    ASSERT_NE(cache->Holder(), nullptr);
    EXPECT_EQ(cache->Holder()->Name(), "ProductVisualCache");
    EXPECT_FALSE(cache->Holder()->ActiveSelf());
}

TEST_F(ProductVisualCacheTest, ARentedVisualIsReusedAndComesBackAsMade) {
    auto cache = ProductUnitLayout::OpenSceneCache(_scene);
    SceneObject& visual = ProductUnitLayout::CreateVisual(GameplayTemplate(), &_shelf);
    // Idle visuals are stored by template address. Calling GameplayTemplate() again would make a
    // different template and miss the pooled visual, so the same one is kept for the second rent.
    auto prefab = Display(visual).Prefab();
    ASSERT_TRUE(Display(visual).HasCache());
    SceneObject& hidden = *visual.FindChild("Hidden");
    auto* renderer = hidden.GetComponent<Engine::MeshRenderer>();
    // Used: moved, scaled, turned, a child shown, a renderer switched off, a tween running.
    visual.GetTransform().SetLocalPosition(Vec3(1.0f, 2.0f, 3.0f));
    visual.GetTransform().SetLocalScale(Vec3(2.0f));
    hidden.GetTransform().SetLocalEulerAngles(Vec3(0.0f, 45.0f, 0.0f));
    hidden.SetActive(true);
    renderer->SetEnabled(false);
    Engine::Tween tween = _engine.Tweens().LocalMove(hidden.GetTransform(), Vec3(5.0f), 10.0);

    ProductUnitLayout::DestroyVisual(&visual);
    EXPECT_EQ(cache->IdleCount(), 1);
    // Reading `visual` after DestroyVisual works here because the cache accepted it; the object
    // was parked, not destroyed.
    EXPECT_TRUE(Display(visual).IsIdle());
    EXPECT_FALSE(visual.ActiveSelf());
    EXPECT_EQ(visual.GetTransform().Parent(), &cache->Holder()->GetTransform());
    EXPECT_FALSE(tween.IsActive()) << "tweens on the visual are stopped";
    // Without the idle check in Return this would push the same object twice and raise the count
    // to 2.
    ProductUnitLayout::DestroyVisual(&visual);
    EXPECT_EQ(cache->IdleCount(), 1) << "returning an idle visual again changes nothing";

    // A second parent shows that renting really moves the visual, which the old shelf could not.
    SceneObject& other = _engine.CreateObject("Other");
    SceneObject& again = ProductUnitLayout::CreateVisual(prefab, &other);
    EXPECT_EQ(&again, &visual);
    EXPECT_EQ(cache->IdleCount(), 0);
    EXPECT_TRUE(again.ActiveSelf());
    EXPECT_FALSE(Display(again).IsIdle());
    EXPECT_EQ(again.GetTransform().Parent(), &other.GetTransform());
    EXPECT_EQ(again.GetTransform().LocalPosition(), Vec3(0.0f));
    EXPECT_EQ(again.GetTransform().LocalScale(), Vec3(1.0f));
    // The changes made to the child are undone as well, not just those on the root.
    EXPECT_EQ(hidden.GetTransform().LocalRotation(), Engine::IdentityRotation());
    EXPECT_FALSE(hidden.ActiveSelf());
    EXPECT_TRUE(renderer->Enabled());
}

TEST_F(ProductVisualCacheTest, IdleVisualsAreLimitedPerTemplateAndPerScene) {
    auto cache = ProductUnitLayout::OpenSceneCache(_scene);
    std::vector<SceneObject*> visuals;
    // All 33 are created before one is returned. Returning inside this loop would hand the same
    // object out again and the idle count would never pass 1.
    for (int i = 0; i < 33; ++i) {
        visuals.push_back(&ProductUnitLayout::CreateVisual(_prefab, &_shelf));
    }
    for (SceneObject* visual : visuals) {
        ProductUnitLayout::DestroyVisual(visual);
    }
    EXPECT_EQ(cache->IdleCount(), 32);
    // Read before a Step, while the refused object still exists.
    EXPECT_TRUE(visuals.back()->IsDestroyRequested()) << "the 33rd of one template is destroyed";

    // 8 templates x 32 fill the scene's 256; one more of a ninth is destroyed.
    for (int t = 1; t < 8; ++t) {
        // Seven more templates add 7 x 32 = 224 to the 32 already idle, which makes 256. A
        // separate template per round keeps the limit of 32 from refusing them.
        auto prefab = CubeTemplate("T" + std::to_string(t));
        std::vector<SceneObject*> batch;
        for (int i = 0; i < 32; ++i) {
            batch.push_back(&ProductUnitLayout::CreateVisual(prefab, &_shelf));
        }
        for (SceneObject* visual : batch) {
            ProductUnitLayout::DestroyVisual(visual);
        }
    }
    EXPECT_EQ(cache->IdleCount(), 256);
    // The ninth template has no idle visuals yet, so only the total limit can refuse this one.
    SceneObject& extra = ProductUnitLayout::CreateVisual(CubeTemplate("Ninth"), &_shelf);
    ProductUnitLayout::DestroyVisual(&extra);
    EXPECT_TRUE(extra.IsDestroyRequested());
    EXPECT_EQ(cache->IdleCount(), 256);
}

TEST_F(ProductVisualCacheTest, DisposalDestroysIdleVisualsRefusesReturnsAndUnbindsTheScene) {
    auto cache = ProductUnitLayout::OpenSceneCache(_scene);
    SceneObject& idle = ProductUnitLayout::CreateVisual(_prefab, &_shelf);
    // Created before the first is returned, so the two are different objects: one goes idle, the
    // other stays in use on the shelf.
    SceneObject& inUse = ProductUnitLayout::CreateVisual(_prefab, &_shelf);
    ProductUnitLayout::DestroyVisual(&idle);
    const ProductLayoutKey key(_prefab, 4, 2, 1, Vec3(0.0f), Vec3(1.0f), Engine::IdentityRotation(), 0.0f, false);
    const ProductLayout layout = cache->Layout(key, Display(inUse).Shape());
    EXPECT_EQ(cache->Layout(key, Display(inUse).Shape()), layout) << "one shared array per key";
    EXPECT_EQ(Display(inUse).GetLayout(key), layout) << "visuals take the cache's array";
    EXPECT_EQ(cache->LayoutCount(), 1u);

    // Taken while the object exists; after the step the plain reference `idle` must no longer be
    // used, but the ObjectRef can still be tested.
    ObjectRef<SceneObject> idleRef(idle);
    cache->Dispose();
    // The second call finds the cache disposed and returns early.
    cache->Dispose();
    _engine.Step(0.0);
    EXPECT_FALSE(idleRef) << "idle visuals go with the holder";
    EXPECT_EQ(cache->IdleCount(), 0);
    EXPECT_EQ(cache->LayoutCount(), 0u);
    EXPECT_THROW(cache->Rent(_prefab, _shelf), Foundation::ObjectDisposedError);
    EXPECT_EQ(ProductUnitLayout::FindSceneCache(_scene), nullptr);

    ObjectRef<SceneObject> inUseRef(inUse);
    // The visual outlives its cache. Return answers false once the cache is disposed, which leaves
    // the destruction to DestroyVisual.
    ProductUnitLayout::DestroyVisual(&inUse);
    _engine.Step(0.0);
    EXPECT_FALSE(inUseRef) << "a disposed cache refuses, so the visual is destroyed";

    SceneObject& unpooled = ProductUnitLayout::CreateVisual(_prefab, &_shelf);
    EXPECT_FALSE(Display(unpooled).HasCache());
    // Opening succeeds although this test still holds the old cache, since a disposed one no
    // longer counts as bound. Holding it also means the two addresses cannot match by reuse of
    // memory.
    auto reopened = ProductUnitLayout::OpenSceneCache(_scene);
    EXPECT_NE(reopened, cache);
}

TEST_F(ProductVisualCacheTest, TheLayoutTableIsDroppedWholeWhenFull) {
    auto cache = ProductUnitLayout::OpenSceneCache(_scene);
    // An empty shape is enough, since it measures as the default cube.
    const ProductUnitShape shape;
    for (int i = 0; i < 1024; ++i) {
        // Only the column count changes, from 1 to 1024, which gives 1024 different keys and fills
        // the table exactly without clearing it.
        cache->Layout(
            ProductLayoutKey(_prefab, 2, i + 1, 1, Vec3(0.0f), Vec3(1.0f), Engine::IdentityRotation(), 0.0f, false),
            shape);
    }
    EXPECT_EQ(cache->LayoutCount(), 1024u);
    // 5000 lies outside the columns used above, so the key is new: the full table is cleared and
    // this layout becomes its single entry. A repeated key would be found and leave 1024.
    cache->Layout(
        ProductLayoutKey(_prefab, 2, 5000, 1, Vec3(0.0f), Vec3(1.0f), Engine::IdentityRotation(), 0.0f, false), shape);
    EXPECT_EQ(cache->LayoutCount(), 1u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Client
