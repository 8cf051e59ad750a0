/*
 * Builds the store room's cartons and tools from plain box parts and connects them, the scene's
 * players and the delivery stack to the inventory's scene binding. StoreRoomInventorySceneOptions
 * gathers the carton templates and the player source into one options value, while the tools and
 * the delivery stack are made by separate calls. Cartons come from templates whose builder runs
 * for each copy, and materials and the label sheet are shared between copies. The player source
 * raises a tick each frame and looks up the player root on demand, so its queries have fallback
 * answers until one is found. The delivery stack opens a frame of pooled draws, lets its views
 * fill it, then switches off what was not used.
 */
#include "session/store_room/store_room_inventory_scene.hpp"

#include <utility>

#include "core/foundation/errors.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/ui/image.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/inventory/ui/delivery/carton_label_sheet.hpp"
#include "features/inventory/ui/delivery/delivery_carton_entities.hpp"
#include "features/inventory/view/boxes/carton_label_faces.hpp"
#include "features/inventory/view/boxes/network_carryable_entity.hpp"
#include "features/inventory/view/boxes/product_box_entity.hpp"
#include "features/inventory/view/boxes/product_box_presentation.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "presentation/multiplayer_scene/network_entity.hpp"
#include "presentation/multiplayer_scene/network_physics_body.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_scene/store_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Engine::Vec3;
using Engine::Vec4;
using Features::Inventory::Client::ProductBoxModelParts;
using Features::Inventory::Client::ProductBoxPresentation;

// Thickness in metres of the open carton's bottom and walls. The flaps are half as thick, and the
// space for the contents is derived from it too, so a change here moves all of them together.
constexpr float Wall = 0.02F;
constexpr float CartonMassKg = 2.0F;
constexpr float ToolMassKg = 0.6F;
// A tool's look, and where a carry socket (a figure's in front of its chest, the local player's hand in the
// first-person view) holds it: by its lower left end, so it stands in the right hand and shows in the view's lower
// right.
constexpr Vec3 ToolSize{0.08F, 0.12F, 0.3F};
// The grip point in the tool's own space. The box reaches 0.04 m to each side of its centre, so x
// = -0.22 puts the grip 0.18 m beyond its left side, which is what shifts the tool to the right of
// the socket.
constexpr Vec3 ToolFirstPersonGrip{-0.22F, -0.16F, 0.1F};
// The same hold seen from the socket: the tool's centre goes at the negated grip, {0.22, 0.16,
// -0.1}, so that grip plus offset is zero and the grip point falls on the socket. Deriving it
// keeps the proxy and the placed tool aligned when the grip is changed.
constexpr Vec3 ToolInHand = -ToolFirstPersonGrip;

// Display name of a tool. An id other than the broom's gets the pricing gun's name, so a third
// tool needs its own case here. The result is a string literal and stays valid for the whole run.
const char* ToolName(std::string_view contentId) {
    return contentId == Features::Inventory::Shared::InventoryWireContract::BroomContentId ? "扫帚" : "定价枪";
}

// Made on the first call and kept in a function static, so placed tools and their in-hand copies
// share one material; changing its properties at run time would change them all.
const std::shared_ptr<Engine::Material>& ToolMaterial() {
    static const auto material =
        Engine::FlatMaterial(std::make_shared<Engine::Shader>(std::string("Pellowick/Lit")), "Tool",
                             {0.35F, 0.37F, 0.4F, 1.0F});
    return material;
}

// The materials of a carton's parts: Outside for the closed block and the four walls, Inside for
// the bottom, Flap for the lid panels.
struct CartonArt {
    std::shared_ptr<Engine::Material> Outside;
    std::shared_ptr<Engine::Material> Inside;
    std::shared_ptr<Engine::Material> Flap;
};

