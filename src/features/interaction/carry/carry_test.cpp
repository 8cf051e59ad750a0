/*
 * Exercises picking up, holding and dropping items between a PlayerCarrySlot and CarryableEntity
 * objects in a started engine. Three routes are covered: local pickup and drop, requests sent
 * through an IAuthoritativeCarryableAction on the item, and the ApplyAuthoritative calls that
 * carry out a host's decision. The CarryTest fixture provides a player, a hold socket and a
 * counter of CarryChanged events, by which tests tell a change from a refusal. Collider flags,
 * body settings and poses are checked repeatedly, because a pickup switches physics off and a drop
 * has to bring back what was there before.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"

namespace Quorvane::Pellowick::Features::Interaction {
namespace {

using Engine::Quat;
using Engine::Vec3;
namespace Physics = Engine::Physics;

void ExpectNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// A quaternion and its negative describe the same rotation, so for unit quaternions a dot product
// of 1 or -1 means equal; comparing components would reject the negated one.
void ExpectSameRotation(Quat actual, Quat expected) { EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.0f, 1e-4f); }

// Records the requests an authority-backed carryable sends.
class FakeAuthoritativeAction final : public Engine::Component, public IAuthoritativeCarryableAction {
public:
    // False makes the item behave as if it had no action at all, while Accept below is the answer
    // given to both kinds of request.
    bool Authority = true;
    bool Accept = true;
    int PickupRequests = 0;
    int DropRequests = 0;
    Vec3 RequestedPosition{0.0f};

    bool UsesAuthority() const override { return Authority; }
    // Only counts and answers. The slot is left alone, so nothing is held until the test applies
    // the host's decision itself.
    bool TryRequestPickup(PlayerCarrySlot&) override {
        ++PickupRequests;
        return Accept;
    }
    bool TryRequestDrop(PlayerCarrySlot&, Vec3 position, Quat) override {
        ++DropRequests;
        // Kept so that a test can see the requested position arrive; the rotation is not recorded.
        RequestedPosition = position;
        return Accept;
    }
};

// The engine starts before the fixture's members are made.
class StartedEngineTest : public Engine::Testing::EngineTest {
protected:
    // A base class is constructed before the members of a derived fixture, so starting the engine
    // here makes _engine usable in initializers such as those of CarryTest. In SetUp it would come
    // too late for them.
    StartedEngineTest() { EngineTest::SetUp(); }
    // GoogleTest calls SetUp after construction; the empty override keeps the engine from being
    // started a second time.
    void SetUp() override {}
};

class CarryTest : public StartedEngineTest {
protected:
    // These members are initialized in declaration order, and the order matters: the socket and
    // the slot need the player, and the subscription needs both the slot and the counter.
    Engine::SceneObject& _player = _engine.CreateObject("Player");
    Engine::SceneObject& _socket = _player.CreateChild("ViewHoldSocket");
    PlayerCarrySlot& _slot = _player.AddComponent<PlayerCarrySlot>();
    int _changes = 0;
    Foundation::Subscription _changed = _slot.CarryChanged().Subscribe([this] { ++_changes; });

    void SetUp() override {
        // The raised and tilted socket makes a copied pose visible, since an item that kept its
        // own position or rotation would fail the comparison.
        _socket.GetTransform().SetPosition(Vec3(0.0f, 1.6f, 0.5f));
        _socket.GetTransform().SetRotation(Engine::Euler(10.0f, 30.0f, 0.0f));
        _slot.BindViewHoldSocket(&_socket.GetTransform());
    }

    // A box with a solid collider, a trigger child, a disabled collider and a dynamic body.
    CarryableEntity& MakeBox(std::string name = "Box") {
        auto& box = _engine.CreateObject(std::move(name));
        box.GetTransform().SetPosition(Vec3(3.0f, 0.5f, 2.0f));
        box.AddComponent<Physics::BoxCollider>(Vec3(1.0f, 0.5f, 0.8f));
        // The trigger, and the disabled collider after it, are larger than the solid box, so
        // counting either one would show up in the drop bounds.
        box.CreateChild("Trigger").AddComponent<Physics::BoxCollider>(Vec3(4.0f)).SetIsTrigger(true);
        box.CreateChild("Off").AddComponent<Physics::BoxCollider>(Vec3(9.0f)).SetEnabled(false);
        auto& body = box.AddComponent<Physics::RigidBody>();
        // A moving body lets a test see that a pickup stops it.
        body.SetLinearVelocity(Vec3(1.0f, 2.0f, 3.0f));
        return box.AddComponent<CarryableEntity>();
    }

    static std::vector<bool> EnabledFlags(const CarryableEntity& item) {
        std::vector<bool> flags;
        // For an item from MakeBox the flags come out as solid, trigger, disabled, so {true, true,
        // false} is its untouched state.
        for (auto* collider : item.Object().GetComponentsInChildren<Physics::Collider>(true)) {
            flags.push_back(collider->Enabled());
        }
        return flags;
    }
};

TEST_F(CarryTest, LocalPickupDisablesPhysicsAndDropRestoresItAtThePose) {
    auto& item = MakeBox();
    auto& body = *item.Object().GetComponent<Physics::RigidBody>();

    ASSERT_TRUE(item.TryPickup(&_slot));
    EXPECT_EQ(_slot.HeldEntity(), &item);
    EXPECT_FALSE(item.IsAvailable());
    EXPECT_EQ(_changes, 1);
    // The pickup switches off the trigger as well as the solid collider; the third was off
    // already.
    EXPECT_EQ(EnabledFlags(item), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(body.IsKinematic());
    EXPECT_FALSE(body.UseGravity());
    ExpectNear(body.LinearVelocity(), Vec3(0.0f));
    // This item has no grip set, so its own origin lands on the socket.
    ExpectNear(item.GetTransform().Position(), _socket.GetTransform().Position());
    ExpectSameRotation(item.GetTransform().Rotation(), _socket.GetTransform().Rotation());

    Engine::Bounds drop;
    std::uint32_t mask = 0;
    ASSERT_TRUE(item.TryGetDropGeometry(drop, mask));
    // The size (1.0, 0.5, 0.8) halves to the extents (0.5, 0.25, 0.4) around the item's origin.
    // The solid collider counts even though the pickup has disabled it, so its state from before
    // the pickup must decide.
    EXPECT_EQ(drop, (Engine::Bounds{Vec3(0.0f), Vec3(0.5f, 0.25f, 0.4f)}))
        << "the trigger and the disabled one stay out";
    EXPECT_EQ(mask, Physics::AllLayers);

    const Quat rotation = Engine::Euler(0.0f, 90.0f, 0.0f);
    ASSERT_TRUE(_slot.TryDropHeld(Vec3(1.0f, 0.0f, 4.0f), rotation));
    EXPECT_FALSE(_slot.HasHeldEntity());
    EXPECT_EQ(_changes, 2);
    EXPECT_TRUE(item.IsAvailable());
    ExpectNear(item.GetTransform().Position(), Vec3(1.0f, 0.0f, 4.0f));
    ExpectSameRotation(item.GetTransform().Rotation(), rotation);
    // The flags return to their earlier values instead of all being switched on, so the third
    // stays off.
    EXPECT_EQ(EnabledFlags(item), (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(body.IsKinematic());
    EXPECT_TRUE(body.UseGravity());
    // The velocity (1, 2, 3) from before the pickup does not come back: the item is put down at
    // rest.
    ExpectNear(body.LinearVelocity(), Vec3(0.0f));
    EXPECT_FALSE(item.TryGetDropGeometry(drop, mask)) << "only while held";
    EXPECT_FALSE(item.TryDrop(Vec3(0.0f), Engine::IdentityRotation())) << "already lying in the world";
}

TEST_F(CarryTest, AKinematicBodyStaysKinematicWithoutGravityAfterTheDrop) {
    auto& item = MakeBox();
    auto& body = *item.Object().GetComponent<Physics::RigidBody>();
    // Both settings are the opposite of those expected after the drop in the test above, so a drop
    // that wrote fixed values instead of restoring the old ones would fail here.
    body.SetIsKinematic(true);
    body.SetUseGravity(false);
    ASSERT_TRUE(_slot.TryCarry(&item));
    ASSERT_TRUE(_slot.TryDropHeld(Vec3(0.0f), Engine::IdentityRotation()));
    EXPECT_TRUE(body.IsKinematic());
    EXPECT_FALSE(body.UseGravity());
}

TEST_F(CarryTest, ABusySlotOrAMissingSocketRefusesWithoutAnEvent) {
    auto& first = MakeBox("First");
    auto& second = MakeBox("Second");
    ASSERT_TRUE(first.TryPickup(&_slot));
    EXPECT_FALSE(_slot.CanAccept(&second));
    EXPECT_FALSE(second.TryPickup(&_slot));
    EXPECT_TRUE(second.IsAvailable());
    EXPECT_FALSE(second.TryPickup(nullptr));
    EXPECT_FALSE(_slot.CanAccept(nullptr));
    // Still the one event of the first pickup; none of the refusals raised another.
    EXPECT_EQ(_changes, 1);

    // A socket is bound per slot. Without one, both the local carry and the host's carry are
    // refused and the item stays available.
    auto& bare = _engine.CreateObject("Bare").AddComponent<PlayerCarrySlot>();
    EXPECT_FALSE(bare.TryCarry(&second)) << "no socket bound";
    EXPECT_FALSE(bare.ApplyAuthoritativeCarry(&second));
    EXPECT_TRUE(second.IsAvailable());
    EXPECT_FALSE(bare.TryDropHeld(Vec3(0.0f), Engine::IdentityRotation())) << "nothing held";
    // A null socket raises an error, unlike a null item, which is merely answered with false.
    try {
        bare.BindViewHoldSocket(nullptr);
        FAIL() << "expected an error";
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "viewHoldSocket");
    }
}

TEST_F(CarryTest, TheGripLandsAtTheSocketAndTheProxyOverridesTheSocket) {
    auto& item = MakeBox();
    auto& grip = item.Object().CreateChild("Grip");
    // The grip is shifted and turned against the item, so the item's own pose has to be worked out
    // backwards for the grip to meet the socket.
    grip.GetTransform().SetLocalPosition(Vec3(0.2f, -0.3f, 0.1f));
    grip.GetTransform().SetLocalRotation(Engine::Euler(0.0f, 0.0f, 40.0f));
    item.SetFirstPersonGrip(&grip.GetTransform());
    ASSERT_TRUE(item.TryPickup(&_slot));
    ExpectNear(grip.GetTransform().Position(), _socket.GetTransform().Position());
    ExpectSameRotation(grip.GetTransform().Rotation(), _socket.GetTransform().Rotation());

    _socket.GetTransform().SetPosition(Vec3(-2.0f, 1.0f, 0.0f));
    // The held item is brought to the moved socket by this call, which places the grip there
    // again.
    _slot.TickHeldPresentation();
    ExpectNear(grip.GetTransform().Position(), Vec3(-2.0f, 1.0f, 0.0f));

    auto& proxy = _engine.CreateObject("Proxy");
    proxy.GetTransform().SetPosition(Vec3(7.0f, 0.0f, 0.0f));
    // Binding takes effect at once, without a tick. With a proxy the item's own origin goes to the
    // pose, not its grip, which is why the item itself is expected at x = 7.
    _slot.BindPresentationProxy(&proxy.GetTransform());
    ExpectNear(item.GetTransform().Position(), Vec3(7.0f, 0.0f, 0.0f));
    // Null removes the proxy, and the grip is back at the socket, again without a tick.
    _slot.BindPresentationProxy(nullptr);
    ExpectNear(grip.GetTransform().Position(), Vec3(-2.0f, 1.0f, 0.0f));
}

TEST_F(CarryTest, TheDropBoxIsInTheItemsFrameWithScaleAndTheMaskFollowsTheLayerRules) {
    auto& object = _engine.CreateObject("Crate");
    object.GetTransform().SetPosition(Vec3(5.0f, 1.0f, -2.0f));
    object.GetTransform().SetRotation(Engine::Euler(0.0f, 90.0f, 0.0f));
    object.GetTransform().SetLocalScale(Vec3(2.0f));
    object.SetLayer(3);
    object.AddComponent<Physics::BoxCollider>(Vec3(1.0f, 2.0f, 3.0f), Vec3(0.0f, 0.5f, 0.0f));
    auto& item = object.AddComponent<CarryableEntity>();
    _engine.Physics().IgnoreLayerCollision(3, 7);

    ASSERT_TRUE(item.TryPickup(&_slot));
    Engine::Bounds drop;
    std::uint32_t mask = 0;
    ASSERT_TRUE(item.TryGetDropGeometry(drop, mask));
    // The box is given in the item's axes, without its position or 90 degree turn but with its
    // scale of 2. The collider center (0, 0.5, 0) becomes (0, 1, 0), and the half size (0.5, 1,
    // 1.5) becomes (1, 2, 3).
    ExpectNear(drop.Center, Vec3(0.0f, 1.0f, 0.0f));
    ExpectNear(drop.Extents, Vec3(1.0f, 2.0f, 3.0f));
    // The item is on layer 3, which ignores layer 7, so bit 7 alone is cleared.
    EXPECT_EQ(mask, Physics::AllLayers & ~(1u << 7));
}

TEST_F(CarryTest, AnItemWithOnlyTriggersHasNoDropBoxButCanStillBeDroppedAtAPose) {
    auto& object = _engine.CreateObject("Flyers");
    object.AddComponent<Physics::SphereCollider>(0.5f).SetIsTrigger(true);
    auto& item = object.AddComponent<CarryableEntity>();
    ASSERT_TRUE(item.TryPickup(&_slot));
    Engine::Bounds drop;
    std::uint32_t mask = 0;
    // Triggers do not count towards the bounds, so there is no box to report, but a drop at a
    // given pose does not depend on one.
    EXPECT_FALSE(item.TryGetDropGeometry(drop, mask));
    EXPECT_TRUE(_slot.TryDropHeld(Vec3(1.0f), Engine::IdentityRotation()));
}

TEST_F(CarryTest, AuthorityBackedItemsChangeOnlyWithTheHostsDecisions) {
    auto& item = MakeBox();
    auto& action = item.Object().AddComponent<FakeAuthoritativeAction>();

    // True means that the request was accepted, not that the item is held; slot and item stay as
    // they were until ApplyAuthoritativeCarry.
    EXPECT_TRUE(item.TryPickup(&_slot));
    EXPECT_EQ(action.PickupRequests, 1);
    EXPECT_FALSE(_slot.HasHeldEntity());
    EXPECT_TRUE(item.IsAvailable());

    ASSERT_TRUE(_slot.ApplyAuthoritativeCarry(&item));
    EXPECT_EQ(_slot.HeldEntity(), &item);
    EXPECT_EQ(_changes, 1);
    // The same decision may be applied twice: the second call succeeds and changes nothing.
    EXPECT_TRUE(_slot.ApplyAuthoritativeCarry(&item)) << "already held";
    EXPECT_EQ(_changes, 1) << "no event without a change";

    EXPECT_TRUE(_slot.TryDropHeld(Vec3(2.0f, 0.0f, 0.0f), Engine::IdentityRotation()));
    EXPECT_EQ(action.DropRequests, 1);
    ExpectNear(action.RequestedPosition, Vec3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(_slot.HeldEntity(), &item) << "kept until the decision arrives";
    action.Accept = false;
    EXPECT_FALSE(_slot.TryDropHeld(Vec3(0.0f), Engine::IdentityRotation())) << "a refused request reports false";

    // The decision takes effect regardless of the request just refused, and it restores the
    // colliders as a local drop does.
    ASSERT_TRUE(_slot.ApplyAuthoritativeDrop(&item, Vec3(2.0f, 0.0f, 0.0f), Engine::IdentityRotation()));
    EXPECT_FALSE(_slot.HasHeldEntity());
    EXPECT_TRUE(item.IsAvailable());
    EXPECT_EQ(EnabledFlags(item), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(_changes, 2);

    // The setting is consulted again for this pickup, which is now carried out locally; the
    // request count stays at 1.
    action.Authority = false;
    EXPECT_TRUE(item.TryPickup(&_slot)) << "an action that does not use the host leaves the item plain";
    EXPECT_EQ(action.PickupRequests, 1);
}

TEST_F(CarryTest, ApplyAuthoritativeCarryRefusesAnotherItemOrAnItemHeldElsewhere) {
    auto& held = MakeBox("Held");
    auto& other = MakeBox("Other");
    ASSERT_TRUE(_slot.ApplyAuthoritativeCarry(&held));
    EXPECT_FALSE(_slot.ApplyAuthoritativeCarry(&other));
    EXPECT_FALSE(_slot.ApplyAuthoritativeCarry(nullptr));
    // Emptying the hand first means that the refusal below comes from the item being unavailable,
    // not from a busy slot.
    EXPECT_TRUE(_slot.ApplyAuthoritativeRelease(&held));
    ASSERT_TRUE(other.ApplyAuthoritativeUnavailable());
    EXPECT_FALSE(_slot.ApplyAuthoritativeCarry(&other)) << "somebody else holds it";
    // One event for the carry and one for the release; the refusals add none.
    EXPECT_EQ(_changes, 2);
}

TEST_F(CarryTest, ApplyAuthoritativeDropMovesAnItemInTheWorldWithoutTouchingItsPhysics) {
    auto& item = MakeBox();
    auto& body = *item.Object().GetComponent<Physics::RigidBody>();
    // The item was never held, so no physics was switched off and none needs restoring. The slot's
    // hand does not change either, hence no event.
    ASSERT_TRUE(_slot.ApplyAuthoritativeDrop(&item, Vec3(9.0f, 0.0f, 0.0f), Engine::IdentityRotation()));
    ExpectNear(item.GetTransform().Position(), Vec3(9.0f, 0.0f, 0.0f));
    EXPECT_EQ(EnabledFlags(item), (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(body.IsKinematic());
    EXPECT_EQ(_changes, 0);
    EXPECT_FALSE(_slot.ApplyAuthoritativeDrop(nullptr, Vec3(0.0f), Engine::IdentityRotation()));
}

TEST_F(CarryTest, AnItemHeldElsewhereComesBackWhenTheHostPutsItDown) {
    auto& item = MakeBox();
    const Vec3 before = item.GetTransform().Position();
    // Takes the item out of play without any slot: its colliders go off while it keeps its place.
    ASSERT_TRUE(item.ApplyAuthoritativeUnavailable());
    EXPECT_FALSE(item.IsAvailable());
    ExpectNear(item.GetTransform().Position(), before);
    EXPECT_EQ(EnabledFlags(item), (std::vector<bool>{false, false, false}));
    // The second call must not record the switched-off colliders as the state to restore. The
    // flags checked after the drop below would then all be false.
    EXPECT_TRUE(item.ApplyAuthoritativeUnavailable()) << "always true";

    ASSERT_TRUE(_slot.ApplyAuthoritativeDrop(&item, Vec3(0.0f, 2.0f, 0.0f), Engine::IdentityRotation()));
    EXPECT_TRUE(item.IsAvailable());
    EXPECT_EQ(EnabledFlags(item), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(_changes, 0) << "not this slot's item";

    ASSERT_TRUE(item.ApplyAuthoritativeUnavailable());
    // The item can also be put back directly, without going through a slot.
    ASSERT_TRUE(item.ApplyAuthoritativeAvailable(Vec3(1.0f, 0.0f, 0.0f), Engine::IdentityRotation()));
    EXPECT_TRUE(item.IsAvailable());
    ExpectNear(item.GetTransform().Position(), Vec3(1.0f, 0.0f, 0.0f));
}

TEST_F(CarryTest, ReleaseEmptiesTheHandAndLeavesTheItemOutOfTheWorld) {
    auto& item = MakeBox();
    auto& other = MakeBox("Other");
    EXPECT_FALSE(_slot.ApplyAuthoritativeRelease(&item)) << "not held";
    ASSERT_TRUE(_slot.TryCarry(&item));
    EXPECT_FALSE(_slot.ApplyAuthoritativeRelease(&other));
    // Unlike a drop, a release restores nothing: the colliders stay off and the item remains
    // unavailable.
    ASSERT_TRUE(_slot.ApplyAuthoritativeRelease(&item));
    EXPECT_FALSE(_slot.HasHeldEntity());
    EXPECT_FALSE(item.IsAvailable());
    EXPECT_EQ(EnabledFlags(item), (std::vector<bool>{false, false, false}));
    // The carry and the successful release count; the two refused releases do not.
    EXPECT_EQ(_changes, 2);
}

TEST_F(CarryTest, DestroyingTheSlotPutsTheItemDownWhereItIsWithoutAnEvent) {
    auto& item = MakeBox();
    ASSERT_TRUE(_slot.TryCarry(&item));
    const Vec3 held = item.GetTransform().Position();
    // The item must not be left with its physics off when its holder disappears, so it becomes
    // available again at the pose it was held in.
    _slot.DestroyImmediate();
    EXPECT_TRUE(item.IsAvailable());
    ExpectNear(item.GetTransform().Position(), held);
    EXPECT_EQ(EnabledFlags(item), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(_changes, 1);
}

TEST_F(CarryTest, ConfigureIdentityChecksTheIdsAndRefusesWhileHeld) {
    auto& item = MakeBox();
    // The blanks and the tab around the ids are trimmed before they are stored.
    item.ConfigureIdentity("  box.42 ", CarryableKind::OrderBox, " order.7\t");
    EXPECT_EQ(item.Identity(), (CarryableIdentity{"box.42", CarryableKind::OrderBox, "order.7"}));

    struct Case {
        const char* EntityId;
        const char* ContentId;
        const char* Param;
        const char* Message;
    };
    // Each row has one bad id, so the parameter name and message show which check refused it.
    // U+3000, the ideographic space, counts as white space too.
    for (const Case& bad : {Case{"", "c", "entityId", "A stable entity ID is required."},
                            Case{" \n", "c", "entityId", "A stable entity ID is required."},
                            Case{"e", "", "contentId", "A stable content ID is required."},
                            Case{"e", "\u3000", "contentId", "A stable content ID is required."}}) {
        try {
            item.ConfigureIdentity(bad.EntityId, CarryableKind::Tool, bad.ContentId);
            ADD_FAILURE() << "accepted " << bad.Param;
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_EQ(error.ParamName(), bad.Param);
            EXPECT_STREQ(error.what(), bad.Message);
        }
    }

    ASSERT_TRUE(_slot.TryCarry(&item));
    try {
        item.ConfigureIdentity("other", CarryableKind::Tool, "tool.broom");
        ADD_FAILURE() << "changed while held";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "A held carryable identity cannot be changed.");
    }
    // Neither the four refused calls nor the attempt while held altered the identity set at the
    // start.
    EXPECT_EQ(item.Identity(), (CarryableIdentity{"box.42", CarryableKind::OrderBox, "order.7"}));
}

TEST_F(CarryTest, SceneValuesFallBackToTheDefaults) {
    auto& item = MakeBox();
    // Blank values are replaced here, whereas ConfigureIdentity raises an error for them. The
    // default content id follows the kind: tool.test for a Tool, product.test for the ProductBox
    // below.
    item.SetSceneValues(" ", CarryableKind::Tool, "", "");
    EXPECT_EQ(item.Identity(), (CarryableIdentity{"carryable.test", CarryableKind::Tool, "tool.test"}));
    EXPECT_EQ(item.DisplayName(), "测试携带物");
    // Each value falls back on its own: the id is trimmed to a and the name is kept, while only
    // the blank content id takes its default.
    item.SetSceneValues(" a ", CarryableKind::ProductBox, "\t", "扫帚");
    EXPECT_EQ(item.Identity(), (CarryableIdentity{"a", CarryableKind::ProductBox, "product.test"}));
    EXPECT_EQ(item.DisplayName(), "扫帚");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Interaction
