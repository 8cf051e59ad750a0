/*
 * Drives ProductBoxEntity and NetworkCarryableEntity on a started engine, with FakeCarryRequests
 * in the place of the inventory runtime. Each test builds its objects from components, makes calls
 * on them and then reads the result from the carton's presentation, the recorded requests, the
 * carry slot or the log. Pick-ups and drops run from the slot or target through the carryable to
 * the entity and end as a recorded request. The slot changes only when a test applies the host's
 * commit itself.
 */
#include "features/inventory/view/boxes/product_box_entity.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "engine/core/engine_instance.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/ui/canvas.hpp"
#include "core/foundation/errors.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/shared/catalogs_for_tests.hpp"
#include "features/inventory/view/boxes/network_carryable_entity.hpp"
#include "features/inventory/view/boxes/product_box_fixture_for_tests.hpp"
#include "presentation/multiplayer_scene/network_entity.hpp"
#include "presentation/multiplayer_scene/network_physics_body.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {
namespace {

using Engine::SceneObject;
using Engine::Vec3;
using Interaction::CarryableEntity;
using Interaction::CarryableKind;
using Interaction::PlayerCarrySlot;

// Accepts exactly 32 lowercase hex digits. An empty id or one with dashes fails, the first on its
// length and the second on its length or its characters.
bool IsRequestId(const std::string& id) {
    if (id.size() != 32) {
        return false;
    }
    for (char c : id) {
        // isxdigit takes both cases, so the second check is what turns "A" to "F" away. The casts
        // matter because these functions are undefined for a negative char.
        if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// Members are initialised in the order they are declared, after the base class. The catalog must
// therefore stay above the product id read from it, and the player above the slot that lives on
// it.
class ProductBoxEntityTest : public Testing::ProductBoxTest {
protected:
    std::shared_ptr<Shared::ProductCatalog> _catalog = MakeCatalog();
    std::string _productId = _catalog->Bindings().front()->ProductId();
    Testing::FakeCarryRequests _runtime;
    SceneObject& _player = _engine.CreateObject("Player");
    PlayerCarrySlot& _slot = _player.AddComponent<PlayerCarrySlot>();

    void SetUp() override { _slot.BindViewHoldSocket(&_player.CreateChild("Socket").GetTransform()); }

    // Runs from a member initialiser, before the runtime, player and slot exist, so it may use
    // only what the base class provides. Every product gets a unit model, without which an open
    // carton shows no units.
    std::shared_ptr<Shared::ProductCatalog> MakeCatalog() {
        std::shared_ptr<Shared::ProductCatalog> catalog = Shared::Testing::DefaultProductCatalog();
        for (const auto& binding : catalog->Bindings()) {
            binding->SetUnitDisplayModel(CubeTemplate(binding->ProductId()));
            binding->SetIcon(std::make_shared<Engine::Sprite>(binding->ProductId() + ".icon"));
        }
        return catalog;
    }

    // A box as the scene sets it up: a solid collider, a body, a carryable, a carton, a label canvas.
    struct Box {
        SceneObject* Object;
        ProductBoxEntity* Entity;
        CarryableEntity* Carryable;
        Carton Model;
        Engine::Canvas* Label;
    };

    // The entity is added last, when the collider, body, carryable and carton are already on the
    // object. It is never handed the carryable or the presentation; the first test expects it to
    // find both by itself.
    Box MakeBox(const std::string& id = "box.1") {
        Box box{};
        box.Object = &_engine.CreateObject(id);
        box.Object->AddComponent<Engine::Physics::BoxCollider>(Vec3(0.5f));
        box.Object->AddComponent<Engine::Physics::RigidBody>();
        box.Carryable = &box.Object->AddComponent<CarryableEntity>();
        // The box's identity lives in the carryable: the tests read this id and product id back
        // through the entity's BoxEntityId and ProductId.
        box.Carryable->SetSceneValues(id, CarryableKind::ProductBox, _productId, "Box");
        box.Model = MakeCarton(false, box.Object);
        SceneObject& visual = box.Object->CreateChild("Visual");
        box.Label = &visual.CreateChild("Label").AddComponent<Engine::Canvas>();
        box.Entity = &box.Object->AddComponent<ProductBoxEntity>();
        // "Visual" becomes the root that stack falls move, which is why the fall test looks that
        // child up by name.
        box.Entity->ConfigurePresentationAssets(&visual, CubeTemplate("Proxy"));
        return box;
    }
};

TEST_F(ProductBoxEntityTest, TheBoxShowsItsProductCountAndOpenState) {
    Box box = MakeBox();
    auto& entity = *box.Entity;
    ProductBoxPresentation& own = *box.Model.Presentation;
    EXPECT_EQ(entity.Presentation(), &own);
    EXPECT_EQ(entity.Carryable(), box.Carryable);

    // The catalog comes before the state, because the entity needs it to turn its product id into
    // a product whose units can be drawn.
    entity.ConfigureCatalog(_catalog);
    std::shared_ptr<const Shared::ProductDefinition> product;
    // An ASSERT, since the lines below dereference the product.
    ASSERT_TRUE(entity.TryGetProduct(product));
    EXPECT_EQ(own.ContentIcon(), product->Icon()) << "the catalog refreshes the icon";
    EXPECT_EQ(entity.PromptSubject(), product->DisplayName());
    EXPECT_EQ(entity.BoxEntityId(), "box.1");
    EXPECT_EQ(entity.ProductId(), _productId);

    entity.ConfigureState(5, 24, true);
    EXPECT_TRUE(own.IsOpen());
    EXPECT_EQ(own.VisibleUnitCount(), 5u);
    entity.ConfigureState(3, 24);
    EXPECT_TRUE(own.IsOpen()) << "keeps the open state";
    EXPECT_EQ(own.VisibleUnitCount(), 3u);
    EXPECT_EQ(entity.RemainingQuantity(), 3);
    EXPECT_EQ(entity.Capacity(), 24);
    EXPECT_TRUE(entity.IsConfigured());
    // Closing releases the unit visuals, so the visible count drops to 0 although the quantity
    // passed is still 3. VisibleUnitCount is no measure of the stock in a closed box.
    entity.ConfigureState(3, 24, false);
    EXPECT_EQ(own.VisibleUnitCount(), 0u);
}

TEST_F(ProductBoxEntityTest, ConfigurationChecksItsArguments) {
    Box box = MakeBox();
    ProductBoxEntity& entity = *box.Entity;
    // A known valid state, 0 of 1, against which the refused calls below can be seen to change
    // nothing.
    entity.ConfigureState(0, 1);
    struct Case {
        std::int32_t Units;
        std::int32_t Capacity;
        const char* Param;
    };
    // One case for each bound: 2 is more than the capacity of 1, -1 is below zero, and 0 of 0 has
    // a fitting quantity but a capacity under 1.
    for (const Case& test :
         {Case{2, 1, "remainingQuantity"}, Case{-1, 4, "remainingQuantity"}, Case{0, 0, "capacity"}}) {
        try {
            entity.ConfigureState(test.Units, test.Capacity);
            // Reached only when nothing was thrown; FAIL also leaves the test at once.
            FAIL() << test.Units << " of " << test.Capacity;
        } catch (const Foundation::ArgumentOutOfRangeError& error) {
            EXPECT_EQ(error.ParamName(), test.Param);
        }
    }
    EXPECT_EQ(entity.RemainingQuantity(), 0) << "a refused state changes nothing";
    // Scene values are corrected where ConfigureState would throw: the capacity 0 is raised to 1,
    // then the quantity 9 is cut to that 1.
    entity.SetSceneValues(9, 0);
    EXPECT_EQ(entity.Capacity(), 1) << "scene values are clamped";
    EXPECT_EQ(entity.RemainingQuantity(), 1);
    // Returns the name carried by the error, or an empty string when the call did not throw, so a
    // missing check shows up as a mismatch. Any other exception passes through and fails the test.
    // Both returns must have the same type for the lambda to compile.
    const auto nullNamed = [](auto&& call) {
        try {
            call();
        } catch (const Foundation::ArgumentNullError& error) {
            return error.ParamName();
        }
        return std::string();
    };
    EXPECT_EQ(nullNamed([&] { entity.ConfigureCatalog(nullptr); }), "catalog");
    // This call and the next each pass one null beside one valid argument, so the reported name
    // shows which check fired.
    EXPECT_EQ(nullNamed([&] { entity.ConfigurePresentationAssets(nullptr, CubeTemplate()); }), "worldPresentationRoot");
    EXPECT_EQ(nullNamed([&] { entity.ConfigurePresentationAssets(box.Object, nullptr); }), "remoteCarryProxyPrefab");

    // Without a carryable: empty ids, not configured, no product.
    auto& bare = _engine.CreateObject("Bare").AddComponent<ProductBoxEntity>();
    bare.ConfigureCatalog(_catalog);
    EXPECT_EQ(bare.BoxEntityId(), "");
    EXPECT_EQ(bare.ProductId(), "");
    EXPECT_FALSE(bare.IsConfigured());
    EXPECT_EQ(bare.PromptSubject(), "");

    // A tool carryable is reported.
    auto& tool = _engine.CreateObject("Broom");
    // The kind is set before the box component is added, and the report is expected with no
    // further call. It is a log entry, not an exception.
    tool.AddComponent<CarryableEntity>().SetSceneValues("tool.1", CarryableKind::Tool, "tool.broom", "Broom");
    tool.AddComponent<ProductBoxEntity>();
    EXPECT_TRUE(_logSink->Contains("ProductBoxEntity 'Broom' requires CarryableKind.ProductBox."));
}

TEST_F(ProductBoxEntityTest, TheInteractionRuntimePicksTheBoxUpThroughTheHost) {
    Box box = MakeBox();
    auto& target = box.Object->AddComponent<Interaction::InteractionTarget>();
    box.Entity->ConfigureCatalog(_catalog);

    // Not networked: a plain local pick-up.
    EXPECT_FALSE(box.Entity->UsesAuthority());

    // Setting the runtime makes the entity the carryable's authoritative action. From here an
    // interaction with the target becomes a request and no longer a local pick-up.
    box.Entity->SetNetworkRuntime(&_runtime);
    EXPECT_TRUE(box.Carryable->AuthoritativeAction() == box.Entity);
    // True means that the runtime accepted the request, not that the box is held.
    ASSERT_TRUE(target.TryInteract(&_slot));
    ASSERT_EQ(_runtime.Requests.size(), 1u);
    EXPECT_FALSE(_runtime.Requests[0].Drop);
    EXPECT_EQ(_runtime.Requests[0].EntityId, "box.1");
    EXPECT_TRUE(IsRequestId(_runtime.Requests[0].RequestId)) << _runtime.Requests[0].RequestId;
    EXPECT_FALSE(_slot.HasHeldEntity()) << "the hand changes only when the host's commit arrives";

    // The host's commit: the slot holds the box; a drop is requested, not done.
    ASSERT_TRUE(_slot.ApplyAuthoritativeCarry(box.Carryable));
    EXPECT_FALSE(box.Entity->TryRequestPickup(_slot)) << "the carryable is held";
    ASSERT_TRUE(_slot.TryDropHeld(Vec3(1.0f, 0.0f, 2.0f), Engine::IdentityRotation()));
    // Two requests are the first pick-up and this drop. The count also proves that the pick-up
    // refused just above sent nothing.
    ASSERT_EQ(_runtime.Requests.size(), 2u);
    EXPECT_TRUE(_runtime.Requests[1].Drop);
    EXPECT_EQ(_runtime.Requests[1].Position, Vec3(1.0f, 0.0f, 2.0f));
    EXPECT_FALSE(_runtime.Requests[1].ReturnToStorage);
    EXPECT_NE(_runtime.Requests[1].RequestId, _runtime.Requests[0].RequestId);
    EXPECT_TRUE(_slot.HasHeldEntity());

    // A drop for a slot holding another carryable is refused without a message.
    Box other = MakeBox("box.2");
    other.Entity->SetNetworkRuntime(&_runtime);
    EXPECT_FALSE(other.Entity->TryRequestDrop(_slot, Vec3(0.0f), Engine::IdentityRotation()));
    EXPECT_FALSE(other.Entity->TryRequestPickup(_slot)) << "the slot is busy";
    EXPECT_EQ(_runtime.Requests.size(), 2u);

    // The runtime's refusal is passed on.
    _runtime.Accept = false;
    EXPECT_FALSE(box.Entity->TryRequestDrop(_slot, Vec3(0.0f), Engine::IdentityRotation()));
    // Without a runtime there is nobody to ask, and the drop fails even though the right box is
    // held.
    box.Entity->SetNetworkRuntime(nullptr);
    EXPECT_FALSE(box.Entity->TryRequestDrop(_slot, Vec3(0.0f), Engine::IdentityRotation()));
}

TEST_F(ProductBoxEntityTest, TheDeliveryStackSwitchesLabelsAndTheTrigger) {
    Box box = MakeBox();
    ProductBoxEntity& entity = *box.Entity;
    // The solid collider from MakeBox. It changes roles with the stack: the box's own body outside
    // it, an interaction trigger within it.
    auto* collider = box.Object->GetComponent<Engine::Physics::BoxCollider>();
    EXPECT_FALSE(entity.OwnsInteractionCollider(*collider));
    entity.SetDeliveryStack(true);
    EXPECT_TRUE(entity.UsingPrintedLabels());
    EXPECT_FALSE(box.Label->Enabled());
    EXPECT_TRUE(collider->IsTrigger());
    EXPECT_TRUE(entity.OwnsInteractionCollider(*collider));
    EXPECT_FALSE(entity.IsOwnBodyCollider(*collider));
    // Leaving the stack has to undo every switch, or the box would keep a trigger for a body and a
    // hidden label.
    entity.SetDeliveryStack(false);
    EXPECT_TRUE(box.Label->Enabled());
    EXPECT_FALSE(collider->IsTrigger());
    EXPECT_FALSE(entity.OwnsInteractionCollider(*collider));
}

TEST_F(ProductBoxEntityTest, StackFallsSettleOnUnscaledTimeAtTheFirstRestHeight) {
    Box box = MakeBox();
    ProductBoxEntity& entity = *box.Entity;
    SceneObject& visual = *box.Object->FindChild("Visual");
    // A rest height other than zero, so that returning to rest can be told apart from a reset to
    // the origin.
    visual.GetTransform().SetLocalPosition(Vec3(0.0f, 0.2f, 0.0f));
    _engine.Time().SetTimeScale(0.0);

    // A fall of no height starts no animation.
    entity.AnimateStackFall(0.0f);
    EXPECT_FALSE(entity.IsFalling());
    // The visual is raised at once, before any step: 0.2 + 0.5 = 0.7. It then sinks back to 0.2.
    entity.AnimateStackFall(0.5f);
    EXPECT_NEAR(visual.GetTransform().LocalPosition().y, 0.7f, 1e-5f);
    _engine.Step(0.09);
    const float midway = visual.GetTransform().LocalPosition().y;
    EXPECT_LT(midway, 0.7f) << "moves while scaled time stands still";
    EXPECT_GT(midway, 0.2f);
    // A second fall during the first adds its height to the current position, so the visual does
    // not jump. The rest height must still be the 0.2 saved by the first fall; taking the midway
    // height for it would leave the box hanging in the air.
    entity.AnimateStackFall(0.3f);
    EXPECT_NEAR(visual.GetTransform().LocalPosition().y, midway + 0.3f, 1e-5f) << "starts from the raised position";
    _engine.Step(0.1);
    _engine.Step(0.1);
    EXPECT_FALSE(entity.IsFalling());
    EXPECT_NEAR(visual.GetTransform().LocalPosition().y, 0.2f, 1e-5f) << "the first rest height";

    // Starts from rest again, then is cut short after 0.05 s, so the visual is still on its way
    // down when the entity is disabled.
    entity.AnimateStackFall(0.4f);
    _engine.Step(0.05);
    box.Entity->SetEnabled(false);
    EXPECT_FALSE(entity.IsFalling());
    EXPECT_NEAR(visual.GetTransform().LocalPosition().y, 0.2f, 1e-5f) << "disabling puts it at rest at once";
    _engine.Time().SetTimeScale(1.0);
}

TEST_F(ProductBoxEntityTest, ToolsAskTheHostAndCaptureTheirStorageOnce) {
    auto& object = _engine.CreateObject("Broom");
    object.GetTransform().SetPosition(Vec3(1.0f, 0.0f, 0.0f));
    auto& carryable = object.AddComponent<CarryableEntity>();
    carryable.SetSceneValues("tool.broom.1", CarryableKind::Tool, "tool.broom", "Broom");
    auto& tool = object.AddComponent<NetworkCarryableEntity>();
    EXPECT_EQ(tool.Carryable(), &carryable);
    EXPECT_FALSE(tool.UsesAuthority());

    tool.SetNetworkRuntime(&_runtime);
    // The call goes to the carryable, and the recorded request shows that it was handed on to the
    // network component.
    ASSERT_TRUE(carryable.TryPickup(&_slot));
    ASSERT_EQ(_runtime.Requests.size(), 1u);
    EXPECT_EQ(_runtime.Requests[0].EntityId, "tool.broom.1");
    EXPECT_TRUE(IsRequestId(_runtime.Requests[0].RequestId));

    // Storage: without renderers a 0.3 m cube at the position; captured once.
    tool.CaptureStorageAnchor();
    EXPECT_EQ(tool.StoragePosition(), Vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(tool.StorageBounds().Size(), Vec3(0.3f));
    // Moving the object before the second capture is what proves that the first anchor is kept;
    // without the move both captures would give the same position.
    object.GetTransform().SetPosition(Vec3(5.0f));
    tool.CaptureStorageAnchor();
    EXPECT_EQ(tool.StoragePosition(), Vec3(1.0f, 0.0f, 0.0f));

    auto& withModel = _engine.CreateObject("Gun");
    withModel.GetTransform().SetPosition(Vec3(0.0f, 1.0f, 0.0f));
    auto& part = withModel.CreateChild("Part");
    // The part is inactive before it gets its mesh. If it were skipped, the bounds would fall back
    // to the 0.3 m cube and the height of 0.4 below would not match.
    part.SetActive(false);
    part.AddComponent<Engine::MeshRenderer>().SetSharedMesh(Engine::Mesh::Box(Vec3(0.2f, 0.4f, 0.2f)));
    auto& gun = withModel.AddComponent<NetworkCarryableEntity>();
    gun.CaptureStorageAnchor();
    EXPECT_NEAR(gun.StorageBounds().Size().y, 0.4f, 1e-5f) << "inactive renderers count";
    EXPECT_NEAR(gun.StorageBounds().Center.y, 1.0f, 1e-5f);

    // Scene set-up checks.
    auto& mismatched = _engine.CreateObject("Mismatched");
    mismatched.AddComponent<CarryableEntity>().SetSceneValues("tool.a", CarryableKind::Tool, "tool.broom", "A");
    mismatched.AddComponent<Multiplayer::Scene::NetworkEntity>("tool.b");
    mismatched.AddComponent<Engine::Physics::RigidBody>();
    mismatched.AddComponent<Multiplayer::Physics::NetworkPhysicsBody>(
        Multiplayer::Physics::NetworkPhysicsSimulationMode::HostSimulated);
    mismatched.AddComponent<NetworkCarryableEntity>().ValidateSceneSetup();
    EXPECT_TRUE(_logSink->Contains("CarryableEntity and NetworkEntity IDs must match."));
    EXPECT_TRUE(_logSink->Contains("Network carryables require OwnerSimulated physics."));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Client
