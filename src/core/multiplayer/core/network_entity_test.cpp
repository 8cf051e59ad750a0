/*
 * Pins down the identity's validation order and equality, and the registry's rules for adding,
 * finding and removing objects. The identity tests build values directly, while the registry test
 * walks one map through its states, so its later expectations depend on the earlier calls. Objects
 * stay on the test's stack, since the registry holds bare pointers to them.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/foundation/errors.hpp"
#include "core/multiplayer/core/network_entity_identity.hpp"
#include "core/multiplayer/core/network_entity_registry.hpp"

namespace Quorvane::Pellowick::Multiplayer::Core {
namespace {

using Kind = NetworkEntitySpawnKind;

struct Item {
    std::string Name;
};

// Param names the argument that must be blamed. Where several are bad, it shows which check comes
// first: an empty id with a Dynamic kind and no prefab must report "entityId", not "prefabId".
TEST(NetworkEntityIdentityTest, ConstructorChecksInOrder) {
    struct Case {
        std::string EntityId;
        Kind SpawnKind;
        std::string PrefabId;
        std::string Param;  // empty: valid
    };
    const Case cases[] = {
        {"box.1", Kind::Scene, "", ""},
        {"box.1", Kind::Scene, "  anything\t", ""},  // a scene entity keeps what it is given
        {"box.1", Kind::Dynamic, "prefab.box", ""},
        {"", Kind::Dynamic, "", "entityId"},
        {"   ", Kind::Scene, "", "entityId"},
        {std::string(129, 'a'), Kind::Scene, "", "entityId"},
        {"box.1", static_cast<Kind>(0), "", "spawnKind"},
        {"box.1", static_cast<Kind>(3), "", "spawnKind"},
        {"box.1", Kind::Dynamic, "", "prefabId"},
        {"box.1", Kind::Dynamic, "bad\"id", "prefabId"},
    };
    for (const auto& c : cases) {
        if (c.Param.empty()) {
            const NetworkEntityIdentity identity(c.EntityId, c.SpawnKind, c.PrefabId);
            EXPECT_EQ(identity.PrefabId(), c.PrefabId);
            continue;
        }
        // The temporary is built just for its exception, and reaching the next line is the
        // failure. The first handler takes the spawnKind cases and compares the parameter name
        // alone; the second also compares the message.
        try {
            NetworkEntityIdentity(c.EntityId, c.SpawnKind, c.PrefabId);
            ADD_FAILURE() << "accepted " << c.EntityId;
        } catch (const Foundation::ArgumentOutOfRangeError& error) {
            EXPECT_EQ(error.ParamName(), c.Param);
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_EQ(error.ParamName(), c.Param);
            EXPECT_STREQ(error.what(), c.Param == "entityId" ? "A bounded stable network entity ID is required."
                                                             : "Dynamic network entities require a stable prefab ID.");
        }
    }
}

// Each EXPECT_NE changes one field, by letter case or by kind, so a comparison that skips a field
// or folds case fails exactly one line.
TEST(NetworkEntityIdentityTest, EqualityIsOrdinalOverAllFields) {
    const NetworkEntityIdentity a("Box.1", Kind::Dynamic, "prefab.box");
    EXPECT_EQ(a, NetworkEntityIdentity("Box.1", Kind::Dynamic, "prefab.box"));
    EXPECT_EQ(a.Hash(), NetworkEntityIdentity("Box.1", Kind::Dynamic, "prefab.box").Hash());
    EXPECT_NE(a, NetworkEntityIdentity("box.1", Kind::Dynamic, "prefab.box"));
    EXPECT_NE(a, NetworkEntityIdentity("Box.1", Kind::Dynamic, "prefab.Box"));
    EXPECT_NE(a, NetworkEntityIdentity("Box.1", Kind::Scene, "prefab.box"));
}

TEST(NetworkEntityRegistryTest, RegistersLooksUpAndRemovesOnlyTheSameObject) {
    NetworkEntityRegistry<Item> registry;
    Item first{"first"};
    Item second{"second"};
    const NetworkEntityIdentity identity("shelf.1", Kind::Scene);
    registry.Register(identity, &first);
    EXPECT_EQ(registry.Count(), 1u);

    // The second identity differs in kind and prefab and carries another object, yet is refused,
    // because the map is keyed by the id alone.
    try {
        registry.Register(NetworkEntityIdentity("shelf.1", Kind::Dynamic, "prefab.x"), &second);
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Network entity ID 'shelf.1' is already registered.");
    }
    try {
        registry.Register(NetworkEntityIdentity("shelf.2", Kind::Scene), nullptr);
        ADD_FAILURE();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "value");
    }

    Item* found = nullptr;
    ASSERT_TRUE(registry.TryGet("shelf.1", found));
    EXPECT_EQ(found, &first);
    // found still points at first from the lookup above, so the null check that follows proves
    // that a miss clears the output.
    EXPECT_FALSE(registry.TryGet("Shelf.1", found));
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(registry.TryGet("", found));
    std::optional<NetworkEntityIdentity> foundIdentity;
    ASSERT_TRUE(registry.TryGetIdentity("shelf.1", foundIdentity));
    EXPECT_EQ(*foundIdentity, identity);
    EXPECT_FALSE(registry.TryGetIdentity("shelf.2", foundIdentity));
    EXPECT_FALSE(foundIdentity.has_value());

    EXPECT_FALSE(registry.Unregister("shelf.1", &second));  // another object under the id stays
    EXPECT_EQ(registry.Count(), 1u);
    // The second removal with the same arguments returns false, as the entry is already gone.
    EXPECT_TRUE(registry.Unregister("shelf.1", &first));
    EXPECT_FALSE(registry.Unregister("shelf.1", &first));
    EXPECT_EQ(registry.Count(), 0u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Multiplayer::Core