// Built once on first use and shared by all cartons and proxies. The three materials also share
// one shader object, so a further carton adds no materials of its own.
const CartonArt& Art() {
    static const CartonArt art = [] {
        const auto lit = std::make_shared<Engine::Shader>(std::string("Pellowick/Lit"));
        return CartonArt{Engine::FlatMaterial(lit, "Cardboard", {0.72F, 0.55F, 0.36F, 1.0F}),
                         Engine::FlatMaterial(lit, "CardboardInside", {0.55F, 0.4F, 0.25F, 1.0F}),
                         Engine::FlatMaterial(lit, "CardboardFlap", {0.78F, 0.6F, 0.4F, 1.0F})};
    }();
    return art;
}

// A lid flap hinged at `hinge` (on the carton's top edge); its panel lies flat over the opening towards `inward`
// while closed, and the presentation turns the hinge to open it.
Engine::SceneObject& Flap(Engine::SceneObject& carton, const char* name, Vec3 hinge, Vec3 inward, Vec3 panel) {
    // The pivot sits on the hinge line and the panel hangs off it as a child. Turning the pivot
    // therefore swings the panel about the carton's edge instead of spinning it about its own
    // middle.
    auto& pivot = carton.CreateChild(name);
    pivot.GetTransform().SetLocalPosition(hinge);
    Engine::AddBoxPart(pivot, "Panel", inward, panel, Art().Flap, false);
    return pivot;
}

// The carton under `root`: closed, a full block; open, its bottom and four walls with the units inside, the flaps
// turned out. The product's icon is printed on the front.
void BuildCarton(Engine::SceneObject& root) {
    // Positions are relative to the carton's centre. With a size of 0.5 x 0.36 x 0.36, half is
    // 0.25, 0.18, 0.18, so the top edge lies at y = 0.18 and the front face at z = 0.18.
    const Vec3 size = StoreRoomCartonSize;
    const Vec3 half = size * 0.5F;
    ProductBoxModelParts parts;
    auto& closed = root.CreateChild("Closed");
    Engine::AddBoxPart(closed, "Block", Vec3(0.0F), size, Art().Outside, false);
    auto& open = root.CreateChild("Open");
    // Each panel is moved inwards by half its thickness so that its outer face lines up with the
    // closed block. The bottom's centre is at -0.18 + 0.01 = -0.17, and it fills y from -0.18 to
    // -0.16.
    Engine::AddBoxPart(open, "Bottom", {0.0F, -half.y + Wall * 0.5F, 0.0F}, {size.x, Wall, size.z}, Art().Inside,
                       false);
    Engine::AddBoxPart(open, "Front", {0.0F, 0.0F, half.z - Wall * 0.5F}, {size.x, size.y, Wall}, Art().Outside,
                       false);
    Engine::AddBoxPart(open, "Back", {0.0F, 0.0F, -half.z + Wall * 0.5F}, {size.x, size.y, Wall}, Art().Outside,
                       false);
    Engine::AddBoxPart(open, "Left", {-half.x + Wall * 0.5F, 0.0F, 0.0F}, {Wall, size.y, size.z}, Art().Outside,
                       false);
    Engine::AddBoxPart(open, "Right", {half.x - Wall * 0.5F, 0.0F, 0.0F}, {Wall, size.y, size.z}, Art().Outside,
                       false);
    parts.ClosedVisual = closed;
    parts.OpenVisual = open;
    // The front and back flaps each reach half the depth, 0.18 m, and meet at z = 0. The front one
    // hinges at z = 0.18, and its panel centre, 0.09 further in, makes it cover z from 0 to 0.18.
    parts.FrontFlap = Flap(root, "FrontFlap", {0.0F, half.y, half.z}, {0.0F, 0.0F, -half.z * 0.5F},
                           {size.x, Wall * 0.5F, half.z});
    parts.BackFlap = Flap(root, "BackFlap", {0.0F, half.y, -half.z}, {0.0F, 0.0F, half.z * 0.5F},
                          {size.x, Wall * 0.5F, half.z});
    // The side flaps use half.z, not half.x, so all four flaps are equally deep. They cover x from
    // -0.25 to -0.07 and from 0.07 to 0.25; the 0.14 m left between them is covered by the front
    // and back flaps.
    parts.LeftFlap = Flap(root, "LeftFlap", {-half.x, half.y, 0.0F}, {half.z * 0.5F, 0.0F, 0.0F},
                          {half.z, Wall * 0.5F, size.z});
    parts.RightFlap = Flap(root, "RightFlap", {half.x, half.y, 0.0F}, {-half.z * 0.5F, 0.0F, 0.0F},
                           {half.z, Wall * 0.5F, size.z});
    auto& icon = root.CreateChild("Icon");
    // The icon stands 2 mm in front of the front face, since two surfaces in the same plane would
    // flicker against each other.
    icon.GetTransform().SetLocalPosition({0.0F, 0.0F, half.z + 0.002F});
    // Scales the image's units down to scene metres: 100 units become 0.15 m.
    icon.GetTransform().SetLocalScale(Vec3(0.0015F));
    parts.ContentImage = &icon.AddComponent<Engine::Image>();
    parts.ContentRoot = root.CreateChild("Content");
    // The contents' space is 0.2 m high and rests on the bottom panel: its centre is at -0.18 +
    // 0.02 + 0.1 = -0.06, so it runs from y = -0.16, the panel's upper face, to 0.04. The 0.1 is
    // half the height in ContentSize, and the two must change together.
    parts.ContentCenter = {0.0F, -half.y + Wall + 0.1F, 0.0F};
    // Taking off four wall thicknesses leaves one wall plus an equal gap on either side: 0.5 -
    // 0.08 = 0.42 m wide and 0.36 - 0.08 = 0.28 m deep.
    parts.ContentSize = {size.x - 4.0F * Wall, 0.2F, size.z - 4.0F * Wall};
    parts.ContentColumns = 3;
    // Handed over last, because parts is moved from and must already hold the references to all
    // the pieces built above.
    root.AddComponent<ProductBoxPresentation>().SetSceneValues(std::move(parts));
}

}  // namespace

