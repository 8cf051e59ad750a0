/*
 * Tests the identity component alone and then through the spawner that creates such components
 * from templates. The first fixture supplies a registry and a way to make entities; the second
 * adds a spawner on that same registry with one usable template and one that lacks the identity
 * component. Besides results and messages, the tests check that refused calls leave the registry,
 * the identity and the scene as they were.
 */
#include "presentation/multiplayer_scene/network_entity.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "presentation/multiplayer_scene/network_spawner.hpp"

namespace Quorvane::Pellowick::Multiplayer::Scene {
namespace {

using Core::NetworkEntitySpawnKind;
using Engine::Testing::EngineTest;

class NetworkEntityTest : public EngineTest {
protected:
    // Entities hold this weakly: one that outlives the fixture's pointer finds it expired and has
    // nothing to remove.
    std::shared_ptr<NetworkEntityRegistry> registry = std::make_shared<NetworkEntityRegistry>();

    // The entity comes back unregistered and of the scene kind; tests register it themselves. The
    // engine's object owns the component, so the reference is good until that object is destroyed.
    NetworkEntity& Entity(const char* name, std::string id = "entity.unconfigured") {
        return _engine.CreateObject(name).AddComponent<NetworkEntity>(std::move(id));
    }
};

TEST_F(NetworkEntityTest, AuthoredFieldsAreCorrectedLikeEditorEdits) {
    // The quotation mark makes the id invalid; construction puts in the placeholder and does not
    // throw.
    const NetworkEntity bad("bad\"id");
    EXPECT_EQ(bad.EntityId(), "entity.unconfigured");
    EXPECT_EQ(bad.SpawnKind(), NetworkEntitySpawnKind::Scene);
    // A scene entity has no use for a template id, so even a valid one is dropped.
    const NetworkEntity scene("shelf.1", NetworkEntitySpawnKind::Scene, "prefab.shelf");
    EXPECT_EQ(scene.PrefabId(), "");
    const NetworkEntity dynamic("box.1", NetworkEntitySpawnKind::Dynamic, " ");
    EXPECT_EQ(dynamic.PrefabId(), "prefab.unconfigured");
    EXPECT_EQ(dynamic.Identity(),
              Core::NetworkEntityIdentity("box.1", NetworkEntitySpawnKind::Dynamic, "prefab.unconfigured"));
}

TEST_F(NetworkEntityTest, RegistrationFreezesTheIdentityAndEndsWithTheComponent) {
    NetworkEntity& entity = Entity("shelf");
    entity.ConfigureSceneIdentity("shelf.1");
    EXPECT_THROW(entity.Register(nullptr), Foundation::ArgumentNullError);
    entity.Register(registry);
    entity.Register(registry);  // the same registry: nothing happens
    EXPECT_TRUE(entity.IsRegistered());
    EXPECT_EQ(registry->Count(), 1u);

    auto other = std::make_shared<NetworkEntityRegistry>();
    try {
        entity.Register(other);
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "NetworkEntity is already registered in another registry.");
    }
    // The refusal comes before the other registry is touched.
    EXPECT_EQ(other->Count(), 0u);
    EXPECT_THROW(entity.ConfigureSceneIdentity("shelf.2"), Foundation::InvalidOperationError);
    EXPECT_THROW(entity.ConfigureDynamicIdentity("shelf.2", "prefab.x"), Foundation::InvalidOperationError);

    // A second entity under the same id is refused and leaves the first in place.
    NetworkEntity& twin = Entity("twin", "shelf.1");
    EXPECT_THROW(twin.Register(registry), Foundation::InvalidOperationError);
    EXPECT_FALSE(twin.IsRegistered());
    // The twin never got as far as remembering the registry, so this must not remove the entry
    // that the first entity holds under the same id.
    twin.Unregister();
    NetworkEntity* found = nullptr;
    ASSERT_TRUE(registry->TryGet("shelf.1", found));
    EXPECT_EQ(found, &entity);

    entity.Unregister();
    EXPECT_FALSE(entity.IsRegistered());
    EXPECT_EQ(registry->Count(), 0u);
    try {
        // The identity can be changed again once unregistered. The entity id is valid here, so the
        // error has to come from the second check, and the entity keeps "shelf.1" for the
        // registration below.
        entity.ConfigureDynamicIdentity("box.1", "");
        ADD_FAILURE();
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_EQ(error.ParamName(), "prefabId");
        EXPECT_STREQ(error.what(), "A bounded stable ID is required.");
    }

    entity.Register(registry);
    // From here on `entity` refers to a destroyed component; only the registry may be looked at.
    entity.Object().DestroyImmediate();
    EXPECT_EQ(registry->Count(), 0u);
}

class NetworkSpawnerTest : public NetworkEntityTest {
protected:
    // Members of the base fixture are built first, so the registry exists when the spawner
    // receives it.
    NetworkSpawner spawner{_engine, registry};

