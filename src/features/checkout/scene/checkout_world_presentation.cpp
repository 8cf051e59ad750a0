// The counter presentation: binding to the replicas, following the customers, and drawing products, payment items
// and the receipt in each refresh. The bag, the frame tick and the tips are in checkout_world_presentation_bag.cpp.

#include "features/checkout/scene/checkout_world_presentation.hpp"

#include <algorithm>
#include <exception>

#include "core/foundation/diagnostics/performance_diagnostics.hpp"
#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/mesh_primitives.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/checkout/client/checkout_station_replica.hpp"
#include "features/checkout/scene/checkout_customer_views.hpp"
#include "features/checkout/scene/checkout_product_motion.hpp"
#include "features/checkout/scene/checkout_product_visual.hpp"
#include "features/checkout/scene/checkout_receipt_screen.hpp"
#include "features/checkout/scene/checkout_station_authoring.hpp"
#include "features/checkout/scene/checkout_tip_effect.hpp"
#include "features/checkout/scene/checkout_world_click_target.hpp"
#include "features/customers/client/customer_entity_replica.hpp"
#include "features/interaction/highlight/highlight.hpp"
#include "features/interaction/highlight/highlight_world.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/player/root/player_feature_root.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

using Engine::Vec3;
using Shared::CustomerActivityPhase;
using Shared::CustomerCheckoutStage;
using Shared::CustomerEntityChangeKind;
using Shared::CustomerEntityStateDto;
namespace Diagnostics = Foundation::Diagnostics;

namespace {

Engine::SceneObject* ObjectOf(Engine::Transform* transform) {
    return transform != nullptr ? &transform->Object() : nullptr;
}

// A grey box standing in for a missing product or payment model.
void BuildPlaceholder(Engine::SceneObject& parent, Vec3 size) {
    Engine::SceneObject& box = parent.CreateChild("Placeholder");
    box.GetTransform().SetLocalScale(size);
    // Raised by half its height so that the box stands on the parent's origin: at size.y 0.12 the
    // centre sits at y 0.06.
    box.GetTransform().SetLocalPosition(Vec3(0.0f, size.y * 0.5f, 0.0f));
    box.AddComponent<Engine::MeshRenderer>().SetSharedMesh(Engine::Mesh::Box());
}

}  // namespace

CheckoutWorldPresentation::CheckoutWorldPresentation() = default;

CheckoutWorldPresentation::~CheckoutWorldPresentation() = default;

// The customer id is part of the key because two customers can both have an item 3: "a" and 3 give
// "a:3", "b" and 3 give "b:3". RemoveUnseenProducts builds the same key again to recognise a
// scanned item.
std::string CheckoutWorldPresentation::ItemKey(std::string_view customerId, std::int32_t itemId) {
    return std::string(customerId) + ":" + std::to_string(itemId);
}

void CheckoutWorldPresentation::SetReceiptScreen(CheckoutReceiptScreen* screen) { _receiptScreen = screen; }

void CheckoutWorldPresentation::SetSlots(std::vector<Engine::Transform*> slots) {
    _slots.clear();
    for (auto* slot : slots) {
        // A null slot still takes its place as an empty reference, because the position in _slots
        // is the SlotIndex that TryGetSlotPose looks up.
        _slots.emplace_back(ObjectOf(slot));
    }
}

void CheckoutWorldPresentation::SetCheckoutPoint(Engine::Transform* point) { _checkoutPoint = ObjectOf(point); }

void CheckoutWorldPresentation::SetQueuePoints(std::vector<Engine::Transform*> points) {
    _queuePoints.clear();
    for (auto* point : points) {
        _queuePoints.emplace_back(ObjectOf(point));
    }
}

void CheckoutWorldPresentation::SetBagPoints(Engine::Transform* park, Engine::Transform* pour) {
    _bagParkPoint = ObjectOf(park);
    _bagPourPoint = ObjectOf(pour);
}

CheckoutStationAuthoring* CheckoutWorldPresentation::Authoring() {
    // The found component is cached; while there is none, or after it has died, each call searches
    // the object again. Callers have to handle null.
    if (!_authoring.IsAlive()) {
        _authoring = Object().GetComponent<CheckoutStationAuthoring>();
    }
    return static_cast<CheckoutStationAuthoring*>(_authoring.Get());
}