std::shared_ptr<const Engine::ObjectTemplate> StoreRoomCartonProxyTemplate() {
    return std::make_shared<const Engine::ObjectTemplate>("StoreCartonInHands", [](Engine::SceneObject& root) {
        BuildCarton(root);
        // The carrying figure's hands take it by its sides.
        AddCarryGrip(root, StoreRoomCartonSize.x * 0.5F, true);
    });
}

std::shared_ptr<const Engine::ObjectTemplate> StoreRoomCartonTemplate(
    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> catalog,
    std::shared_ptr<const Engine::ObjectTemplate> proxy) {
    // The catalog's printed labels, made with the first carton (the catalog is resolved by then) and shared by all;
    // a program with no display prints none (nobody sees them).
    auto labels = std::make_shared<std::shared_ptr<const Session::Inventory::CartonLabelSheet>>();
    // The builder's captures are const inside it, so the sheet sits behind a second pointer: the
    // captured pointer stays fixed while what it points to can be filled in later. Copies of the
    // builder share that one slot, and so share the sheet.
    return std::make_shared<const Engine::ObjectTemplate>(
        "StoreCarton", [catalog = std::move(catalog), proxy = std::move(proxy), labels](Engine::SceneObject& root) {
            root.AddComponent<Engine::Physics::BoxCollider>(StoreRoomCartonSize);
            root.AddComponent<Engine::Physics::RigidBody>().SetMass(CartonMassKg);
            // One template serves all products, so the content id is left empty and the entity id
            // is the unconfigured placeholder. A copy has no identity of its own until real values
            // are given to it.
            root.AddComponent<Features::Interaction::CarryableEntity>().SetSceneValues(
                Multiplayer::Scene::NetworkEntity::UnconfiguredEntityId,
                Features::Interaction::CarryableKind::ProductBox, "", "纸箱");
            root.AddComponent<Multiplayer::Scene::NetworkEntity>(
                std::string(Multiplayer::Scene::NetworkEntity::UnconfiguredEntityId),
                Multiplayer::Core::NetworkEntitySpawnKind::Dynamic,
                std::string(Session::Inventory::InventorySceneBinding::DeliveryPrefabId));
            root.AddComponent<Multiplayer::Physics::NetworkPhysicsBody>(
                Multiplayer::Physics::NetworkPhysicsSimulationMode::OwnerSimulated);
            // The look goes on a child, apart from the body and network components on the root.
            // StoreRoomDeliveryStack::Create depends on this layout when it searches the children
            // for the presentation.
            auto& visual = root.CreateChild("Visual");
            BuildCarton(visual);
            auto& box = root.AddComponent<Features::Inventory::Client::ProductBoxEntity>();
            box.ConfigurePresentationAssets(&visual, proxy);
            // The slot is tested for each carton, but once it holds a sheet, even an empty one,
            // the catalog is not read again. Without a catalog or a display it stays null and the
            // label steps below are skipped.
            if (catalog && *labels == nullptr && root.GetEngine().HasDisplay()) {
                *labels = Session::Inventory::CartonLabelSheet::FromCatalog(*catalog);
            }
            if (const auto& sheet = *labels; sheet != nullptr && !sheet->Empty()) {
                // Its own labels on its faces, and the delivery stack's printed ones while it stands there.
                visual.AddComponent<Features::Inventory::Client::CartonLabelFaces>().Configure(
                    sheet->LabelMaterial(),
                    [sheet](std::string_view productId, Vec4& cell) { return sheet->TryGetCell(productId, cell); },
                    StoreRoomCartonSize);
                box.ConfigurePrintedLabels(sheet->LabelMaterial(), sheet->Ids());
            }
            if (catalog) {
                box.ConfigureCatalog(catalog);
            }
        });
}

