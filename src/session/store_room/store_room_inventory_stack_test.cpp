// The store's delivery stack under the inventory's scene binding: a tall column of closed cartons far from the
// player is drawn in batched runs with no carton entity, the cartons by the player's eye become entities that can be
// picked up (and go back into the batch when the player walks away), and a small stack is shown in full. Every
// carton carries its product's printed label: its own on its faces off the stack, the stack's while it stands there
// (in a program with a display).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/inventory/view/boxes/carton_label_faces.hpp"
#include "features/inventory/view/boxes/product_box_entity.hpp"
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

    // `count` closed juice cartons stacked in the first delivery column (and the `loose` boxes off the stack), then
    // the binding over them.
    void Bind(int count, std::vector<Features::Inventory::Shared::ProductBoxStateDto> loose = {}) {
        for (int layer = 0; layer < count; ++layer) {
            auto box = Session::Inventory::Testing::BoxRecord("delivery.box." + std::to_string(layer), "product.juice");
            box.DeliveryColumn = 1;
            box.SetPosition(Features::Inventory::Shared::PhysicsPositionDto{
                ColumnGround.x, ColumnGround.y + 0.38F * static_cast<float>(layer), ColumnGround.z});
            ids.push_back(box.BoxEntityId);
            source->World.Boxes.push_back(box);
        }
        source->World.Boxes.insert(source->World.Boxes.end(), loose.begin(), loose.end());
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
    // The column's printed labels (one page) and its cartons (one run).
    EXPECT_EQ(DrawnMeshes(), (std::vector<std::string>{"Delivery carton labels", "Delivery cartons x12"}));
    EXPECT_EQ(stack->ActiveDraws(), 2U);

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
    // No carton drawn batched: only the stack's printed labels over the cartons shown in full.
    EXPECT_EQ(DrawnMeshes(), std::vector<std::string>{"Delivery carton labels"});
}

// The faces of the carton entity of `id`, or null.
Features::Inventory::Client::CartonLabelFaces* FacesOf(const Session::Inventory::InventorySceneBinding& binding,
                                                       const std::string& id) {
    auto* box = binding.TryGetBox(id);
    if (box == nullptr) return nullptr;
    const auto faces = box->Object().GetComponentsInChildren<Features::Inventory::Client::CartonLabelFaces>(true);
    return faces.empty() ? nullptr : faces.front();
}

TEST_F(StoreRoomInventoryStackTest, ACartonCarriesItsProductsLabelOnItsFacesOffTheStackAndTheStacksOnIt) {
    auto cola = Session::Inventory::Testing::BoxRecord("box.cola", "product.cola");
    cola.SetPosition(Features::Inventory::Shared::PhysicsPositionDto{2.0F, 0.18F, 2.0F});
    Bind(2, {cola});
    Look({12.0F, 1.6F, 10.0F}, ColumnGround);
    const auto& atlas = stack->Views().Atlas();
    // The stack's label list is the catalog's products, so it prints one for juice.
    Session::Inventory::DeliveryLabelRect juice;
    Session::Inventory::DeliveryLabelRect colaCell;
    ASSERT_TRUE(atlas.TryGet("product.juice", juice));
    ASSERT_TRUE(atlas.TryGet("product.cola", colaCell));
    EXPECT_EQ(atlas.Count(), Testing::Packaged().Products->Products().size());
    EXPECT_NE(juice, colaCell);

    // Off the stack the cola carton shows cola's cell of the same sheet on its faces.
    auto* faces = FacesOf(*binding, "box.cola");
    ASSERT_NE(faces, nullptr);
    EXPECT_EQ(faces->ProductId(), "product.cola");
    EXPECT_TRUE(faces->Drawn());
    EXPECT_EQ(faces->Cell(), Engine::Vec4(colaCell.X, colaCell.Y, colaCell.Width, colaCell.Height));
    ASSERT_NE(faces->Renderer(), nullptr);
    ASSERT_EQ(faces->Renderer()->SharedMaterials().size(), 1U);
    EXPECT_EQ(faces->Renderer()->SharedMaterials().front(), binding->TryGetBox("box.cola")->CartonLabelMaterial());
    const auto& uvs = faces->Renderer()->SharedMesh()->Uvs();
    ASSERT_EQ(uvs.size(), 20U);  // five faces
    for (const auto uv : uvs) {
        EXPECT_GE(uv.x, colaCell.X - 1e-6F);
        EXPECT_LE(uv.x, colaCell.X + colaCell.Width + 1e-6F);
        EXPECT_GE(uv.y, colaCell.Y - 1e-6F);
        EXPECT_LE(uv.y, colaCell.Y + colaCell.Height + 1e-6F);
    }

    // On the stack a juice carton shown in full names juice, its own faces off: the stack prints its label.
    auto* stacked = FacesOf(*binding, ids.front());
    ASSERT_NE(stacked, nullptr);
    EXPECT_EQ(stacked->ProductId(), "product.juice");
    EXPECT_EQ(stacked->Cell(), Engine::Vec4(juice.X, juice.Y, juice.Width, juice.Height));
    EXPECT_FALSE(stacked->Drawn());
    EXPECT_TRUE(binding->TryGetBox(ids.front())->UsingPrintedLabels());
}

TEST(StoreRoomCartonDisplayTest, OnlyAProgramWithADisplayPrintsItsCartonsLabels) {
    // A headless host prints no label sheet (nor reads the UI font for it): nobody sees its cartons. The carton is
    // the same box otherwise.
    for (const bool display : {true, false}) {
        auto engine = Engine::Testing::StartedEngine(display);
        const auto carton = StoreRoomCartonTemplate(Testing::Packaged().Products, StoreRoomCartonProxyTemplate());
        auto& root = engine->Instantiate(*carton, engine->Scenes().ActiveScene());
        const auto faces = root.GetComponentsInChildren<Features::Inventory::Client::CartonLabelFaces>(true);
        EXPECT_EQ(faces.size(), display ? 1U : 0U) << "display " << display;
        const auto* box = root.GetComponent<Features::Inventory::Client::ProductBoxEntity>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->CartonLabelMaterial() != nullptr, display) << "display " << display;
        EXPECT_NE(root.GetComponent<Features::Interaction::CarryableEntity>(), nullptr);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