template <class Call>
void CheckoutWorldPresentation::Guarded(Call&& call) {
    // Catches std::exception and what derives from it; other thrown types still reach the caller.
    // A refresh that throws stops where it was, and the next one works from the maps as they were
    // left.
    try {
        call();
    } catch (const std::exception& error) {
        ReportOnce(error.what());
    }
}

void CheckoutWorldPresentation::ReportOnce(const std::string& message) {
    // insert().second is true just for a text not yet in the set, so a fault met in every refresh
    // logs one line. The whole message is the key: the same gap for another product id is logged
    // separately.
    if (_reported.insert(message).second) {
        GetEngine().Log().Error(LogArea, message, this);
    }
}

void CheckoutWorldPresentation::Bind(std::shared_ptr<CustomerEntityReplica> replica,
                                     std::shared_ptr<CheckoutStationReplica> station, ICheckoutCustomerViews* customers,
                                     std::shared_ptr<Inventory::Shared::ProductCatalog> products,
                                     CheckoutStationTestController* controller,
                                     Player::Client::PlayerFeatureRoot* player) {
    // Runs before the check below, so a Bind that throws leaves the component unbound and not on
    // its former replicas.
    Unbind();
    _authoring = Object().GetComponent<CheckoutStationAuthoring>();
    if (!_catalog || (!_authoring.IsAlive() && _slots.size() < MinimumSlots) || !_checkoutPoint.IsAlive()) {
        throw Foundation::InvalidOperationError("Checkout presentation assets/anchors are incomplete.");
    }
    _replica = std::move(replica);
    _station = std::move(station);
    _customers = customers;
    _productCatalog = std::move(products);
    _controller = controller;
    _player = player;
    // Without a controller the id stays empty, and StationId() looks for one on this object when
    // it is first asked.
    _stationId = controller != nullptr ? controller->StationId() : std::string();
    if (_station) {
        // Station changes redraw because the owner it reports decides whether the cash drawer may
        // be shown open.
        _subscriptions.push_back(_station->Changed().Subscribe([this] { Guarded([this] { Refresh(false); }); }));
    }
    if (_replica) {
        _subscriptions.push_back(_replica->EntityChanged().Subscribe(
            [this](const Shared::CustomerEntityCommitDto& commit) { Guarded([&] { HandleChanged(commit); }); }));
        _subscriptions.push_back(_replica->SnapshotApplied().Subscribe([this] { Guarded([this] { RebuildCustomers(); }); }));
    }
    if (player != nullptr) {
        _subscriptions.push_back(
            player->PresentationTicked().Subscribe([this](float delta) { Guarded([&] { Tick(delta); }); }));
    }
    // Draws the present state at once, since the subscriptions report later changes alone. It is
    // guarded too, so a drawing error is logged and the binding stands.
    Guarded([this] { RebuildCustomers(); });
}

void CheckoutWorldPresentation::Unbind() {
    // Tips and bag work go first, while the products that the drop and packing lists refer to
    // still exist.
    ClearTips();
    ClearBagWork();
    // The handlers capture this and use the replicas, so they are dropped before either replica is
    // released.
    _subscriptions.clear();
    _station.reset();
    DestroyDrawn();
    _stationCustomers.clear();
    _customerBuffer.clear();
    // IsBound tests this pointer, so from here OnEnable and Refresh do nothing until the next
    // Bind.
    _replica.reset();
    _player.Reset();
    if (auto* screen = static_cast<CheckoutReceiptScreen*>(_receiptScreen.Get())) {
        screen->Present(nullptr, nullptr);
    }
}

void CheckoutWorldPresentation::DestroyObject(Engine::SceneObject* object) {
    // A reference whose object has died gives null here, so callers can pass Get() without a
    // check.
    if (object != nullptr) {
        object->SetActive(false);
        object->Destroy();
    }
}

// Products being packed have already left _products and are not reached from here; Unbind and
// OnDisable therefore call ClearBagWork before this.
void CheckoutWorldPresentation::DestroyDrawn() {
    for (auto& [key, product] : _products) {
        DestroyObject(product.Get());
    }
    for (auto& [key, payment] : _payments) {
        DestroyObject(payment.Get());
    }
    _products.clear();
    _payments.clear();
    _motions.clear();
    _clicks.clear();
}