std::shared_ptr<const Engine::ObjectTemplate> StoreRoomToolProxyTemplate(std::string_view contentId) {
    // The content id goes into the template's name alone and is copied there, so the view need not
    // outlive this call. The builder captures nothing: each tool has the same look in hand.
    return std::make_shared<const Engine::ObjectTemplate>(
        std::string(contentId) + ".InHand", [](Engine::SceneObject& root) {
            Engine::AddBoxPart(root, "Look", Vec3(0.0F), ToolSize, ToolMaterial(), false);
            AddCarryGrip(root, 0.0F, false).SetSocketOffset(ToolInHand, Vec3(0.0F));
        });
}

std::vector<Engine::ObjectRef<Engine::SceneObject>> PlaceStoreRoomTools(
    Engine::Scene scene, const StoreScene::StoreScene& store,
    const std::vector<Features::Inventory::Shared::NetworkCarryableStateDto>& tools) {
    using Features::Inventory::Shared::InventoryWireContract;
    // Records that are not tools are skipped, so the result may be shorter than the input. It
    // follows the input's order and does not merge repeated records.
    std::vector<Engine::ObjectRef<Engine::SceneObject>> placed;
    for (const auto& tool : tools) {
        if (tool.Kind != Features::Inventory::Shared::NetworkCarryableKind::Tool) {
            continue;
        }
        // A tool with an unknown id and a known tool whose hook is absent both end up with null
        // here, and then take the position from their own state.
        const Engine::SceneObject* hook = tool.ContentId == InventoryWireContract::BroomContentId ? store.BroomHook
                                          : tool.ContentId == InventoryWireContract::PricingGunContentId
                                              ? store.PricingGunHook
                                              : nullptr;
        auto& object = scene.CreateObject("Tool " + tool.EntityId);
        if (hook != nullptr) {
            // A hook gives both position and rotation, while the fallback below sets a position
            // alone. With neither, the object stays where CreateObject put it.
            object.GetTransform().SetPositionAndRotation(hook->GetTransform().Position(),
                                                         hook->GetTransform().Rotation());
        } else if (tool.Physics && tool.Physics->Position) {
            const auto& at = *tool.Physics->Position;
            object.GetTransform().SetPosition({at.X, at.Y, at.Z});
        }
        Engine::AddBoxPart(object, "Look", Vec3(0.0F), ToolSize, ToolMaterial(), false);
        object.AddComponent<Engine::Physics::BoxCollider>(ToolSize);
        // Kinematic until the binding gives the body its role (a guest's mirror may arrive a few frames later).
        auto& body = object.AddComponent<Engine::Physics::RigidBody>();
        body.SetMass(ToolMassKg);
        body.SetIsKinematic(true);
        auto& carryable = object.AddComponent<Features::Interaction::CarryableEntity>();
        carryable.SetSceneValues(tool.EntityId, Features::Interaction::CarryableKind::Tool, tool.ContentId,
                                 ToolName(tool.ContentId));
        auto& grip = object.CreateChild("Grip");
        grip.GetTransform().SetLocalPosition(ToolFirstPersonGrip);
        carryable.SetFirstPersonGrip(&grip.GetTransform());
        // The own figure's hand takes it by its grip while the local hand holds it.
        AddCarryGrip(object, 0.0F, false);
        // Unlike a carton, a tool carries its final entity id from the start. The same id goes to
        // the carryable, the network entity and the interaction target, and they must agree for
        // the three to mean one tool.
        object.AddComponent<Multiplayer::Scene::NetworkEntity>(tool.EntityId);
        object.AddComponent<Multiplayer::Physics::NetworkPhysicsBody>(
            Multiplayer::Physics::NetworkPhysicsSimulationMode::OwnerSimulated);
        auto& entity = object.AddComponent<Features::Inventory::Client::NetworkCarryableEntity>();
        entity.ConfigureRemoteCarryProxy(StoreRoomToolProxyTemplate(tool.ContentId));
        entity.ConfigureInitialStorage(true);
        object.AddComponent<Features::Interaction::InteractionTarget>().ConfigureMetadata(
            tool.EntityId, ToolName(tool.ContentId), Features::Interaction::InteractionTarget::DefaultActionText,
            &object.GetTransform(), Features::Interaction::InteractionTarget::DefaultMaxDistance);
        placed.emplace_back(object);
    }
    return placed;
}

