/*
 * Builds a whole checkout counter in code, under one root object. Build makes the body, the
 * placement areas and points, the register, the world presentation with its receipt screen, and
 * the device rig, and wires each component to the objects made before it, so the order of its
 * sections matters. DefaultCatalog supplies the payment items as templates of their own, whose
 * shapes are made only when one is instantiated. Create wraps Build in a template, so each
 * instance gets its own objects while a catalog passed in is shared. Lengths are metres, except
 * inside the two scaled-down canvases.
 */
#include "features/checkout/scene/checkout_station_template.hpp"

#include <functional>
#include <string>
#include <utility>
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
#include "engine/ui/inline_sprite_set.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/checkout/cashier/cash_denomination_button.hpp"
#include "features/checkout/cashier/checkout_device_layout.hpp"
#include "features/checkout/cashier/checkout_view_template.hpp"
#include "presentation/icons/game_icons.hpp"
#include "features/checkout/scene/checkout_receipt_screen.hpp"
#include "features/checkout/scene/checkout_station_authoring.hpp"
#include "features/checkout/scene/checkout_test_rig_installer.hpp"
#include "features/checkout/scene/checkout_world_presentation.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client::CheckoutStationTemplate {

using Engine::Vec2;
using Engine::Vec3;
namespace UiBuild = Engine::UiBuild;