const std::string& CheckoutWorldPresentation::StationId() {
    // Looked up on demand and kept once it is not empty, so a component bound without a controller
    // can still find its station.
    if (_stationId.empty()) {
        if (auto* controller = Object().GetComponent<CheckoutStationTestController>()) {
            _stationId = controller->StationId();
        }
    }
    return _stationId;
}

Engine::Transform* CheckoutWorldPresentation::CheckoutPoint() const {
    auto* point = _checkoutPoint.Get();
    return point != nullptr ? &point->GetTransform() : nullptr;
}

Engine::Transform* CheckoutWorldPresentation::QueuePoint(std::int32_t index) const {
    if (index <= 0 || _queuePoints.empty()) {
        return CheckoutPoint();
    }
    // Index 0 is the checkout point, so queue points start at index 1, and a longer queue shares
    // the last one. With three points, index 1 gives position 0 and index 5 gives min(4, 2) = 2.
    // The test above keeps index - 1 from going below zero before the cast to an unsigned type.
    const auto position = std::min<std::size_t>(static_cast<std::size_t>(index - 1), _queuePoints.size() - 1);
    auto* point = _queuePoints[position].Get();
    return point != nullptr ? &point->GetTransform() : nullptr;
}

namespace {

// The world box round the corners of the local box (min, max) of `transform`.
Engine::Bounds WorldBox(const Engine::Transform& transform, Vec3 min, Vec3 max) {
    // The box starts at corner 0, which is min, with no extent, so the loop needs corners 1 to 7.
    Engine::Bounds box{transform.TransformPoint(min), Vec3(0.0f)};
    for (int corner = 1; corner < 8; ++corner) {
        // Each bit of corner picks max over min on one axis: 5 is binary 101 and gives max.x,
        // min.y, max.z. All eight are needed because under a rotation any of them can be the
        // outermost.
        box.Encapsulate(transform.TransformPoint(Vec3((corner & 1) != 0 ? max.x : min.x,
                                                      (corner & 2) != 0 ? max.y : min.y,
                                                      (corner & 4) != 0 ? max.z : min.z)));
    }
    return box;
}

}  // namespace

std::vector<Engine::Bounds> CheckoutWorldPresentation::FramedSubjects() {
    std::vector<Engine::Bounds> subjects;
    auto* authoring = Authoring();
    Engine::Transform* area = authoring != nullptr ? authoring->PlacementArea(false) : nullptr;
    if (area != nullptr) {
        // Both corners have y 0.5, so this covers just the upper face of the area's local unit
        // box. The next line adds the room for products: a highest point at y 0.90 grows to 1.18
        // with ProductHeight 0.28.
        Engine::Bounds products = WorldBox(*area, Vec3(-0.5f, 0.5f, -0.5f), Vec3(0.5f, 0.5f, 0.5f));
        products.Encapsulate(products.Max() + Vec3(0.0f, ProductHeight, 0.0f));
        subjects.push_back(products);
    } else {
        const Vec3 focus = ScanFocusPosition();
        // Starting at the scan focus gives a usable box even when no slot is alive; the living
        // slots then widen it.
        Engine::Bounds products{focus, Vec3(0.0f)};
        for (const auto& slot : _slots) {
            if (auto* object = slot.Get()) {
                products.Encapsulate(object->GetTransform().Position());
            }
        }
        products.Encapsulate(products.Max() + Vec3(0.0f, ProductHeight, 0.0f));
        subjects.push_back(products);
    }
    if (auto* point = CheckoutPoint()) {
        // The checkout point faces the counter: its forward leads there.
        subjects.push_back(WorldBox(*point, PaymentReachMin, PaymentReachMax));
    }
    return subjects;
}

Engine::SceneObject* CheckoutWorldPresentation::ProductClickObject(std::string_view itemKey) const {
    auto* product = ProductObject(itemKey);
    // The name has to match the child that BuildProduct creates, as that is where the collider and
    // the click target sit.
    return product != nullptr ? product->FindChild("Interaction") : nullptr;
}

Engine::SceneObject* CheckoutWorldPresentation::PaymentClickObject(std::string_view customerId) const {
    auto* payment = PaymentObject(customerId);
    // DrawPayment puts the click target on whichever object holds the collider, so it is searched
    // for by type and not by name.
    auto* target = payment != nullptr ? payment->GetComponentInChildren<CheckoutWorldClickTarget>(true) : nullptr;
    return target != nullptr ? &target->Object() : nullptr;
}