StoreRoomInventoryPlayers::StoreRoomInventoryPlayers(Engine::EngineInstance& engine, Engine::Scene scene)
    : _engine(engine), _scene(scene) {
    // The callback captures this, so the subscription must end before the object does; the
    // destructor drops it first.
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this] { Frame(); });
}

// The subscriptions go before any member is destroyed. Members die in reverse order of
// declaration, so without this the two events would be gone while the root's handlers, which raise
// them, were still subscribed.
StoreRoomInventoryPlayers::~StoreRoomInventoryPlayers() {
    _frame = {};
    _rootInitialized = {};
    _rootRemoving = {};
}

// Finds the player root lazily and keeps its adapter until the root dies. Null means that there is
// no root or more than one, and the next call searches again. The const queries call this too,
// which is why the cached members are mutable.
Session::Inventory::PlayerFeatureRootScenePlayers* StoreRoomInventoryPlayers::Root() const {
    if (_root && !_root->IsAlive()) {
        // The subscriptions belong to the adapter's events, so they are released before the
        // adapter. A replacement root can then be picked up further down in the same call.
        _rootInitialized = {};
        _rootRemoving = {};
        _root.reset();
    }
    if (!_root && _scene.IsValid()) {
        const auto roots = _scene.FindComponents<Features::Player::Client::PlayerFeatureRoot>();
        if (roots.size() == 1) {
            _players = roots.front();
            _root = std::make_unique<Session::Inventory::PlayerFeatureRootScenePlayers>(*roots.front());
            // The handlers raise this object's own events, which a const this does not allow.
            // Listeners subscribe to those events once and keep receiving them when the root
            // behind them is replaced.
            auto* self = const_cast<StoreRoomInventoryPlayers*>(this);
            _rootInitialized = _root->RemotePlayerInitialized().Subscribe(
                [self](const std::string& playerId) { self->_initialized.Raise(playerId); });
            _rootRemoving = _root->RemotePlayerRemoving().Subscribe(
                [self](const std::string& playerId) { self->_removing.Raise(playerId); });
        }
    }
    return _root.get();
}

