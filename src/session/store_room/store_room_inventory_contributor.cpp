#include "session/store_room/store_room_inventory_contributor.hpp"

#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "core/foundation/errors.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/inventory/ui/delivery/inventory_delivery_scene_settings.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/storage/trash_bin_entity.hpp"
#include "features/inventory/storage/trash_bin_lid_presentation.hpp"
#include "session/store_room/store_room_inventory_scene.hpp"
#include "session/store_room/store_room_scene.hpp"
#include "session/store_scene/store_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

namespace {

constexpr float LidThickness = 0.04F;
constexpr float LidOverhang = 0.02F;

// The bin's lid: a board over its mouth in the bin's own colour, hinged at the back edge ("LidHinge"), which opens
// while the bin's target is aimed at. Once a bin; nothing for a bin without a solid body.
void BindTrashBinLid(Features::Inventory::Client::TrashBinEntity& bin,
                     Features::Interaction::InteractionTarget& target) {
    using Features::Inventory::Client::TrashBinLidPresentation;
    if (bin.Object().GetComponent<TrashBinLidPresentation>() != nullptr) {
        return;
    }
    auto* hinge = bin.Object().FindChild("LidHinge");
    if (hinge == nullptr) {
        const auto body = StoreScene::StoreScene::SolidBounds(bin.Object());
        if (!body) {
            return;
        }
        std::shared_ptr<Engine::Material> colour;
        for (auto* renderer : bin.Object().GetComponentsInChildren<Engine::MeshRenderer>(true)) {
            if (!renderer->SharedMaterials().empty()) {
                colour = renderer->SharedMaterials().front();
                break;
            }
        }
        const Engine::Vec3 origin = bin.GetTransform().Position();
        hinge = &bin.Object().CreateChild("LidHinge");
        hinge->GetTransform().SetLocalPosition(
            {body->Center.x - origin.x, body->Max().y - origin.y, body->Min().z - origin.z});
        Engine::AddBoxPart(*hinge, "Lid", {0.0F, LidThickness * 0.5F, body->Extents.z},
                           {body->Size().x + 2.0F * LidOverhang, LidThickness, body->Size().z + 2.0F * LidOverhang},
                           colour, false);
    }
    auto& lid = bin.Object().AddComponent<TrashBinLidPresentation>();
    // Its values are set before it first runs enabled, so it takes the lid's closed pose then.
    lid.SetEnabled(false);
    lid.SetSceneValues(&target, &hinge->GetTransform());
    lid.SetEnabled(true);
}

}  // namespace

InventoryRuntimeContributor::InventoryRuntimeContributor(const StoreRoomContent& content,
                                                         const StoreRoomSavedStore& saved)
    : _content(content), _saved(saved) {}

InventoryRuntimeContributor::~InventoryRuntimeContributor() { ReleaseRuntime(); }

void InventoryRuntimeContributor::RequireCollected(const char* step) const {
    if (!_session || !_storeDay || _released) {
        throw Foundation::InvalidOperationError(std::string("Collect Inventory before configuring ") + step + ".");
    }
}

void InventoryRuntimeContributor::CollectRuntimeModules(Runtime::RuntimeCompositionFactory::ModuleList& modules,
                                                        StoreRuntimeRole role) {
    ReleaseRuntime();
    _storeDay.reset();
    _session = std::make_shared<Session::Inventory::InventoryRuntimeSession>(_content.World);
    _storeDay = std::make_unique<StoreDay::StoreDayRuntimeSession>(_content.Customers, _content.Products, _session,
                                                                   _content.Balance, _content.Rules);
    // The store's warnings (a plan left out, boxes handed out without a truck) go to the process's error stream.
    _storeDay->SetLogger(std::make_shared<Engine::Logger>(std::make_shared<Engine::StreamLogSink>(std::cerr)));
    _released = false;
    if (role == StoreRuntimeRole::Host) {
        modules.push_back(_storeDay->Customers());
    }
}

void InventoryRuntimeContributor::ConfigureAuthority(Server::Entry::AuthorityServerEntry& server) {
    RequireCollected("Authority");
    _session->ConfigureAuthority(server, _saved.Restored ? std::optional(_saved.Restored->Inventory) : std::nullopt);
}