    void SetUp() override {
        NetworkEntityTest::SetUp();
        spawner.RegisterPrefab("prefab.box",
                               std::make_shared<Engine::ObjectTemplate>("Box", [](Engine::SceneObject& root) {
                                   // Added with the default placeholder id; the spawner gives the
                                   // real identity to each copy.
                                   root.AddComponent<NetworkEntity>();
                                   root.CreateChild("lid");
                               }));
        // Builds an object without a NetworkEntity, for the spawn that must fail after its object
        // has been made.
        spawner.RegisterPrefab("prefab.bare",
                               std::make_shared<Engine::ObjectTemplate>("Bare", [](Engine::SceneObject&) {}));
    }

    // Counting the root objects shows whether a failed spawn left one in the scene.
    std::size_t Roots() const { return _engine.Scenes().ActiveScene().RootCount(); }
};

TEST_F(NetworkSpawnerTest, SpawnsRegisteredDynamicEntitiesAtTheirPose) {
    Engine::SceneObject& shelf = _engine.CreateObject("shelf");
    // Moves the parent off the origin to tell world from local poses: a pose taken as local would
    // put the box at x = 11 and not at 1.
    shelf.GetTransform().SetPosition({10, 0, 0});
    NetworkEntity& box =
        spawner.SpawnDynamic("box.7", "prefab.box", {1, 2, 3}, Engine::Euler(0, 90, 0), &shelf.GetTransform());
    EXPECT_EQ(box.Identity(), Core::NetworkEntityIdentity("box.7", NetworkEntitySpawnKind::Dynamic, "prefab.box"));
    EXPECT_TRUE(box.IsRegistered());
    EXPECT_EQ(box.Object().Parent(), &shelf);
    EXPECT_EQ(box.GetTransform().Position(), Engine::Vec3(1, 2, 3));
    // Compared by angle, since two quaternions of opposite sign are the same rotation.
    EXPECT_NEAR(Engine::Angle(box.GetTransform().Rotation(), Engine::Euler(0, 90, 0)), 0.0f, 0.01f);

    Engine::ObjectRef<Engine::SceneObject> object(box.Object());
    EXPECT_TRUE(spawner.Despawn("box.7"));
    // The entry is gone at once, so the second call finds nothing although the object itself lasts
    // until the frame ends.
    EXPECT_FALSE(spawner.Despawn("box.7"));
    EXPECT_EQ(registry->Count(), 0u);
    _engine.Step(0.1);  // destroyed at the end of the frame
    EXPECT_FALSE(object);
}

TEST_F(NetworkSpawnerTest, AFailedSpawnLeavesNothingBehind) {
    spawner.SpawnDynamic("box.1", "prefab.box", {}, Engine::IdentityRotation());
    const auto roots = Roots();
    // Gives the error's message, or "spawned" when nothing was thrown, so that an unexpected
    // success shows up in the comparison too.
    const auto message = [&](std::string_view id, std::string_view prefab) {
        try {
            spawner.SpawnDynamic(id, prefab, {}, Engine::IdentityRotation());
        } catch (const Foundation::Error& error) {
            return error.Message();
        }
        return std::string("spawned");
    };
    EXPECT_EQ(message("box.1", "prefab.box"), "Network entity ID 'box.1' already exists.");
    EXPECT_EQ(message("box.2", "prefab.none"), "Network prefab ID 'prefab.none' is not registered.");
    EXPECT_EQ(message("bad\"id", "prefab.box"), "A bounded stable ID is required.");  // made, then destroyed
    EXPECT_EQ(message("box.3", "prefab.bare"), "Network prefab ID 'prefab.bare' has no NetworkEntity.");
    // No frame has been stepped since the count was taken, so the objects of failed spawns must be
    // gone already, not merely marked for the end of the frame.
    EXPECT_EQ(Roots(), roots);
    EXPECT_EQ(registry->Count(), 1u);

    EXPECT_THROW(spawner.RegisterPrefab("prefab.box", std::make_shared<Engine::ObjectTemplate>("X", [](auto&) {})),
                 Foundation::InvalidOperationError);
    EXPECT_THROW(spawner.RegisterPrefab("", std::make_shared<Engine::ObjectTemplate>("X", [](auto&) {})),
                 Foundation::ArgumentError);
    EXPECT_THROW(spawner.RegisterPrefab("prefab.null", nullptr), Foundation::ArgumentNullError);
    EXPECT_THROW(NetworkSpawner(_engine, nullptr), Foundation::ArgumentNullError);

    // Despawn also removes scene entities.
    NetworkEntity& shelf = Entity("shelf", "shelf.1");
    shelf.Register(registry);
    EXPECT_TRUE(spawner.Despawn("shelf.1"));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Multiplayer::Scene