// The root is refreshed before the tick, so listeners already see a root that has just appeared or
// gone. The tick is raised without a root as well, and it uses unscaled time, so slowing or
// stopping game time does not slow it.
void StoreRoomInventoryPlayers::Frame() {
    Root();
    _ticked.Raise(static_cast<float>(_engine.Time().UnscaledDeltaTime()));
}

Engine::Transform* StoreRoomInventoryPlayers::LocalPlayerTransform() const {
    auto* root = Root();
    return root != nullptr ? root->LocalPlayerTransform() : nullptr;
}

bool StoreRoomInventoryPlayers::TryGetCarryBody(std::string_view playerId, Engine::Transform*& socket,
                                                Features::Player::Client::RemoteCarryIk*& carryIk) const {
    // Cleared first, so a return of false for want of a root cannot leave a caller's old pointers
    // in place.
    socket = nullptr;
    carryIk = nullptr;
    auto* root = Root();
    if (root == nullptr) {
        return false;
    }
    // The local player sees what it carries where its hand holds it in the first-person view.
    auto* players = _players.Get();
    // The local id is read after IsInitialized has passed. If any step towards the view socket
    // fails, such as another player's id or an avatar without a carry slot, the root's ordinary
    // answer at the end is used.
    auto* avatar = players != nullptr && players->IsInitialized() && playerId == players->LocalPlayerId()
                       ? players->LocalPlayer()
                       : nullptr;
    auto* hand = avatar != nullptr ? avatar->Object().GetComponent<Features::Interaction::PlayerCarrySlot>() : nullptr;
    if (hand != nullptr && hand->ViewHoldSocket() != nullptr) {
        socket = hand->ViewHoldSocket();
        // The call can succeed with a null carryIk, when the avatar has no body; callers must
        // check it apart from the result.
        carryIk = avatar->Body() != nullptr ? avatar->Body()->CarryIk() : nullptr;
        return true;
    }
    return root->TryGetCarryBody(playerId, socket, carryIk);
}

bool StoreRoomInventoryPlayers::WithinDisplayDistance(const Engine::Bounds& bounds, float nearMeters,
                                                      float standardMeters, bool previouslyNear) const {
    auto* root = Root();
    // With no root there is no viewer to measure from, so everything counts as near and nothing is
    // held back for distance. IntersectsDisplayView answers in the same way.
    return root == nullptr || root->WithinDisplayDistance(bounds, nearMeters, standardMeters, previouslyNear);
}

bool StoreRoomInventoryPlayers::IntersectsDisplayView(const Engine::Bounds& bounds) const {
    auto* root = Root();
    return root == nullptr || root->IntersectsDisplayView(bounds);
}

std::int32_t StoreRoomInventoryPlayers::DisplayDistanceTier() const {
    auto* root = Root();
    // The fixed tier reported while there is no root.
    return root != nullptr ? root->DisplayDistanceTier() : 2;
}

// Each frame's draws of the delivery stack through pooled mesh renderers, one a draw: its mesh and material at the
// draw's translation; the renderers left over are switched off.
class StoreRoomDeliveryStack::Draws final : public Session::Inventory::IMeshDrawSink {
public:
    static constexpr std::string_view RootName = "[Delivery Stack]";

    explicit Draws(Engine::Scene scene) : _root(&scene.CreateObject(std::string(RootName))) {}
    ~Draws() override {
        // The pooled objects are children of this root, so one request covers them. The root may
        // already be gone or on its way out with the scene, hence both checks.
        if (auto* root = _root.Get(); root != nullptr && !root->IsDestroyRequested()) {
            root->Destroy();
        }
    }
    Draws(const Draws&) = delete;
    Draws& operator=(const Draws&) = delete;