namespace {

// Makes an empty child that serves as a marker. The returned transform belongs to that child, so
// it lives as long as the child does.
Engine::Transform& Point(Engine::SceneObject& parent, std::string name, Vec3 position, Vec3 euler = Vec3(0.0f),
                         Vec3 scale = Vec3(1.0f)) {
    Engine::SceneObject& object = parent.CreateChild(std::move(name));
    object.GetTransform().SetLocalPosition(position);
    object.GetTransform().SetLocalEulerAngles(euler);
    object.GetTransform().SetLocalScale(scale);
    return object.GetTransform();
}

constexpr std::string_view LitShader = "Pellowick/Lit";

// Each call makes a new shader and material; callers that want several objects to share one must
// keep the result.
std::shared_ptr<Engine::Material> Flat(std::string name, Engine::Vec4 color) {
    return Engine::FlatMaterial(std::make_shared<Engine::Shader>(std::string(LitShader)), std::move(name), color);
}

void Solid(Engine::SceneObject& object, Vec3 size, bool collider, const std::shared_ptr<Engine::Material>& material) {
    auto& renderer = object.AddComponent<Engine::MeshRenderer>();
    // The size goes into the mesh and the collider, not into the transform's scale, so children
    // such as the notes in the drawer or the marks on a card are not stretched.
    renderer.SetSharedMesh(Engine::Mesh::Box(size));
    renderer.SetSharedMaterials({material});
    if (collider) {
        object.AddComponent<Engine::Physics::BoxCollider>().SetSize(size);
    }
}

// A flat face on `parent`'s +Z side (the side a payment item shows to the cashier), `lift` in front of it.
void Face(Engine::SceneObject& parent, std::string name, Engine::Vec2 at, Engine::Vec2 size, float lift,
          const std::shared_ptr<Engine::Material>& material) {
    // The mark is a box 1 mm thick centred on `lift`. With a lift of front + 0.0005 its back lies
    // flush on the slab and its front stands 1 mm out.
    Engine::SceneObject& face = parent.CreateChild(std::move(name));
    face.GetTransform().SetLocalPosition(Vec3(at.x, at.y, lift));
    Solid(face, Vec3(size.x, size.y, 0.001f), false, material);
}

// A payment item: a slab of `size` (its face towards +Z), its click box a little larger than the slab so that a
// click on its edge still takes it, and the marks `decorate` puts on its face.
std::shared_ptr<const Engine::ObjectTemplate> PaymentItem(
    std::string name, Vec3 size, Engine::Vec4 color,
    std::function<void(Engine::SceneObject&, float front)> decorate = {}) {
    // Made once, outside the lambda, so all instances of the item share it. The name is copied
    // here because it is moved into the template below.
    auto material = Flat(name, color);
    return std::make_shared<Engine::ObjectTemplate>(
        std::move(name), [size, material, decorate](Engine::SceneObject& root) {
            // No collider from Solid, since the item gets its own larger one next. The padding
            // counts twice per axis because it is added on both sides.
            Solid(root, size, false, material);
            root.AddComponent<Engine::Physics::BoxCollider>().SetSize(
                Vec3(size.x + PaymentClickPadding * 2.0f, size.y + PaymentClickPadding * 2.0f,
                     size.z + PaymentClickPadding * 2.0f));
            if (decorate) {
                // Half the thickness is the local z of the face: 0.0045 for the 9 mm phone. The
                // marks are placed relative to it.
                decorate(root, size.z * 0.5f);
            }
        });
}

// The phone's screen shows a payment code: a white screen, the code's three corner squares and its modules.
void PhoneScreen(Engine::SceneObject& phone, float front) {
    // Static, so the materials are made at the first phone and shared by the later ones.
    static const auto screen = Flat("PaymentPhoneScreen", {0.96f, 0.97f, 0.96f, 1.0f});
    static const auto ink = Flat("PaymentPhoneCode", {0.05f, 0.05f, 0.06f, 1.0f});
    Face(phone, "Screen", {0.0f, 0.0f}, {0.062f, 0.126f}, front + 0.0005f, screen);
    // A 9 x 9 code of 5 mm modules, in the upper middle of the screen.
    constexpr float module = 0.005f;
    constexpr Engine::Vec2 origin{-0.02f, 0.04f};  // the centre of the top-left module
    // Rows count downwards while y points up, hence the minus. Column 8, row 8 lands at (0.02,
    // 0.0), so the code is centred on x = 0 and fills the part above the middle.
    const auto at = [&](int column, int row) {
        return Engine::Vec2(origin.x + module * static_cast<float>(column),
                            origin.y - module * static_cast<float>(row));
    };
    // The top-left module of each corner square; the bottom-right corner has none. For (6, 0) the
    // middle is column 7, row 1.
    for (const auto& [column, row] : {std::pair{0, 0}, std::pair{6, 0}, std::pair{0, 6}}) {
        // A corner square: a ring of 3 x 3 modules round a white middle (drawn as its four sides).
        const Engine::Vec2 middle = at(column + 1, row + 1);
        // Ink is lifted 0.5 mm further than the screen; at the same depth the two surfaces would
        // coincide and flicker. The top and bottom strips are three modules wide and cover the
        // corners, so the two sides need one module each and the white middle is simply the screen
        // showing through.
        Face(phone, "CodeCorner", middle + Engine::Vec2(0.0f, module), {module * 3.0f, module}, front + 0.001f, ink);
        Face(phone, "CodeCorner", middle - Engine::Vec2(0.0f, module), {module * 3.0f, module}, front + 0.001f, ink);
        Face(phone, "CodeCorner", middle + Engine::Vec2(module, 0.0f), {module, module}, front + 0.001f, ink);
        Face(phone, "CodeCorner", middle - Engine::Vec2(module, 0.0f), {module, module}, front + 0.001f, ink);
    }
    // Column and row pairs, all outside the three corner squares, which take columns and rows 0 to
    // 2 and 6 to 8. A pair inside one would overlap its ring or fill its middle.
    constexpr std::pair<int, int> modules[] = {{4, 0}, {4, 2}, {3, 3}, {5, 4}, {7, 4}, {4, 5}, {8, 6},
                                               {6, 7}, {4, 7}, {5, 8}, {8, 8}, {1, 4}, {2, 4}};
    for (const auto& [column, row] : modules) {
        Face(phone, "CodeModule", at(column, row), {module, module}, front + 0.001f, ink);
    }
}

// The card's chip and a stripe across its face.
void CardFace(Engine::SceneObject& card, float front) {
    static const auto chip = Flat("PaymentCardChip", {0.86f, 0.74f, 0.35f, 1.0f});
    static const auto stripe = Flat("PaymentCardStripe", {0.92f, 0.94f, 0.98f, 1.0f});
    // Chip and stripe may share one depth because they do not overlap: the chip ends at y -0.0015
    // and the stripe begins at -0.013.
    Face(card, "Chip", {-0.024f, 0.004f}, {0.014f, 0.011f}, front + 0.0005f, chip);
    Face(card, "Stripe", {0.0f, -0.016f}, {0.07f, 0.006f}, front + 0.0005f, stripe);
}

// The notes' middle band and numeral patch, so a fold of notes reads as money.
void NoteFace(Engine::SceneObject& notes, float front) {
    static const auto band = Flat("PaymentCashBand", {0.36f, 0.6f, 0.38f, 1.0f});
    // The band ends at x -0.015 and the numeral at -0.047, so these two can also lie at the same
    // depth and share a material.
    Face(notes, "Band", {0.0f, 0.0f}, {0.03f, 0.066f}, front + 0.0005f, band);
    Face(notes, "Numeral", {-0.055f, 0.02f}, {0.016f, 0.012f}, front + 0.0005f, band);
}

Engine::TextLabel& ReceiptLabel(Engine::SceneObject& parent, std::string name, Vec2 size, Vec2 position,
                                float fontSize) {
    // The text starts empty; the label is only placed and styled here.
    auto& label = UiBuild::Label(parent, std::move(name), "", size, position);
    label.SetColor(Engine::Vec4(0.12f, 0.17f, 0.13f, 1.0f));
    label.SetFontSize(fontSize);
    return label;
}

void BuildReceipt(Engine::SceneObject& root, CheckoutWorldPresentation& presentation) {
    Engine::SceneObject& screen = root.CreateChild("ReceiptScreen");
    // One canvas unit is a millimetre, so the 420 x 320 screen measures 0.42 x 0.32 m on the
    // counter.
    screen.GetTransform().SetLocalScale(Vec3(0.001f));
    auto& rect = screen.AddComponent<Engine::RectTransform>();
    rect.SetSizeDelta(Vec2(420.0f, 320.0f));
    rect.SetAnchoredPosition3D(Vec3(0.62f, 1.22f, 0.1f));  // the layout owns the local position
    screen.AddComponent<Engine::Canvas>().SetRenderMode(Engine::CanvasRenderMode::WorldSpace);
    auto& back = UiBuild::Image(screen, "Background", Vec2(420.0f, 320.0f));
    back.SetColor(Engine::Vec4(0.96f, 0.95f, 0.9f, 1.0f));
    // The background is only a backdrop and must not catch UI rays.
    back.SetRaycastTarget(false);
    Engine::SceneObject& content = back.Object();
    auto& receipt = screen.AddComponent<CheckoutReceiptScreen>();
    // The labels are made as arguments of one call, whose order of evaluation C++ leaves open, so
    // find them by name and not by child index. Items and Amounts share height, y and font size so
    // that their lines stand level; Items ends at x 55 and Amounts begins at 70.
    receipt.SetLabels(&ReceiptLabel(content, "Status", Vec2(400.0f, 40.0f), Vec2(0.0f, 135.0f), 28.0f),
                      &ReceiptLabel(content, "Items", Vec2(250.0f, 180.0f), Vec2(-70.0f, 10.0f), 22.0f),
                      &ReceiptLabel(content, "Amounts", Vec2(130.0f, 180.0f), Vec2(135.0f, 10.0f), 22.0f),
                      &ReceiptLabel(content, "Total", Vec2(400.0f, 40.0f), Vec2(0.0f, -100.0f), 28.0f),
                      &ReceiptLabel(content, "Count", Vec2(400.0f, 32.0f), Vec2(0.0f, -138.0f), 20.0f));
    presentation.SetReceiptScreen(&receipt);
}

}  // namespace