Vec3 CheckoutWorldPresentation::ScanFocusPosition() {
    if (auto* authoring = Authoring(); authoring != nullptr && authoring->ProductPlacementArea() != nullptr) {
        return authoring->ProductAreaCenter();
    }
    Vec3 sum(0.0f);
    int count = 0;
    for (const auto& slot : _slots) {
        if (auto* object = slot.Get()) {
            sum += object->GetTransform().Position();
            ++count;
        }
    }
    // Dead slots are left out of both sum and count: living slots at x 1.0 and 1.4 give 1.2. With
    // none alive the component's own position is used, which also avoids a division by zero.
    return count > 0 ? sum / static_cast<float>(count) : GetTransform().Position();
}

bool CheckoutWorldPresentation::IsRelevant(const CustomerEntityStateDto& state) {
    // Customers at index 2 and beyond are relevant and stored, though RefreshNow skips them; they
    // are at hand when their index falls.
    return state.CheckoutStationId == StationId() && state.QueueIndex >= 0 &&
           state.Phase == CustomerActivityPhase::WaitingForCheckout;
}

void CheckoutWorldPresentation::RebuildCustomers() {
    _stationCustomers.clear();
    if (_replica) {
        // _customerBuffer is scratch space that RefreshNow clears and refills, so its content is
        // moved into _stationCustomers before Refresh is called.
        _replica->CopyStationCustomers(StationId(), &_customerBuffer);
    } else {
        _customerBuffer.clear();
    }
    for (const auto& customer : _customerBuffer) {
        if (IsRelevant(customer)) {
            _stationCustomers.insert_or_assign(customer.EntityId, customer);
        }
    }
    Refresh(false);
}

void CheckoutWorldPresentation::HandleChanged(const Shared::CustomerEntityCommitDto& commit) {
    // Such a commit names no single customer to update, so the whole set is read again, and drawn
    // without animation.
    if (commit.Kind == CustomerEntityChangeKind::Reset || !commit.Customer) {
        RebuildCustomers();
        return;
    }
    const auto& customer = *commit.Customer;
    // The old record is always taken out first, and its presence remembered. A customer who leaves
    // or stops waiting here is thus removed and redrawn once, while a commit about someone who
    // neither was nor is at this counter costs no refresh.
    const bool wasStored = _stationCustomers.erase(customer.EntityId) > 0;
    if (commit.Kind != CustomerEntityChangeKind::Departed && IsRelevant(customer)) {
        _stationCustomers.insert_or_assign(customer.EntityId, customer);
        Refresh(true);
    } else if (wasStored) {
        Refresh(true);
    }
}

void CheckoutWorldPresentation::OnEnable() {
    // The subscriptions live on while the component is disabled, so _stationCustomers has kept up
    // with the commits; the drawing is rebuilt from it without reading the replica again.
    if (IsBound()) {
        Guarded([this] { Refresh(false); });
    }
}

void CheckoutWorldPresentation::OnDisable() {
    // Removes what is drawn but keeps the binding and the stored customers, which OnEnable needs
    // for its redraw.
    ClearTips();
    ClearBagWork();
    DestroyDrawn();
}

void CheckoutWorldPresentation::OnDestroy() { Unbind(); }

void CheckoutWorldPresentation::Refresh(bool animate) {
    if (!_replica || !IsActiveAndEnabled()) {
        return;
    }
    // The named variable keeps the measurement open until RefreshNow has returned; a temporary
    // would end it on this line.
    const auto scope = Diagnostics::PerformanceDiagnostics::Measure(Diagnostics::PerformanceArea::CheckoutRefresh);
    RefreshNow(animate);
}

std::int32_t CheckoutWorldPresentation::SlotCount() {
    // Has to follow the same source as TryGetSlotPose: the authoring's slots when it has a product
    // area, otherwise the list from SetSlots.
    if (auto* authoring = Authoring(); authoring != nullptr && authoring->ProductPlacementArea() != nullptr) {
        return authoring->EffectiveSlots();
    }
    return static_cast<std::int32_t>(_slots.size());
}