    // Starts a frame by reusing the pool from its first slot. Nothing is switched off yet:
    // renderers that are used again stay active throughout, and End deals with the rest.
    void Begin() noexcept { _next = 0; }
    void DrawMesh(const Session::Inventory::MeshDrawRequest& request) override {
        auto* root = _root.Get();
        if (root == nullptr || request.Mesh == nullptr || request.Material == nullptr) {
            return;  // a label page without its label material shows nothing
        }
        // The pool grows by one when a draw finds no free slot and does not shrink, so its size
        // follows the busiest frame so far.
        if (_next == _renderers.size()) {
            auto& object = root->CreateChild("Draw " + std::to_string(_next));
            _renderers.emplace_back(object.AddComponent<Engine::MeshRenderer>());
        }
        auto* renderer = _renderers[_next++].Get();
        if (renderer == nullptr) {
            return;
        }
        // The request holds const pointers while the renderer's setters take non-const ones. The
        // casts are there for the signatures; mesh and material are shared with other draws and
        // must not be altered through them.
        renderer->SetSharedMesh(std::const_pointer_cast<Engine::Mesh>(request.Mesh));
        renderer->SetSharedMaterial(std::const_pointer_cast<Engine::Material>(request.Material));
        renderer->SetLayer(request.Layer);
        renderer->SetShadows(request.CastShadows ? Engine::ShadowMode::On : Engine::ShadowMode::Off);
        // Column 3 of the matrix is its translation, so a column of (1, 2, 3, 1) places the
        // renderer at (1, 2, 3). Rotation and scale in the matrix are not applied, so a mesh must
        // already contain them.
        renderer->GetTransform().SetPosition(Vec3(request.Matrix[3]));
        renderer->Object().SetActive(true);
    }
    // The number of renderers drawing this frame.
    std::size_t End() {
        // Switches off the slots this frame did not reach. With five pooled renderers and three
        // draws, slots 3 and 4 go inactive and 3 is returned.
        for (std::size_t index = _next; index < _renderers.size(); ++index) {
            if (auto* renderer = _renderers[index].Get(); renderer != nullptr && renderer->Object().ActiveSelf()) {
                renderer->Object().SetActive(false);
            }
        }
        return _next;
    }

private:
    Engine::ObjectRef<Engine::SceneObject> _root;
    std::vector<Engine::ObjectRef<Engine::MeshRenderer>> _renderers;
    // The slot for the next draw, and after the last one the number of slots used. It never
    // exceeds the pool's size, because DrawMesh adds a renderer before moving past the end.
    std::size_t _next = 0;
};

// Returns null when no closed look can be read from the carton. The probe is a full copy, so
// making it runs the template's builder, including any label sheet that builder creates.
std::unique_ptr<StoreRoomDeliveryStack> StoreRoomDeliveryStack::Create(Engine::EngineInstance& engine,
                                                                       Engine::Scene scene,
                                                                       const Engine::ObjectTemplate& carton) {
    // The carton's look is read from a copy, which goes again at once.
    auto& probe = engine.Instantiate(carton, scene);
    std::unique_ptr<StoreRoomDeliveryStack> made;
    try {
        Session::Inventory::DeliveryCartonTemplate description;
        auto* box = probe.GetComponent<Features::Inventory::Client::ProductBoxEntity>();
        bool described = box != nullptr && Session::Inventory::TryDescribeDeliveryCarton(*box, description);
        if (box != nullptr && !described) {
            // The store's carton keeps its look on a child: its closed block is what the stack draws.
            const auto looks = probe.GetComponentsInChildren<ProductBoxPresentation>(true);
            if (!looks.empty() && looks.front()->ClosedVisual() != nullptr) {
                description.ClosedVisual = looks.front()->ClosedVisual();
                // May be null when the carton was built without labels. Label draws then arrive
                // without a material and DrawMesh drops them, while the cartons are still drawn.
                description.LabelMaterial = box->CartonLabelMaterial();
                if (const auto& ids = box->CartonAtlasIds()) {
                    description.LabelList = ids->Text();
                }
                description.CartonSize = StoreRoomCartonSize;
                description.Layer = probe.Layer();
                described = true;
            }
        }
        if (described) {
            // The views are made while the probe still stands, because the description refers to
            // the probe's closed visual. The sink is shared: the views draw into it, and the stack
            // opens and closes its frames.
            auto draws = std::make_shared<Draws>(scene);
            auto views = std::make_unique<Session::Inventory::DeliveryStackViews>(description, engine.Time(), draws);
            made.reset(new StoreRoomDeliveryStack(std::move(draws), std::move(views)));
        }
    } catch (...) {
        // The copy must not stay in the scene if describing it or building the views throws, so it
        // is removed here before the exception goes on to the caller.
        probe.DestroyImmediate();
        throw;
    }
    probe.DestroyImmediate();
    return made;
}

