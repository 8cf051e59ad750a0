/*
 * Shows the product box a player carries as a rendered proxy on a socket, drawn from a pool of
 * interchangeable copies. Show takes a hidden copy or makes one, attaches it and renders the box's
 * product and quantity; Hide clears it and returns it to an inactive root object. All proxies come
 * from one template that may hold presentation components only, which is checked before a copy is
 * used. Dispose ends the pool for good, and the root takes the hidden proxies with it.
 */
#include "features/inventory/scene/remote_product_box_proxy_pool.hpp"

#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/core/object_template.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/inventory/shared/product_definition.hpp"
#include "features/inventory/view/boxes/product_box_entity.hpp"
#include "features/inventory/view/boxes/product_box_presentation.hpp"
#include "features/player/client/remote_carry_pose.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

namespace {

using Features::Inventory::Client::ProductBoxEntity;
using Features::Inventory::Client::ProductBoxPresentation;

// Empty text counts as blank too, as the search then finds no other character.
bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

// Every argument is checked before the root is created, so a refused argument leaves nothing in
// the scene.
RemoteProductBoxProxyPool::RemoteProductBoxProxyPool(
    Engine::Scene scene, std::shared_ptr<const Engine::ObjectTemplate> prefab,
    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> catalog)
    : _scene(scene), _prefab(std::move(prefab)), _catalog(std::move(catalog)) {
    if (!_scene.IsValid() || !_scene.IsLoaded()) {
        throw Foundation::ArgumentError("A loaded scene is required.", "scene");
    }
    if (!_prefab) {
        throw Foundation::ArgumentNullError("prefab");
    }
    if (!_catalog) {
        throw Foundation::ArgumentNullError("catalog");
    }
    auto& root = _scene.CreateObject(std::string(PoolRootName));
    // With the root inactive, the copies waiting below it are not active in the scene.
    root.SetActive(false);
    _poolRoot = root;
    // Kept separately so that proxies can still be made after the root has been destroyed.
    _engine = &root.GetEngine();
    // The template is checked on a first copy, which then waits in the pool.
    auto& first = root.GetEngine().Instantiate(*_prefab, root.GetTransform());
    try {
        ValidatePresentationOnly(&first);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the root must be
        // removed here, and the faulty copy below it goes too.
        root.DestroyImmediate();
        throw;
    }
    first.SetActive(false);
    _available.emplace_back(first);
}

// The presentation must sit on the root object itself, since Show fetches it from there. The other
// components are searched for in the children as well, including inactive ones, because the first
// copy is checked under an inactive root.
void RemoteProductBoxProxyPool::ValidatePresentationOnly(Engine::SceneObject* instance) {
    if (instance == nullptr) {
        throw Foundation::ArgumentNullError("instance");
    }
    if (instance->GetComponent<ProductBoxPresentation>() == nullptr) {
        throw Foundation::InvalidOperationError(
            "A remote ProductBox proxy requires ProductBoxPresentation on its root.");
    }
    if (instance->GetComponentInChildren<Engine::Physics::Collider>(true) != nullptr ||
        instance->GetComponentInChildren<Engine::Physics::RigidBody>(true) != nullptr ||
        instance->GetComponentInChildren<Features::Interaction::CarryableEntity>(true) != nullptr ||
        instance->GetComponentInChildren<ProductBoxEntity>(true) != nullptr ||
        instance->GetComponentInChildren<Features::Interaction::InteractionTarget>(true) != nullptr) {
        throw Foundation::InvalidOperationError("Remote ProductBox proxies must contain presentation components only.");
    }
}

// Takes the newest waiting proxy and drops references whose object is gone or about to go. If none
// is left, it makes a new copy, which the caller has to validate and enter in the active map.
Engine::SceneObject& RemoteProductBoxProxyPool::TakeProxy() {
    while (!_available.empty()) {
        auto proxy = _available.back();
        _available.pop_back();
        if (proxy.IsAlive() && !proxy->IsDestroyRequested()) {
            return *proxy;
        }
    }
    auto* root = _poolRoot.Get();
    if (root != nullptr) {
        return root->GetEngine().Instantiate(*_prefab, root->GetTransform());
    }
    // Without a root, the copy is made directly in the scene.
    return _engine->Instantiate(*_prefab, _scene);
}

bool RemoteProductBoxProxyPool::Show(std::string_view playerId, Engine::Transform* socket,
                                     const Features::Inventory::Shared::ProductBoxStateDto& box,
                                     Features::Player::Client::RemoteCarryIk* carryIk) {
    if (_disposed || IsBlank(playerId) || socket == nullptr || IsBlank(box.ProductId)) {
        return false;
    }
    std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
    // The product is looked up before any proxy is touched, so an unknown one leaves the shown box
    // unchanged.
    if (!_catalog->TryGet(box.ProductId, product) || !product) {
        return false;
    }
    Engine::SceneObject* proxy = nullptr;
    if (auto found = _active.find(playerId); found != _active.end()) {
        proxy = found->second.Get();
        if (proxy == nullptr) {
            // The stale entry must go, because the emplace below would not replace an existing
            // key.
            _active.erase(found);
        }
    }
    if (proxy == nullptr) {
        proxy = &TakeProxy();
        try {
            ValidatePresentationOnly(proxy);
        } catch (...) {
            // A proxy that fails the check is destroyed before it enters the active map, so the
            // pool keeps no reference to it.
            proxy->Destroy();
            throw;
        }
        _active.emplace(std::string(playerId), Engine::ObjectRef<Engine::SceneObject>(proxy));
    }
    proxy->SetName("RemoteProductBox[" + std::string(playerId) + "]");
    proxy->SetActive(true);
    Features::Player::Client::RemoteCarryPose::Attach(*proxy, socket, carryIk);
    // Validation has made sure that this component is there. The steps below run for new and
    // existing proxies alike: a box that goes from 5 units to 3 is rendered again on the same
    // object.
    auto* presentation = proxy->GetComponent<ProductBoxPresentation>();
    presentation->SetContentIcon(product->Icon());
    presentation->SetOpen(box.IsOpen);
    presentation->RenderContent(product, box.RemainingQuantity, box.Capacity);
    return true;
}

void RemoteProductBoxProxyPool::Hide(std::string_view playerId) {
    if (IsBlank(playerId)) {
        return;
    }
    auto found = _active.find(playerId);
    if (found == _active.end()) {
        return;
    }
    // Copied before the erase, as the reference is still needed to put the proxy back on the
    // stack.
    auto proxyRef = found->second;
    _active.erase(found);
    auto* proxy = proxyRef.Get();
    if (proxy == nullptr || proxy->IsDestroyRequested()) {
        return;
    }
    Features::Player::Client::RemoteCarryPose::Detach(*proxy);
    auto* root = _poolRoot.Get();
    if (root == nullptr || root->IsDestroyRequested()) {
        // With the root gone there is nowhere to keep the proxy, so it is destroyed and not
        // offered for reuse.
        proxy->Destroy();
        return;
    }
    if (auto* presentation = proxy->GetComponent<ProductBoxPresentation>(); presentation != nullptr) {
        // The next user may be another player with another product, so nothing of this box may
        // remain visible.
        presentation->ClearContent();
        presentation->SetOpen(false);
    }
    proxy->GetTransform().SetParent(&root->GetTransform(), false);
    proxy->SetActive(false);
    _available.push_back(proxyRef);
}

// The IDs are copied out first, because Hide changes the map being walked. An empty set hides
// every proxy, which Dispose relies on.
void RemoteProductBoxProxyPool::HideExcept(const std::set<std::string, std::less<>>& keep) {
    std::vector<std::string> hidden;
    for (const auto& [playerId, proxy] : _active) {
        if (!keep.contains(playerId)) {
            hidden.push_back(playerId);
        }
    }
    for (const auto& playerId : hidden) {
        Hide(playerId);
    }
}

// Gives null both for a player without a proxy and for one whose proxy has been destroyed.
Engine::Transform* RemoteProductBoxProxyPool::GetPresentation(std::string_view playerId) const {
    auto found = _active.find(playerId);
    if (found == _active.end() || !found->second.IsAlive()) {
        return nullptr;
    }
    return &found->second->GetTransform();
}

// Takes units out of the shown box and hands over references to them; the pool itself does not
// track them afterwards. A player without a live proxy gives an empty list.
std::vector<Engine::ObjectRef<Engine::SceneObject>> RemoteProductBoxProxyPool::DetachUnitsForTransfer(
    std::string_view playerId, std::int32_t quantity) {
    auto found = _active.find(playerId);
    if (found == _active.end() || !found->second.IsAlive()) {
        return {};
    }
    auto* presentation = found->second->GetComponent<ProductBoxPresentation>();
    return presentation != nullptr ? presentation->DetachUnitsForTransfer(quantity)
                                   : std::vector<Engine::ObjectRef<Engine::SceneObject>>{};
}

void RemoteProductBoxProxyPool::Dispose() {
    if (_disposed) {
        return;
    }
    // This must come before the root is destroyed: it moves the shown proxies from their sockets
    // to the root, so that they go with it. If the root is already gone, Hide destroys them one by
    // one.
    HideExcept({});
    _disposed = true;
    _active.clear();
    _available.clear();
    if (auto* root = _poolRoot.Get(); root != nullptr && !root->IsDestroyRequested()) {
        root->Destroy();
    }
    _poolRoot = {};
}

}  // namespace Quorvane::Pellowick::Session::Inventory