bool CheckoutWorldPresentation::TryGetSlotPose(std::int32_t slot, bool preparation, SlotPose& pose) {
    pose = {};
    if (auto* authoring = Authoring();
        authoring != nullptr && authoring->TryGetProductSlotPose(slot, preparation, pose.Position, pose.Rotation)) {
        // Marks poses that DrawItem may use to move a product already drawn; poses from plain
        // slots serve for the first placing alone.
        pose.FromAuthoring = true;
        return true;
    }
    if (slot >= 0 && static_cast<std::size_t>(slot) < _slots.size()) {
        if (auto* object = _slots[static_cast<std::size_t>(slot)].Get()) {
            pose.Position = object->GetTransform().Position();
            pose.Rotation = object->GetTransform().Rotation();
            return true;
        }
    }
    return false;
}

void CheckoutWorldPresentation::RefreshNow(bool animate) {
    // The two active sets are filled while drawing, and what is missing from them at the end is
    // removed. A skipped customer therefore loses their products and payment item without further
    // code.
    _activeProducts.clear();
    _activePayments.clear();
    _customerBuffer.clear();
    for (const auto& [id, customer] : _stationCustomers) {
        _customerBuffer.push_back(customer);
    }
    // Customers with equal PlanIndex keep the order of the map, which is by entity id, so the
    // drawing order does not vary between refreshes.
    std::stable_sort(_customerBuffer.begin(), _customerBuffer.end(),
                     [](const CustomerEntityStateDto& a, const CustomerEntityStateDto& b) {
                         return a.PlanIndex < b.PlanIndex;
                     });
    // Points into _customerBuffer, so the buffer must not change before RemoveUnseenProducts, its
    // last user, is done.
    const CustomerEntityStateDto* front = nullptr;
    bool drawerOpen = false;
    // Without a station replica the owner is empty, and the drawer is then shown closed.
    const std::string owner = _station ? _station->Capture(StationId()).OwnerPlayerId : std::string();
    const std::int32_t slots = SlotCount();
    for (const auto& customer : _customerBuffer) {
        // The stored records are checked again, as the interruption flag is not part of IsRelevant
        // and only queue indexes 0 and 1 have a place on the counter.
        if (customer.IsInterrupted || customer.CheckoutStationId != StationId() || customer.QueueIndex >= 2 ||
            customer.Phase != CustomerActivityPhase::WaitingForCheckout) {
            continue;
        }
        const bool second = customer.QueueIndex == 1;
        // The second customer is drawn only while placing items; in any other stage they add
        // neither products nor a payment item.
        if (second && customer.CheckoutStage != CustomerCheckoutStage::Placing) {
            continue;
        }
        if (!second) {
            // Comes before the items are drawn, so that the bag is dealt with for this customer
            // before DrawItem queues drops for it.
            EnsureBag(&customer, animate);
            front = &customer;
        }
        if (customer.PaymentOpen && customer.PaymentMethod == Shared::CheckoutPaymentMethod::Cash &&
            customer.CheckoutStage == CustomerCheckoutStage::AwaitingPayment && !owner.empty()) {
            drawerOpen = true;
        }
        for (const auto& item : customer.Items) {
            // A scanned item is not drawn, which makes its product unseen and so a candidate for
            // packing. With 8 slots the indexes 0 to 7 are drawn; -1 and 8 are skipped.
            if (!item.Scanned && item.SlotIndex >= 0 && item.SlotIndex < slots) {
                DrawItem(customer, item, second, !second, animate);
            }
        }
        if (!second && (customer.CheckoutStage == CustomerCheckoutStage::Presenting ||
                        customer.CheckoutStage == CustomerCheckoutStage::AwaitingPayment ||
                        customer.CheckoutStage == CustomerCheckoutStage::Completed)) {
            DrawPayment(customer);
        }
    }
    if (auto* controller = static_cast<CheckoutStationTestController*>(_controller.Get())) {
        controller->ApplyReplicatedDrawer(drawerOpen, animate);
    }
    if (auto* screen = static_cast<CheckoutReceiptScreen*>(_receiptScreen.Get())) {
        screen->Present(front, _productCatalog.get());
    }
    // Repeated after the loop because without a front customer the call above never ran; front is
    // then null and tells EnsureBag so. It precedes the removal below, which asks HeldBag whether
    // products can be packed.
    EnsureBag(front, animate);
    RemoveUnseenProducts(front, animate);
    RemoveStalePayments();
    // Runs the per-frame step with no time elapsed, after products and payment items have been
    // added and removed, so this refresh does not wait for the player's next tick.
    Tick(0.0f);
}

