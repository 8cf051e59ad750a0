#include "features/checkout/scene/checkout_station_template.hpp"

#include <string>
#include <vector>

#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/checkout/cashier/cash_denomination_button.hpp"
#include "features/checkout/cashier/checkout_device_layout.hpp"
#include "features/checkout/cashier/checkout_view_template.hpp"
#include "features/checkout/scene/checkout_receipt_screen.hpp"
#include "features/checkout/scene/checkout_station_authoring.hpp"
#include "features/checkout/scene/checkout_test_rig_installer.hpp"
#include "features/checkout/scene/checkout_world_presentation.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client::CheckoutStationTemplate {

using Engine::Vec2;
using Engine::Vec3;
namespace UiBuild = Engine::UiBuild;

namespace {

Engine::Transform& Point(Engine::SceneObject& parent, std::string name, Vec3 position, Vec3 euler = Vec3(0.0f),
                         Vec3 scale = Vec3(1.0f)) {
    Engine::SceneObject& object = parent.CreateChild(std::move(name));
    object.GetTransform().SetLocalPosition(position);
    object.GetTransform().SetLocalEulerAngles(euler);
    object.GetTransform().SetLocalScale(scale);
    return object.GetTransform();
}

constexpr std::string_view LitShader = "Pellowick/Lit";

std::shared_ptr<Engine::Material> Flat(std::string name, Engine::Vec4 color) {
    return Engine::FlatMaterial(std::make_shared<Engine::Shader>(std::string(LitShader)), std::move(name), color);
}

void Solid(Engine::SceneObject& object, Vec3 size, bool collider, const std::shared_ptr<Engine::Material>& material) {
    auto& renderer = object.AddComponent<Engine::MeshRenderer>();
    renderer.SetSharedMesh(Engine::Mesh::Box(size));
    renderer.SetSharedMaterials({material});
    if (collider) {
        object.AddComponent<Engine::Physics::BoxCollider>().SetSize(size);
    }
}

std::shared_ptr<const Engine::ObjectTemplate> PaymentItem(std::string name, Vec3 size, Engine::Vec4 color) {
    auto material = Flat(name, color);
    return std::make_shared<Engine::ObjectTemplate>(
        std::move(name), [size, material](Engine::SceneObject& root) { Solid(root, size, true, material); });
}

Engine::TextLabel& ReceiptLabel(Engine::SceneObject& parent, std::string name, Vec2 size, Vec2 position,
                                float fontSize) {
    auto& label = UiBuild::Label(parent, std::move(name), "", size, position);
    label.SetColor(Engine::Vec4(0.12f, 0.17f, 0.13f, 1.0f));
    label.SetFontSize(fontSize);
    return label;
}

void BuildReceipt(Engine::SceneObject& root, CheckoutWorldPresentation& presentation) {
    Engine::SceneObject& screen = root.CreateChild("ReceiptScreen");
    screen.GetTransform().SetLocalScale(Vec3(0.001f));
    auto& rect = screen.AddComponent<Engine::RectTransform>();
    rect.SetSizeDelta(Vec2(420.0f, 320.0f));
    rect.SetAnchoredPosition3D(Vec3(0.62f, 1.22f, 0.1f));  // the layout owns the local position
    screen.AddComponent<Engine::Canvas>().SetRenderMode(Engine::CanvasRenderMode::WorldSpace);
    auto& back = UiBuild::Image(screen, "Background", Vec2(420.0f, 320.0f));
    back.SetColor(Engine::Vec4(0.96f, 0.95f, 0.9f, 1.0f));
    back.SetRaycastTarget(false);
    Engine::SceneObject& content = back.Object();
    auto& receipt = screen.AddComponent<CheckoutReceiptScreen>();
    receipt.SetLabels(&ReceiptLabel(content, "Status", Vec2(400.0f, 40.0f), Vec2(0.0f, 135.0f), 28.0f),
                      &ReceiptLabel(content, "Items", Vec2(250.0f, 180.0f), Vec2(-70.0f, 10.0f), 22.0f),
                      &ReceiptLabel(content, "Amounts", Vec2(130.0f, 180.0f), Vec2(135.0f, 10.0f), 22.0f),
                      &ReceiptLabel(content, "Total", Vec2(400.0f, 40.0f), Vec2(0.0f, -100.0f), 28.0f),
                      &ReceiptLabel(content, "Count", Vec2(400.0f, 32.0f), Vec2(0.0f, -138.0f), 20.0f));
    presentation.SetReceiptScreen(&receipt);
}

}  // namespace