std::shared_ptr<const CheckoutPresentationCatalog> DefaultCatalog(bool shown) {
    auto catalog = std::make_shared<CheckoutPresentationCatalog>();
    catalog->Card = PaymentItem("PaymentCard", Vec3(0.085f, 0.054f, 0.005f), {0.2f, 0.4f, 0.85f, 1.0f}, CardFace);
    catalog->Cash = PaymentItem("PaymentCash", Vec3(0.15f, 0.07f, 0.01f), PaymentNoteColor, NoteFace);
    catalog->Phone = PaymentItem("PaymentPhone", Vec3(0.07f, 0.14f, 0.009f), {0.12f, 0.12f, 0.14f, 1.0f}, PhoneScreen);
    // Our figures' right hand held out (CustomerPaymentReach): the hand's -y runs forward to the fingers and its +z
    // up, so the item stands 12 cm ahead of the wrist and 4 cm up, its face tilted back to the cashier's eye.
    catalog->GripPosition = PaymentGripPosition;
    catalog->GripEuler = PaymentGripEuler;
    catalog->TipFont = "default";
    // Without a display the tip icon list and its sprites stay empty and no icon is rendered;
    // payment items, grip and font are set either way.
    if (!shown) {
        return catalog;
    }
    catalog->TipIcons = {CheckoutPresentationCatalog::CoinIcon};
    // The coin icon, drawn from the game's icon recipe.
    auto sprites = std::make_shared<Engine::InlineSpriteSet>();
    // The picture is stored under the same key that TipIcons lists.
    sprites->AddPicture(CheckoutPresentationCatalog::CoinIcon, Icons::RenderIcon(Icons::GameIcons::Coin()));
    catalog->TipSprites = std::move(sprites);
    return catalog;
}