void CheckoutWorldPresentation::DrawItem(const CustomerEntityStateDto& customer, const Shared::CheckoutItemDto& item,
                                         bool preparation, bool front, bool animate) {
    const std::string key = ItemKey(customer.EntityId, item.ItemId);
    // Marked before the pose is known, so a product already on the counter is kept even when its
    // slot gives no pose this time.
    _activeProducts.insert(key);
    SlotPose pose;
    const bool placed = TryGetSlotPose(item.SlotIndex, preparation, pose);
    const auto existing = _products.find(key);
    if (existing != _products.end() && existing->second.IsAlive()) {
        auto* motion = ProductMotion(key);
        auto* authoring = Authoring();
        if (motion != nullptr && authoring != nullptr && placed && pose.FromAuthoring) {
            const bool changed =
                motion->VisualSizing() != nullptr && motion->VisualSizing()->Apply(authoring->SlotModelSpace(preparation));
            const Vec3 offset = motion->LandingPoint() - pose.Position;
            // The offset is compared squared, so the limit is about 3.2 cm: a shift of 3 cm gives
            // 0.0009 and is ignored, one of 4 cm gives 0.0016 and moves the product. This keeps
            // small differences from disturbing products at rest.
            if (changed || glm::dot(offset, offset) > 0.001f) {
                motion->Relocate(pose.Position, pose.Rotation);
            }
        }
        return;
    }
    if (!placed) {
        return;
    }
    Engine::SceneObject& root = BuildProduct(key, customer, item, pose, preparation);
    auto* motion = root.GetComponent<CheckoutProductMotion>();
    // In an animated refresh the front customer's product waits in _pendingDrops and is not
    // released here. Snapshot redraws, the second customer's items and counters without a park
    // point take the other branch.
    if (animate && front && _bagParkPoint.IsAlive()) {
        _pendingDrops.emplace_back(&root);
    } else {
        // Released 4 cm above the slot: one at y 0.90 starts at 0.94.
        motion->Release(pose.Position + Engine::UpAxis() * 0.04f, pose.Rotation, false);
    }
}

