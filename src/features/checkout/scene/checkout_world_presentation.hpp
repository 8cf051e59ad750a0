#pragma once

// Draws one checkout counter on every device from the replicas alone: each
// unscanned item of the customers at the counter as a product on its slot
// (the front customer's on the main area, a placing second customer's on the
// preparation area), the paying customer's card, cash or phone in their right
// hand, the bag emptied onto the counter and filled as items are scanned, the
// cash drawer, the receipt screen and tip labels. Counter products and the
// payment item are clickable for the local cashier through the cashier mode
// controller beside it. Nothing here changes shared state.
//
// The replicas raise their events inside their transactions: every handler
// here catches what drawing raises and reports it, and content gaps (a
// product without a model, a payment item without a collider) are reported
// once and drawn as placeholders, so the presentation never fails a commit.
// A rebuild from a snapshot redraws without animation, a single commit with
// animation. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/tween.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "features/checkout/scene/checkout_presentation_catalog.hpp"
#include "features/customers/shared/customer_entity_records.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {
class ProductCatalog;
}
namespace Quorvane::Pellowick::Features::Player::Client {
class PlayerFeatureRoot;
}

namespace Quorvane::Pellowick::Features::Customers::Client {

class CheckoutProductMotion;
class CheckoutReceiptScreen;
class CheckoutStationAuthoring;
class CheckoutTipEffect;
class CheckoutWorldClickTarget;
class CustomerEntityReplica;
class CheckoutStationReplica;
class ICheckoutCustomerViews;
class ICheckoutShoppingBag;

class CheckoutWorldPresentation final : public Engine::Component, public ICheckoutScanFocus {
public:
    static constexpr const char* PerformanceMarker = "Store.CheckoutRefresh";
    static constexpr std::size_t MaximumTips = 4;
    static constexpr std::size_t MinimumSlots = 8;
    static constexpr std::string_view LogArea = "CheckoutPresentation";

    CheckoutWorldPresentation();
    ~CheckoutWorldPresentation() override;

    // Scene set-up.
    void SetCatalog(std::shared_ptr<const CheckoutPresentationCatalog> catalog) { _catalog = std::move(catalog); }
    void SetReceiptScreen(CheckoutReceiptScreen* screen);
    void SetSlots(std::vector<Engine::Transform*> slots);
    void SetCheckoutPoint(Engine::Transform* point);
    void SetQueuePoints(std::vector<Engine::Transform*> points);
    // The bag's rest and pour points (both or neither).
    void SetBagPoints(Engine::Transform* park, Engine::Transform* pour);

    // InvalidOperationError "Checkout presentation assets/anchors are incomplete." without a catalog, without an
    // authoring and fewer than 8 slots, or without a checkout point; nothing is subscribed then.
    void Bind(std::shared_ptr<CustomerEntityReplica> replica, std::shared_ptr<CheckoutStationReplica> station,
              ICheckoutCustomerViews* customers, std::shared_ptr<Inventory::Shared::ProductCatalog> products,
              CheckoutStationTestController* controller, Player::Client::PlayerFeatureRoot* player);
    void Unbind();
    bool IsBound() const noexcept { return _replica != nullptr; }

    const std::string& StationId();
    Engine::Transform* CheckoutPoint() const;
    // The checkout point for index 0 or less (and without queue points); else queue point min(index, count) - 1.
    Engine::Transform* QueuePoint(std::int32_t index) const;
    Engine::Vec3 ScanFocusPosition() override;
    // What the cashier's view keeps on the screen: the product area with the products standing on it (the slots
    // round the scan focus without one), and where the front customer's right hand holds out the payment, ahead of
    // the checkout point towards the counter (PaymentReach: sideways, heights, towards the counter, metres; the
    // tallest and the shortest figures' held-out items with room round them).
    std::vector<Engine::Bounds> FramedSubjects() override;
    static constexpr Engine::Vec3 PaymentReachMin{-0.3f, 0.92f, 0.2f};
    static constexpr Engine::Vec3 PaymentReachMax{0.35f, 1.34f, 0.55f};
    static constexpr float ProductHeight = 0.28f;
    // A floating tip of `cents` seen from `camera`.
    void ShowTip(std::int64_t cents, const Engine::Transform* camera);

    void Refresh() { Refresh(false); }
    void Refresh(bool animate);
    void RebuildCustomers();
    bool IsRelevant(const Shared::CustomerEntityStateDto& state);
    void Tick(float deltaSeconds);