void InventoryRuntimeContributor::ConfigureStoreDayAuthority(Server::Entry::AuthorityServerEntry& server) {
    RequireCollected("Authority");
    _storeDay->ConfigureAuthority(&server);
}

void InventoryRuntimeContributor::ConfigureReplica(Client::Replication::ClientReplicaRegistry& registry) {
    RequireCollected("Replica");
    _session->ConfigureReplica(registry);
    _storeDay->ConfigureReplica(registry);
}

void InventoryRuntimeContributor::BindRuntime(const StoreRuntimeBinding& binding) {
    if (binding.Composition == nullptr) {
        throw Foundation::ArgumentNullError("composition");
    }
    RequireCollected("Runtime");
    _session->Bind(binding.Composition);
    _storeDay->Bind(binding.Composition, binding.MultiplayerRoom);
}

void InventoryRuntimeContributor::OnGameplaySceneLoaded(const StoreGameplayScene& scene) {
    if (scene.Engine == nullptr) {
        throw Foundation::ArgumentNullError("engine");
    }
    RequireCollected("Scene");
    // The boxes become network entities of this scene: each simulated by the device that owns its physics, the
    // others following its frames; the shelves take their lanes and the players' hands their cartons.
    std::optional<Engine::Vec3> dropArea;
    if (auto* bin = scene.Store != nullptr ? scene.Store->TrashBin : nullptr; bin != nullptr) {
        auto* target = bin->Object().GetComponent<Features::Interaction::InteractionTarget>();
        if (target == nullptr) {
            // The bin is known under its target id on every device (the host takes disposals into it by that id).
            target = &bin->Object().AddComponent<Features::Interaction::InteractionTarget>();
            target->ConfigureMetadata(
                StoreRoomBinEntityId, std::string(Features::Inventory::Client::TrashBinEntity::BinDisplayName),
                std::string(Features::Inventory::Client::TrashBinEntity::DisposeBoxText), &bin->GetTransform(),
                Features::Interaction::InteractionTarget::DefaultMaxDistance);
        }
        BindTrashBinLid(*bin, *target);
    }
    if (scene.Store != nullptr && scene.Store->Delivery != nullptr) {
        try {
            dropArea = scene.Store->Delivery->GetDropPosition(0);
        } catch (const std::exception&) {
            dropArea.reset();
        }
    }
    if (scene.Store != nullptr) {
        // The broom and the pricing gun stand on their hooks as the inventory's tools, bound with the boxes.
        _tools = PlaceStoreRoomTools(scene.Scene, *scene.Store, _content.World.WorldCarryables);
    }
    auto options = StoreRoomInventorySceneOptions(*scene.Engine, scene.Scene, _content.Products, dropArea);
    // The delivered cartons stand in the stack's batched draws until the player comes near them.
    _deliveryStack = StoreRoomDeliveryStack::Create(*scene.Engine, scene.Scene, *options.DeliveryBoxTemplate);
    options.StackViews = _deliveryStack.get();
    auto& binding = _session->BindScene(*scene.Engine, scene.Scene, std::move(options));
    // Bound from here on: a store day that refuses the scene leaves the inventory's binding to be unbound with it
    // (never to outlive the runtime).
    _sceneBound = true;
    if (_deliveryStack) {
        _deliveryStack->Bind(&binding);
    }
    _storeDay->BindScene(*scene.Engine, scene.Scene);
}

void InventoryRuntimeContributor::OnGameplaySceneUnloading(const StoreGameplayScene&) {
    if (!_sceneBound || !_storeDay) {
        return;
    }
    _sceneBound = false;
    _storeDay->UnbindScene();
    if (auto* binding = _session->SceneBinding()) {
        binding->Dispose();
    }
    _deliveryStack.reset();
    for (const auto& tool : std::exchange(_tools, {})) {
        if (auto* object = tool.Get(); object != nullptr && !object->IsDestroyRequested()) {
            object->SetActive(false);
            object->Destroy();
        }
    }
    if (auto* inventory = _session->Authority()) {
        inventory->ConfigureBoxStorageResolver({}, {});
    }
}

void InventoryRuntimeContributor::ReleaseRuntime() {
    if (_released) {
        return;
    }
    _released = true;
    OnGameplaySceneUnloading({});
    _storeDay->Dispose();
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