std::shared_ptr<const CheckoutPresentationCatalog> DefaultCatalog() {
    auto catalog = std::make_shared<CheckoutPresentationCatalog>();
    catalog->Card = PaymentItem("PaymentCard", Vec3(0.085f, 0.005f, 0.054f), {0.2f, 0.4f, 0.85f, 1.0f});
    catalog->Cash = PaymentItem("PaymentCash", Vec3(0.15f, 0.01f, 0.07f), NoteColor);
    catalog->Phone = PaymentItem("PaymentPhone", Vec3(0.07f, 0.14f, 0.008f), {0.12f, 0.12f, 0.14f, 1.0f});
    catalog->TipFont = "default";
    catalog->TipIcons = {CheckoutPresentationCatalog::CoinIcon};
    return catalog;
}

void Build(Engine::SceneObject& root, std::shared_ptr<const CheckoutPresentationCatalog> catalog) {
    Engine::SceneObject& counter = root.CreateChild("Counter");
    counter.GetTransform().SetLocalPosition(Vec3(0.0f, CounterHeight * 0.5f, 0.0f));
    Solid(counter, Vec3(1.7f, CounterHeight, 0.8f), true, Flat("Counter", CounterColor));

    // Placement areas: the surface (local y 0.5) lies on the counter top.
    const float areaY = CounterHeight - 0.05f;
    CheckoutStationAuthoring::Areas areas;
    areas.Product = &Point(root, "ProductArea", Vec3(0.0f, areaY, 0.05f), Vec3(0.0f), Vec3(1.2f, 0.1f, 0.6f));
    areas.Expanded = &Point(root, "ExpandedProductArea", Vec3(0.0f, areaY, 0.05f), Vec3(0.0f), Vec3(1.2f, 0.1f, 0.7f));
    areas.ContinuousMain =
        &Point(root, "ContinuousMainArea", Vec3(-0.3f, areaY, 0.05f), Vec3(0.0f), Vec3(0.6f, 0.1f, 0.6f));
    areas.Preparation = &Point(root, "PreparationArea", Vec3(0.45f, areaY, 0.05f), Vec3(0.0f), Vec3(0.6f, 0.1f, 0.6f));
    Engine::SceneObject& expanded = root.CreateChild("ExpandedCounter");
    expanded.SetActive(false);
    areas.ExpandedVisual = &expanded;
    Engine::SceneObject& preparation = root.CreateChild("PreparationCounter");
    preparation.SetActive(false);
    areas.PreparationVisual = &preparation;

    CheckoutStationAuthoring::Points points;
    points.CashierStand = &Point(root, "CashierStandPoint", Vec3(0.0f, 0.0f, -0.85f));
    points.CustomerCheckout = &Point(root, "CustomerCheckoutPoint", Vec3(0.0f, 0.0f, 0.9f), Vec3(0.0f, 180.0f, 0.0f));
    for (int i = 1; i <= 5; ++i) {
        points.Queue.push_back(&Point(root, "QueuePoint" + std::to_string(i),
                                      Vec3(0.0f, 0.0f, 0.9f + 0.8f * static_cast<float>(i)), Vec3(0.0f, 180.0f, 0.0f)));
    }
    points.ScanCamera = &Point(root, "ScanCameraPose", Vec3(0.0f, 1.62f, -0.72f), Vec3(42.0f, 0.0f, 0.0f));
    points.CashCamera = &Point(root, "CashCameraPose", Vec3(-0.5f, 1.45f, -0.62f), Vec3(58.0f, 0.0f, 0.0f));
    points.CardCamera = &Point(root, "CardCameraPose", Vec3(0.5f, 1.45f, -0.62f), Vec3(52.0f, 0.0f, 0.0f));
    auto& authoring = root.AddComponent<CheckoutStationAuthoring>();
    authoring.SetAreas(areas);
    authoring.SetPoints(points);

    Engine::SceneObject& anchors = root.CreateChild("RuntimeAnchors");
    Point(anchors.CreateChild("ProductFlow"), "ProductAreaCenter", Vec3(0.0f, CounterHeight, 0.05f));
    Engine::SceneObject& paymentFlow = anchors.CreateChild("PaymentFlow");
    Point(paymentFlow, "CashCameraFocusTarget", Vec3(-0.5f, CounterHeight - 0.1f, -0.3f));
    Point(paymentFlow, "CardCameraFocusTarget", Vec3(0.5f, CounterHeight, -0.25f));

    // The cash register: drawer with its poses, notes and coins in it.
    Engine::SceneObject& registerModel = root.CreateChild("Models").CreateChild("CashRegister_Model");
    registerModel.GetTransform().SetLocalPosition(Vec3(-0.5f, CounterHeight + 0.03f, -0.3f));
    Engine::SceneObject& drawer = registerModel.CreateChild("CashDrawer_Model");
    Solid(drawer, Vec3(0.4f, 0.06f, 0.3f), false, Flat("CashDrawer", DrawerColor));
    const auto noteMaterial = Flat("CashNote", NoteColor);
    const auto coinMaterial = Flat("CashCoin", CoinColor);
    Engine::SceneObject& poses = registerModel.CreateChild("CashDrawerPoses");
    Point(poses, "ClosedPose", Vec3(0.0f));
    Point(poses, "OpenPose", Vec3(0.0f, 0.0f, -0.22f));
    for (std::size_t i = 0; i < std::size(DenominationValues); ++i) {
        const float value = DenominationValues[i];
        Engine::SceneObject& note = drawer.CreateChild("Cash " + std::to_string(i));
        note.GetTransform().SetLocalPosition(Vec3(-0.15f + 0.1f * static_cast<float>(i % 4), 0.04f,
                                                  i < 4 ? 0.06f : -0.06f));
        Solid(note, value >= 5.0f ? Vec3(0.08f, 0.01f, 0.1f) : Vec3(0.05f, 0.01f, 0.05f), true,
              value >= 5.0f ? noteMaterial : coinMaterial);
        auto& button = note.AddComponent<CashDenominationButton>();
        button.Configure(value);
        button.ConfigureFeedback(&note.GetTransform());
    }

    auto& presentation = root.AddComponent<CheckoutWorldPresentation>();
    presentation.SetCatalog(catalog ? std::move(catalog) : DefaultCatalog());
    presentation.SetCheckoutPoint(points.CustomerCheckout);
    presentation.SetQueuePoints(points.Queue);
    presentation.SetBagPoints(&Point(root, "BagParkPoint", Vec3(0.62f, CounterHeight, -0.1f)),
                              &Point(root, "BagPourPoint", Vec3(0.3f, CounterHeight + 0.3f, 0.05f),
                                     Vec3(0.0f, 0.0f, 150.0f)));
    BuildReceipt(root, presentation);

    // The rig: the device screen with the payment panel, and the installer.
    Engine::SceneObject& rig = root.CreateChild("CheckoutTestRig");
    Engine::SceneObject& devices = rig.CreateChild("Devices");
    devices.GetTransform().SetLocalScale(Vec3(0.0004f));
    auto& devicesRect = devices.AddComponent<Engine::RectTransform>();
    devicesRect.SetSizeDelta(Vec2(1280.0f, 720.0f));
    devicesRect.SetAnchoredPosition3D(Vec3(0.5f, CounterHeight + 0.25f, -0.2f));
    auto& screen = devices.AddComponent<Engine::Canvas>();
    screen.SetRenderMode(Engine::CanvasRenderMode::WorldSpace);
    auto& view = CheckoutViewTemplate::Build(devices);
    auto& layout = rig.AddComponent<CheckoutDeviceLayout>();
    layout.SetDrawer(&drawer.GetTransform(), &poses.FindChild("ClosedPose")->GetTransform(),
                     &poses.FindChild("OpenPose")->GetTransform());
    layout.SetContent(&root.FindChild("ReceiptScreen")->Child(0), nullptr, nullptr);
    layout.SetScreens({&screen});
    auto& installer = rig.AddComponent<CheckoutTestRigInstaller>();
    installer.Configure(&view, nullptr, nullptr, nullptr, nullptr);
    installer.SetDeviceLayout(&layout);
}

std::shared_ptr<const Engine::ObjectTemplate> Create(std::string name,
                                                     std::shared_ptr<const CheckoutPresentationCatalog> catalog) {
    return std::make_shared<Engine::ObjectTemplate>(std::move(name), [catalog](Engine::SceneObject& root) {
        Build(root, catalog);
    });
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client::CheckoutStationTemplate
