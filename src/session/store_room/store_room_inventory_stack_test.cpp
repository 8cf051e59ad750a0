// The store's delivery stack under the inventory's scene binding: a tall column of closed cartons far from the
// player is drawn in batched runs with no carton entity, the cartons by the player's eye become entities that can be
// picked up (and go back into the batch when the player walks away), and a small stack is shown in full.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/inventory/scene/inventory_scene_for_tests.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_inventory_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Engine::Vec3;
using Session::Inventory::Testing::FakeScenePlayers;
using Session::Inventory::Testing::FakeSceneSource;

constexpr Vec3 ColumnGround{-8.5F, 0.19F, -7.5F};

class StoreRoomInventoryStackTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        eye = &_engine.CreateObject("Eye").GetTransform();
        players->Local = eye;
    }
    void TearDown() override {
        if (binding) {
            binding->Dispose();
        }
        binding.reset();
        stack.reset();
        EngineTest::TearDown();
    }

    // `count` closed juice cartons stacked in the first delivery column, then the binding over them.
    void Bind(int count) {
        for (int layer = 0; layer < count; ++layer) {
            auto box = Session::Inventory::Testing::BoxRecord("delivery.box." + std::to_string(layer), "product.juice");
            box.DeliveryColumn = 1;
            box.SetPosition(Features::Inventory::Shared::PhysicsPositionDto{
                ColumnGround.x, ColumnGround.y + 0.38F * static_cast<float>(layer), ColumnGround.z});
            ids.push_back(box.BoxEntityId);
            source->World.Boxes.push_back(box);
        }
        auto scene = _engine.Scenes().ActiveScene();
        auto options = StoreRoomInventorySceneOptions(_engine, scene, Testing::Packaged().Products, std::nullopt);
        options.Players = players;
        stack = StoreRoomDeliveryStack::Create(_engine, scene, *options.DeliveryBoxTemplate);
        ASSERT_NE(stack, nullptr);
        options.StackViews = stack.get();
        binding = std::make_unique<Session::Inventory::InventorySceneBinding>(_engine, scene, source, options);
        stack->Bind(binding.get());
    }
    // The player's eye at `at`, looking at `point`; one presentation tick.
    void Look(Vec3 at, Vec3 point) {
        eye->SetPositionAndRotation(at, Engine::LookRotation(point - at));
        binding->HandlePresentationTick(1.0F / 60.0F);
    }
    std::vector<std::string> Entities() const {
        std::vector<std::string> shown;
        for (const auto& id : ids) {
            if (binding->TryGetBox(id) != nullptr) {
                shown.push_back(id);
            }
        }
        return shown;
    }
    // The meshes the stack's pooled renderers draw this frame.
    std::vector<std::string> DrawnMeshes() {
        std::vector<std::string> drawn;
        for (auto* root : _engine.Scenes().ActiveScene().RootObjects()) {
            if (root->Name() != "[Delivery Stack]") {
                continue;
            }
            for (auto* renderer : root->GetComponentsInChildren<Engine::MeshRenderer>(false)) {
                drawn.push_back(renderer->SharedMesh() ? renderer->SharedMesh()->Name() : "");
            }
        }
        return drawn;
    }

    std::shared_ptr<FakeSceneSource> source = std::make_shared<FakeSceneSource>();
    std::shared_ptr<FakeScenePlayers> players = std::make_shared<FakeScenePlayers>();
    Engine::Transform* eye = nullptr;
    std::unique_ptr<StoreRoomDeliveryStack> stack;
    std::unique_ptr<Session::Inventory::InventorySceneBinding> binding;
    std::vector<std::string> ids;
};

TEST_F(StoreRoomInventoryStackTest, AFarColumnIsOneBatchedDrawAndTheCartonsByTheEyeBecomeEntities) {
    Bind(12);
    const Vec3 bottom = ColumnGround;
    const Vec3 far{12.0F, 1.6F, 10.0F};
    Look(far, bottom);
    Look(far, bottom);
    EXPECT_TRUE(Entities().empty());
    EXPECT_EQ(stack->Views().BatchedBoxCount(), 12);
    EXPECT_EQ(DrawnMeshes(), std::vector<std::string>{"Delivery cartons x12"});
    EXPECT_EQ(stack->ActiveDraws(), 1U);

    // Beside the column, the carton under the eye is a full carton entity where its record stands; the rest of the
    // column stays batched.
    const Vec3 beside = bottom + Vec3(0.0F, 0.4F, -0.9F);
    Look(beside, bottom);
    auto shown = Entities();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), ids.front());
    EXPECT_LT(glm::distance(binding->TryGetBox(ids.front())->GetTransform().Position(), bottom), 0.05F);
    EXPECT_LT(shown.size(), ids.size());
    EXPECT_EQ(stack->Views().BatchedBoxCount(), static_cast<std::int32_t>(ids.size() - shown.size()));

    // Walked away: the entity goes and the column is one batch again.
    Look(far, bottom);
    Look(far, bottom);
    EXPECT_TRUE(Entities().empty());
    EXPECT_EQ(stack->Views().BatchedBoxCount(), 12);
}

TEST_F(StoreRoomInventoryStackTest, ASmallStackIsShownInFullWhereverThePlayerIs) {
    Bind(3);
    Look({12.0F, 1.6F, 10.0F}, ColumnGround);
    EXPECT_EQ(Entities(), ids);
    EXPECT_EQ(stack->Views().BatchedBoxCount(), 0);
    EXPECT_TRUE(DrawnMeshes().empty());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