Engine::SceneObject& CheckoutWorldPresentation::BuildProduct(const std::string& key,
                                                             const CustomerEntityStateDto& customer,
                                                             const Shared::CheckoutItemDto& item, const SlotPose& pose,
                                                             bool preparation) {
    std::shared_ptr<const Inventory::Shared::ProductDefinition> product;
    if (_productCatalog) {
        // Has its own catch, so a failing lookup costs this product its model and the rest of the
        // refresh goes on.
        try {
            _productCatalog->TryGet(item.ProductId, product);
        } catch (const std::exception& error) {
            ReportOnce(error.what());
            product.reset();
        }
    }
    Engine::SceneObject& root = Object().CreateChild("CheckoutItem[" + key + "]");
    root.GetTransform().SetPositionAndRotation(pose.Position, pose.Rotation);
    Engine::SceneObject& visual = root.CreateChild("Visual");
    Engine::Transform* model = nullptr;
    if (product && product->UnitDisplayModel()) {
        model = &GetEngine().Instantiate(*product->UnitDisplayModel(), visual.GetTransform()).GetTransform();
        for (auto* collider : model->Object().GetComponentsInChildren<Engine::Physics::Collider>(false)) {
            // The model's own colliders are switched off so that clicks meet the "Interaction"
            // box, which carries the click target.
            collider->SetEnabled(false);
        }
    } else {
        // A content gap is reported once and drawn as a box, never raised into the replica's commit.
        ReportOnce("Checkout product visual is missing: " + item.ProductId);
        BuildPlaceholder(visual, Vec3(0.08f, 0.12f, 0.08f));
        // The box was just added as the last child of visual, so the last index finds it.
        model = &visual.Child(visual.ChildCount() - 1).GetTransform();
    }
    Engine::SceneObject& interaction = root.CreateChild("Interaction");
    auto& box = interaction.AddComponent<Engine::Physics::BoxCollider>();
    auto sizing = std::make_unique<CheckoutProductVisual>(visual.GetTransform(), model, &box, product.get());
    auto* authoring = Authoring();
    // Must come before sizing is moved into the motion below, after which the local pointer is
    // empty. Poses not taken from the authoring use the default slot space, as its model space
    // does not describe them.
    sizing->Apply(authoring != nullptr && pose.FromAuthoring ? authoring->SlotModelSpace(preparation)
                                                             : CheckoutStationAuthoring::DefaultSlotSpace);
    auto& motion = root.AddComponent<CheckoutProductMotion>();
    motion.SetLandingPoint(pose.Position);
    motion.SetVisualSizing(std::move(sizing));
    motion.Prepare();
    auto& click = interaction.AddComponent<CheckoutWorldClickTarget>();
    Interaction::Highlight* highlight = nullptr;
    if (auto* world = GetEngine().FindFirstComponent<Interaction::HighlightWorld>();
        world != nullptr && world->Shaders() != nullptr) {
        highlight = &visual.AddComponent<Interaction::Highlight>();
    }
    // Copied for the lambdas, which outlive this call: customer refers to an entry of
    // _customerBuffer that the next refresh replaces.
    const std::string customerId = customer.EntityId;
    const std::int32_t itemId = item.ItemId;
    Engine::ObjectRef<Engine::Component> motionRef = &motion;
    click.Bind(
        [this, customerId, itemId] {
            if (auto* controller = static_cast<CheckoutStationTestController*>(_controller.Get())) {
                controller->TryScanItem(customerId, itemId);
            }
        },
        [this, customerId, itemId, motionRef] {
            const auto* productMotion = static_cast<const CheckoutProductMotion*>(motionRef.Get());
            const auto* bag = HeldBag();
            const auto* controller = static_cast<const CheckoutStationTestController*>(_controller.Get());
            // A product can be scanned once it has been released and, if a bag is held, that bag
            // is ready; the controller has the last word. The motion is reached through an object
            // reference, so a destroyed product answers no.
            return productMotion != nullptr && productMotion->Released() && (bag == nullptr || bag->Ready()) &&
                   controller != nullptr && controller->CanScanItem(customerId, itemId);
        },
        highlight);
    // Also replaces an entry whose object has died, the case in which DrawItem builds a key a
    // second time.
    _products[key] = &root;
    _motions[&root] = &motion;
    _clicks[&root] = &click;
    return root;
}

void CheckoutWorldPresentation::DrawPayment(const CustomerEntityStateDto& customer) {
    _activePayments.insert(customer.EntityId);
    const auto existing = _payments.find(customer.EntityId);
    // A living item is kept as it is, so a refresh neither rebuilds it nor adds a second click
    // target.
    if (existing != _payments.end() && existing->second.IsAlive()) {
        return;
    }
    // The catalog can be used without a check because Refresh needs a bound replica, and Bind
    // refuses to set one while _catalog is null.
    const auto& source = _catalog->Get(customer.PaymentMethod);
    Engine::SceneObject* payment = nullptr;
    if (source) {
        payment = &GetEngine().Instantiate(*source, GetTransform());
    } else {
        ReportOnce("Payment prefab is missing for method " +
                   std::to_string(static_cast<int>(customer.PaymentMethod)) + ".");
        payment = &Object().CreateChild("CheckoutPayment[" + customer.EntityId + "]");
        BuildPlaceholder(*payment, Vec3(0.09f, 0.01f, 0.055f));
    }
    // Unlike a product's, the payment model's own collider is used for clicks; a box is added to
    // the root just when the model has none.
    auto* collider = payment->GetComponentInChildren<Engine::Physics::Collider>(true);
    if (collider == nullptr) {
        ReportOnce("Payment prefab needs an interaction collider.");
        auto& box = payment->AddComponent<Engine::Physics::BoxCollider>();
        box.SetSize(Vec3(0.1f, 0.06f, 0.1f));
        collider = &box;
    }
    auto& click = collider->Object().AddComponent<CheckoutWorldClickTarget>();
    Interaction::Highlight* highlight = nullptr;
    if (auto* world = GetEngine().FindFirstComponent<Interaction::HighlightWorld>();
        world != nullptr && world->Shaders() != nullptr) {
        // The outline goes on the root, while the click target sits on the collider's object,
        // which may be a child.
        highlight = &payment->AddComponent<Interaction::Highlight>();
    }
    const std::string customerId = customer.EntityId;
    click.Bind(
        [this, customerId] {
            if (auto* controller = static_cast<CheckoutStationTestController*>(_controller.Get())) {
                controller->TryOpenCustomerPayment(customerId);
            }
        },
        [this, customerId] {
            const auto* controller = static_cast<const CheckoutStationTestController*>(_controller.Get());
            return controller != nullptr && controller->CanOpenCustomerPayment(customerId);
        },
        highlight);
    _clicks[payment] = &click;
    _payments[customerId] = payment;
}