StoreRoomDeliveryStack::StoreRoomDeliveryStack(std::shared_ptr<Draws> draws,
                                               std::unique_ptr<Session::Inventory::DeliveryStackViews> views)
    : _draws(std::move(draws)), _views(std::move(views)) {}

// The views are disposed of while the draw sink and the other members still exist.
StoreRoomDeliveryStack::~StoreRoomDeliveryStack() { _views->Dispose(); }

void StoreRoomDeliveryStack::Clear() { _views->Clear(); }

void StoreRoomDeliveryStack::Track(const Features::Inventory::Shared::ProductBoxStateDto& box, bool animate) {
    _views->Track(box, animate);
}

bool StoreRoomDeliveryStack::Remove(std::string_view boxEntityId) { return _views->Remove(boxEntityId); }

void StoreRoomDeliveryStack::Lower(std::string_view boxEntityId, double unscaledTime) {
    _views->Lower(boxEntityId, unscaledTime);
}

// Begin and End must enclose the views' Present: it issues the frame's draws between them. Cartons
// to be shown in full go the other way, through the callbacks to the binding, which do nothing
// while none is bound.
void StoreRoomDeliveryStack::Present(Engine::Transform* view) {
    _draws->Begin();
    _views->Present(
        view, *this,
        [this](const Features::Inventory::Shared::ProductBoxStateDto& box) {
            if (_binding != nullptr) {
                _binding->ShowDetailedStack(box);
            }
        },
        [this](const std::string& boxEntityId) {
            if (_binding != nullptr) {
                _binding->RemoveDynamicBox(boxEntityId);
            }
        });
    _used = _draws->End();
}

// Asks the binding each time instead of keeping a list here, so a carton the binding has removed
// by itself is not reported as still shown.
bool StoreRoomDeliveryStack::IsShownInFull(std::string_view boxEntityId) const {
    return _binding != nullptr && _binding->TryGetBox(boxEntityId) != nullptr;
}

void StoreRoomDeliveryStack::AnimateStackFall(std::string_view boxEntityId, float worldOffset) {
    // Cartons that are not shown in full have no entity to move, so the call is ignored for them.
    if (auto* box = _binding != nullptr ? _binding->TryGetBox(boxEntityId) : nullptr) {
        box->AnimateStackFall(worldOffset);
    }
}


Session::Inventory::InventorySceneBindingOptions StoreRoomInventorySceneOptions(
    Engine::EngineInstance& engine, Engine::Scene scene,
    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> catalog, std::optional<Engine::Vec3> dropArea) {
    Session::Inventory::InventorySceneBindingOptions options;
    options.Effects = Runtime::GameRuntimeBehaviour::SceneEffectsOf(engine, scene);
    options.Players = std::make_shared<StoreRoomInventoryPlayers>(engine, scene);
    // One proxy template serves both the cartons and the options: it is copied into the carton
    // template first and moved afterwards. The catalog is handled in the same order, since moving
    // either of them earlier would pass on an empty pointer.
    auto proxy = StoreRoomCartonProxyTemplate();
    options.DeliveryBoxTemplate = StoreRoomCartonTemplate(catalog, proxy);
    options.RemoteBoxProxyTemplate = std::move(proxy);
    options.ProxyCatalog = std::move(catalog);
    options.DropArea = dropArea;
    return options;
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