void Build(Engine::SceneObject& root, std::shared_ptr<const CheckoutPresentationCatalog> catalog) {
    Engine::SceneObject& counter = root.CreateChild("Counter");
    // The box is centred on its object, so half the height puts its foot on the floor and its top
    // at CounterHeight.
    counter.GetTransform().SetLocalPosition(Vec3(0.0f, CounterHeight * 0.5f, 0.0f));
    Solid(counter, Vec3(1.7f, CounterHeight, 0.8f), true, Flat("Counter", CounterColor));

    // Placement areas: the surface (local y 0.5) lies on the counter top.
    const float areaY = CounterHeight - 0.05f;
    CheckoutStationAuthoring::Areas areas;
    // An area 0.1 high has its surface 0.05 above its anchor, which areaY takes off again:
    // CounterHeight - 0.05 + 0.5 * 0.1 = CounterHeight. Change the y scale and areaY together.
    areas.Product = &Point(root, "ProductArea", Vec3(0.0f, areaY, 0.05f), Vec3(0.0f), Vec3(1.2f, 0.1f, 0.6f));
    areas.Expanded = &Point(root, "ExpandedProductArea", Vec3(0.0f, areaY, 0.05f), Vec3(0.0f), Vec3(1.2f, 0.1f, 0.7f));
    // The two continuous areas lie side by side: this one spans x -0.6 to 0.0 and the preparation
    // area 0.15 to 0.75.
    areas.ContinuousMain =
        &Point(root, "ContinuousMainArea", Vec3(-0.3f, areaY, 0.05f), Vec3(0.0f), Vec3(0.6f, 0.1f, 0.6f));
    areas.Preparation = &Point(root, "PreparationArea", Vec3(0.45f, areaY, 0.05f), Vec3(0.0f), Vec3(0.6f, 0.1f, 0.6f));
    Engine::SceneObject& expanded = root.CreateChild("ExpandedCounter");
    // Both growth parts start hidden, in line with the authoring's initial 8 slots and
    // non-continuous mode; ConfigureGrowth shows them.
    expanded.SetActive(false);
    areas.ExpandedVisual = &expanded;
    Engine::SceneObject& preparation = root.CreateChild("PreparationCounter");
    preparation.SetActive(false);
    areas.PreparationVisual = &preparation;

    CheckoutStationAuthoring::Points points;
    points.CashierStand = &Point(root, "CashierStandPoint", Vec3(0.0f, 0.0f, -0.85f));
    points.CustomerCheckout = &Point(root, "CustomerCheckoutPoint", Vec3(0.0f, 0.0f, 0.9f), Vec3(0.0f, 180.0f, 0.0f));
    for (int i = 1; i <= 5; ++i) {
        // Queue places run away from the counter in steps of 0.8 behind the checkout point at z
        // 0.9: the first at 1.7, the fifth at 4.9. The half turn makes customers face the counter.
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
    // Shares x and z with the register model placed below, so move the two together.
    Point(paymentFlow, "CashCameraFocusTarget", Vec3(-0.5f, CounterHeight - 0.1f, -0.3f));
    Point(paymentFlow, "CardCameraFocusTarget", Vec3(0.5f, CounterHeight, -0.25f));

    // The cash register: drawer with its poses, notes and coins in it.
    Engine::SceneObject& registerModel = root.CreateChild("Models").CreateChild("CashRegister_Model");
    // The drawer box is 0.06 high and centred on this origin, so 0.03 rests its underside on the
    // counter top.
    registerModel.GetTransform().SetLocalPosition(Vec3(-0.5f, CounterHeight + 0.03f, -0.3f));
    Engine::SceneObject& drawer = registerModel.CreateChild("CashDrawer_Model");
    Solid(drawer, Vec3(0.4f, 0.06f, 0.3f), false, Flat("CashDrawer", DrawerColor));
    const auto noteMaterial = Flat("CashNote", NoteColor);
    const auto coinMaterial = Flat("CashCoin", CoinColor);
    // The poses are siblings of the drawer, not its children, so they stay put while the drawer
    // slides between them. ClosedPose equals the position the drawer is built at, and OpenPose
    // lies 0.22 towards the cashier.
    Engine::SceneObject& poses = registerModel.CreateChild("CashDrawerPoses");
    Point(poses, "ClosedPose", Vec3(0.0f));
    Point(poses, "OpenPose", Vec3(0.0f, 0.0f, -0.22f));
    for (std::size_t i = 0; i < std::size(DenominationValues); ++i) {
        const float value = DenominationValues[i];
        Engine::SceneObject& note = drawer.CreateChild("Cash " + std::to_string(i));
        // Children of the drawer, so the money slides with it. Four columns and two rows: i = 5
        // gives x -0.05, z -0.06. The grid holds eight values; a ninth would land on the place of
        // i = 4.
        note.GetTransform().SetLocalPosition(Vec3(-0.15f + 0.1f * static_cast<float>(i % 4), 0.04f,
                                                  i < 4 ? 0.06f : -0.06f));
        // Values from 5 up are shaped and coloured as notes, smaller ones as coins. A note takes
        // 0.08 x 0.1 of a 0.1 x 0.12 cell, which leaves 2 cm between neighbours.
        Solid(note, value >= 5.0f ? Vec3(0.08f, 0.01f, 0.1f) : Vec3(0.05f, 0.01f, 0.05f), true,
              value >= 5.0f ? noteMaterial : coinMaterial);
        auto& button = note.AddComponent<CashDenominationButton>();
        button.Configure(value);
        button.ConfigureFeedback(&note.GetTransform());
    }

    auto& presentation = root.AddComponent<CheckoutWorldPresentation>();
    // A null catalog means the default one, built anew for this instance and without the coin icon
    // when the engine has no display.
    presentation.SetCatalog(catalog ? std::move(catalog) : DefaultCatalog(root.GetEngine().HasDisplay()));
    presentation.SetCheckoutPoint(points.CustomerCheckout);
    presentation.SetQueuePoints(points.Queue);
    // The pour point hangs 0.3 above the counter top, and its 150 degree roll about z turns a bag
    // there almost upside down.
    presentation.SetBagPoints(&Point(root, "BagParkPoint", Vec3(0.62f, CounterHeight, -0.1f)),
                              &Point(root, "BagPourPoint", Vec3(0.3f, CounterHeight + 0.3f, 0.05f),
                                     Vec3(0.0f, 0.0f, 150.0f)));
    // Must come before the rig, which looks up the finished ReceiptScreen by name.
    BuildReceipt(root, presentation);

    // The rig: the device screen with the payment panel, and the installer.
    Engine::SceneObject& rig = root.CreateChild("CheckoutTestRig");
    Engine::SceneObject& devices = rig.CreateChild("Devices");
    // At this scale the 1280 x 720 panel measures 0.512 x 0.288 m.
    devices.GetTransform().SetLocalScale(Vec3(0.0004f));
    auto& devicesRect = devices.AddComponent<Engine::RectTransform>();
    devicesRect.SetSizeDelta(Vec2(1280.0f, 720.0f));
    devicesRect.SetAnchoredPosition3D(Vec3(0.5f, CounterHeight + 0.25f, -0.2f));
    auto& screen = devices.AddComponent<Engine::Canvas>();
    screen.SetRenderMode(Engine::CanvasRenderMode::WorldSpace);
    auto& view = CheckoutViewTemplate::Build(devices);
    auto& layout = rig.AddComponent<CheckoutDeviceLayout>();
    // The lookups are dereferenced unchecked, so renaming a pose above must be carried over here.
    layout.SetDrawer(&drawer.GetTransform(), &poses.FindChild("ClosedPose")->GetTransform(),
                     &poses.FindChild("OpenPose")->GetTransform());
    // Child 0 of the receipt screen is its Background, which holds all the labels; it must remain
    // the first child.
    layout.SetContent(&root.FindChild("ReceiptScreen")->Child(0), nullptr, nullptr);
    layout.SetScreens({&screen});
    auto& installer = rig.AddComponent<CheckoutTestRigInstaller>();
    installer.Configure(&view, nullptr, nullptr, nullptr, nullptr);
    installer.SetDeviceLayout(&layout);
}

std::shared_ptr<const Engine::ObjectTemplate> Create(std::string name,
                                                     std::shared_ptr<const CheckoutPresentationCatalog> catalog) {
    // The catalog is captured by value and copied into each Build, so the template can be
    // instantiated again and again. Nothing is built until then.
    return std::make_shared<Engine::ObjectTemplate>(std::move(name), [catalog](Engine::SceneObject& root) {
        Build(root, catalog);
    });
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client::CheckoutStationTemplate