void CheckoutWorldPresentation::RemoveUnseenProducts(const CustomerEntityStateDto* front, bool animate) {
    // Keys are collected first because erasing from _products inside the loop over it would
    // invalidate the iterator in use.
    _removeKeys.clear();
    for (const auto& [key, product] : _products) {
        if (!_activeProducts.contains(key)) {
            _removeKeys.push_back(key);
        }
    }
    for (const auto& key : _removeKeys) {
        const auto found = _products.find(key);
        Engine::SceneObject* product = found->second.Get();
        _products.erase(found);
        // A product that waits for its drop must leave that list too, or the drop would later act
        // on one already removed. If the product has died, null matches and clears the dead
        // entries.
        std::erase_if(_pendingDrops, [product](const auto& pending) { return pending.Get() == product; });
        _clicks.erase(product);
        if (product == nullptr) {
            continue;
        }
        bool packed = false;
        // Packing needs an animated refresh, a front customer and a held bag. If key "a:3" is
        // unseen because front customer "a" has item 3 scanned, it is packed; if it belongs to a
        // customer who left, it is destroyed.
        if (animate && front != nullptr && HeldBag() != nullptr) {
            for (const auto& item : front->Items) {
                if (item.Scanned && ItemKey(front->EntityId, item.ItemId) == key) {
                    packed = true;
                    break;
                }
            }
        }
        if (packed) {
            if (auto* motion = product->GetComponent<CheckoutProductMotion>()) {
                motion->StopPhysics();
            }
            // The object lives on in _packing, though ProductObject no longer finds it. Physics is
            // stopped first so that it does not work against the move into the bag.
            _packing.emplace_back(product);
        } else {
            _motions.erase(product);
            DestroyObject(product);
        }
    }
}

void CheckoutWorldPresentation::RemoveStalePayments() {
    for (auto payment = _payments.begin(); payment != _payments.end();) {
        // An entry goes when its customer is no longer paying or its object has died. In the
        // second case object is null below, which both calls accept.
        if (_activePayments.contains(payment->first) && payment->second.IsAlive()) {
            ++payment;
            continue;
        }
        Engine::SceneObject* object = payment->second.Get();
        _clicks.erase(object);
        DestroyObject(object);
        // erase returns the next entry, so the loop must not advance the iterator again here.
        payment = _payments.erase(payment);
    }
}

Engine::SceneObject* CheckoutWorldPresentation::ProductObject(std::string_view itemKey) const {
    // The map compares std::string keys, so the view is copied for the lookup.
    const auto found = _products.find(std::string(itemKey));
    return found != _products.end() ? found->second.Get() : nullptr;
}

CheckoutProductMotion* CheckoutWorldPresentation::ProductMotion(std::string_view itemKey) const {
    auto* product = ProductObject(itemKey);
    return product != nullptr ? product->GetComponent<CheckoutProductMotion>() : nullptr;
}

std::vector<std::string> CheckoutWorldPresentation::ProductKeys() const {
    std::vector<std::string> keys;
    for (const auto& [key, product] : _products) {
        // Entries whose object has died stay in the map until a refresh replaces or removes them,
        // so they are left out. The keys come in the map's sorted order.
        if (product.IsAlive()) {
            keys.push_back(key);
        }
    }
    return keys;
}

CheckoutReceiptScreen* CheckoutWorldPresentation::ReceiptScreen() const {
    return static_cast<CheckoutReceiptScreen*>(_receiptScreen.Get());
}

Engine::SceneObject* CheckoutWorldPresentation::PaymentObject(std::string_view customerId) const {
    const auto found = _payments.find(std::string(customerId));
    return found != _payments.end() ? found->second.Get() : nullptr;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