    // What is drawn, for tests and tools.
    Engine::SceneObject* ProductObject(std::string_view itemKey) const;
    CheckoutProductMotion* ProductMotion(std::string_view itemKey) const;
    std::vector<std::string> ProductKeys() const;
    Engine::SceneObject* PaymentObject(std::string_view customerId) const;
    // The objects a click lands on: a product's "Interaction" child, the payment item's collider object; null when
    // not drawn.
    Engine::SceneObject* ProductClickObject(std::string_view itemKey) const;
    Engine::SceneObject* PaymentClickObject(std::string_view customerId) const;
    std::size_t PendingDropCount() const noexcept { return _pendingDrops.size(); }
    std::size_t PackingCount() const noexcept { return _packing.size(); }
    std::size_t FlyingCount() const noexcept { return _flying.size(); }
    std::size_t TipCount() const noexcept { return _tipEffects.size(); }
    const std::string& BagCustomer() const noexcept { return _bagCustomer; }
    CheckoutReceiptScreen* ReceiptScreen() const;
    static std::string ItemKey(std::string_view customerId, std::int32_t itemId);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct SlotPose {
        Engine::Vec3 Position{0.0f};
        Engine::Quat Rotation = Engine::IdentityRotation();
        bool FromAuthoring = false;
    };

    void HandleChanged(const Shared::CustomerEntityCommitDto& commit);
    template <class Call>
    void Guarded(Call&& call);
    void RefreshNow(bool animate);
    CheckoutStationAuthoring* Authoring();
    std::int32_t SlotCount();
    bool TryGetSlotPose(std::int32_t slot, bool preparation, SlotPose& pose);
    void DrawItem(const Shared::CustomerEntityStateDto& customer, const Shared::CheckoutItemDto& item,
                  bool preparation, bool front, bool animate);
    Engine::SceneObject& BuildProduct(const std::string& key, const Shared::CustomerEntityStateDto& customer,
                                      const Shared::CheckoutItemDto& item, const SlotPose& pose, bool preparation);
    void DrawPayment(const Shared::CustomerEntityStateDto& customer);
    void RemoveUnseenProducts(const Shared::CustomerEntityStateDto* front, bool animate);
    void RemoveStalePayments();
    void DestroyDrawn();
    void DestroyObject(Engine::SceneObject* object);
    void ReportOnce(const std::string& message);

    void EnsureBag(const Shared::CustomerEntityStateDto* customer, bool animate);
    ICheckoutShoppingBag* HeldBag() const;
    void ClearBagWork();
    void TickBag();
    void ClearTips();

    std::shared_ptr<const CheckoutPresentationCatalog> _catalog;
    Engine::ObjectRef<Engine::Component> _receiptScreen;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _slots;
    Engine::ObjectRef<Engine::SceneObject> _checkoutPoint;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _queuePoints;
    Engine::ObjectRef<Engine::Component> _authoring;
    Engine::ObjectRef<Engine::SceneObject> _bagParkPoint;
    Engine::ObjectRef<Engine::SceneObject> _bagPourPoint;

    std::map<std::string, Engine::ObjectRef<Engine::SceneObject>> _products;
    std::map<std::string, Engine::ObjectRef<Engine::SceneObject>> _payments;
    std::map<std::string, Shared::CustomerEntityStateDto> _stationCustomers;
    std::vector<Shared::CustomerEntityStateDto> _customerBuffer;
    std::set<std::string> _activeProducts;
    std::set<std::string> _activePayments;
    std::vector<std::string> _removeKeys;
    std::map<const Engine::SceneObject*, Engine::ObjectRef<Engine::Component>> _motions;  // CheckoutProductMotion
    std::map<const Engine::SceneObject*, Engine::ObjectRef<Engine::Component>> _clicks;   // CheckoutWorldClickTarget

    std::string _stationId;
    std::shared_ptr<CustomerEntityReplica> _replica;
    std::shared_ptr<CheckoutStationReplica> _station;
    ICheckoutCustomerViews* _customers = nullptr;
    std::shared_ptr<Inventory::Shared::ProductCatalog> _productCatalog;
    Engine::ObjectRef<Engine::Component> _controller;  // CheckoutStationTestController
    Engine::ObjectRef<Engine::Component> _player;      // PlayerFeatureRoot
    std::vector<Foundation::Subscription> _subscriptions;

    Engine::ObjectRef<Engine::Component> _bag;  // a component implementing ICheckoutShoppingBag
    std::string _bagCustomer;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _pendingDrops;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _packing;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _flying;
    std::vector<Engine::Sequence> _flightTweens;
    std::vector<Engine::Sequence> _dropTweens;
    std::vector<std::unique_ptr<CheckoutTipEffect>> _tipEffects;
    std::set<std::string> _reported;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
