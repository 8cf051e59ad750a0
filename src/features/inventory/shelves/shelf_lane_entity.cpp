/*
 * Runs a single shelf lane: its product label and unit count, the stocking and put-back actions,
 * and the texts shown for them. CanInteract() decides what a click would do and records it in
 * _activeContextAction and _replaceProduct, which the texts and the repeat count then read, so it
 * has to run before them. TryInteract() repeats that check and acts on it. With a network runtime
 * the lane only sends requests, and confirmed state comes back through ApplyNetworkState();
 * without one it changes its own count and the box directly. ConfigureState() is the checked way
 * in for a complete new state.
 */
#include "features/inventory/shelves/shelf_lane_entity.hpp"

#include <algorithm>
#include <utility>

#include "core/crypto/random.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/inventory/shelves/shelf_fixture.hpp"
#include "features/inventory/shelves/shelf_lane_presentation.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

namespace {

// A blank ID becomes the empty string, which stands for an unlabelled lane throughout, and other
// IDs lose surrounding spaces so that the plain string comparisons below work.
std::string NormaliseProductId(std::string_view productId) {
    return Foundation::Text::IsNullOrWhiteSpace(productId) ? std::string()
                                                           : std::string(Foundation::Text::Trim(productId));
}

}  // namespace

// ---- Set-up and state ----

void ShelfLaneEntity::OnCreate() {
    // Called for their side effect: both getters cache what they find. A lookup that finds nothing
    // is tried again on the next call.
    Presentation();
    Fixture();
    ConfigureInteractionVolume();
    CollectContextActions();
}

void ShelfLaneEntity::OnEnable() {
    // Draws on the first enable only. Later changes of state redraw through RefreshPresentation()
    // or an animation, so enabling the lane again does not repeat it.
    if (!_presented) {
        _presented = true;
        RefreshPresentation();
    }
}

void ShelfLaneEntity::OnDisable() {
    StopStockingPrediction();
    _interactionHighlighted = false;
    _pricingHighlighted = false;
    RefreshRegionOutline();
}

void ShelfLaneEntity::OnDestroy() {
    // The outline lives on an object of its own, so the lane has to destroy that object here
    // before it lets go of the mesh and material.
    if (auto* outline = _regionOutline.Get()) {
        outline->Object().Destroy();
    }
    _regionOutline.Reset();
    _regionMesh.reset();
    _regionMaterial.reset();
    // The handler captures this, so the subscription must not outlive the lane.
    _predictionSubscription.Reset();
}

void ShelfLaneEntity::SetSceneValues(std::string_view laneId, std::shared_ptr<Shared::ProductCatalog> catalog,
                                     Shared::ShelfStorageType storageType, std::string_view productId,
                                     std::int32_t quantity) {
    // A blank lane ID from the scene falls back to DefaultLaneId, whereas Configure() rejects one
    // with an exception. Neither method redraws the lane or raises StateChanged.
    _laneId = Foundation::Text::IsNullOrWhiteSpace(laneId) ? std::string(DefaultLaneId)
                                                           : std::string(Foundation::Text::Trim(laneId));
    _catalog = std::move(catalog);
    _storageType = storageType;
    _productId = std::string(productId);
    _quantity = quantity;
    Normalise();
    CollectContextActions();
}

ShelfFixture* ShelfLaneEntity::Fixture() const {
    if (!_fixture) {
        _fixture = Object().GetComponentInParent<ShelfFixture>(true);
    }
    return _fixture.Get();
}

ShelfLanePresentation* ShelfLaneEntity::Presentation() const {
    if (!_presentation) {
        _presentation = Object().GetComponent<ShelfLanePresentation>();
    }
    return _presentation.Get();
}

Shared::ShelfStorageType ShelfLaneEntity::StorageType() const {
    const auto* fixture = Fixture();
    // The fixture's storage type wins; the lane's own value counts only while no fixture is found
    // above it.
    return fixture != nullptr ? fixture->StorageType() : _storageType;
}

std::shared_ptr<const Shared::ProductDefinition> ShelfLaneEntity::FindProduct(std::string_view productId) const {
    std::shared_ptr<const Shared::ProductDefinition> product;
    if (_catalog && !Foundation::Text::IsNullOrWhiteSpace(productId) && _catalog->TryGet(productId, product)) {
        return product;
    }
    return nullptr;
}

bool ShelfLaneEntity::TryGetProduct(std::shared_ptr<const Shared::ProductDefinition>& product) const {
    product = FindProduct(_productId);
    return product != nullptr;
}

std::int32_t ShelfLaneEntity::EffectiveCapacity(const Shared::ProductDefinition& product) const {
    // Three sources in order of authority: the runtime, then the capacity stored with the current
    // label, then the product definition. The stored value holds only for the product it was set
    // for. Offline, with 18 stored for the current product, that product gets 18, while another
    // with a shelf capacity of 12 gets 12.
    if (_networkRuntime != nullptr) {
        return _networkRuntime->EffectiveShelfCapacity(product.ShelfCapacity());
    }
    if (_effectiveCapacity > 0 && _productId == product.ProductId()) {
        return _effectiveCapacity;
    }
    return product.ShelfCapacity();
}

std::int32_t ShelfLaneEntity::Capacity() const {
    const auto product = FindProduct(_productId);
    return product ? EffectiveCapacity(*product) : 0;
}

bool ShelfLaneEntity::IsRestocking() const {
    const auto* presentation = Presentation();
    // The flag covers only the steps inside TryInteract(); the animation that follows is reported
    // by the presentation, so both must be asked.
    return _isRestocking || (presentation != nullptr && presentation->IsAnimating());
}

void ShelfLaneEntity::Configure(std::string_view laneId, std::shared_ptr<Shared::ProductCatalog> catalog,
                                Shared::ShelfStorageType storageType) {
    if (Foundation::Text::IsNullOrWhiteSpace(laneId)) {
        throw Foundation::ArgumentError("A stable lane ID is required.", "laneId");
    }
    if (!catalog) {
        throw Foundation::ArgumentNullError("catalog");
    }
    _laneId = std::string(Foundation::Text::Trim(laneId));
    _catalog = std::move(catalog);
    _storageType = storageType;
    Normalise();
}

void ShelfLaneEntity::Normalise() {
    _productId = NormaliseProductId(_productId);
    if (_productId.empty()) {
        _quantity = 0;
    } else if (const auto product = FindProduct(_productId)) {
        // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
        // With a capacity of 24, a quantity of 30 becomes 24 and -3 becomes 0.
        _quantity = std::clamp(_quantity, 0, std::max(0, EffectiveCapacity(*product)));
    } else {
        // The catalog doesn't know this product, so there is no capacity to limit by. The count is
        // kept, and only a negative one is raised to 0.
        _quantity = std::max(_quantity, 0);
    }
}

// Trims productId in place and throws on a state that doesn't fit. Null is a valid result and
// means an empty lane; an unknown product throws instead. The capacity of an empty lane is not
// checked, which is why TryClearLabel() can pass 0.
std::shared_ptr<const Shared::ProductDefinition> ShelfLaneEntity::ValidateState(std::string& productId,
                                                                                std::int32_t quantity,
                                                                                std::int32_t capacity) const {
    productId = NormaliseProductId(productId);
    if (quantity < 0) {
        throw Foundation::ArgumentOutOfRangeError("quantity", quantity, "A lane quantity cannot be negative.");
    }
    if (productId.empty()) {
        if (quantity != 0) {
            throw Foundation::ArgumentError("A non-empty lane requires a product ID.", "productId");
        }
        return nullptr;
    }
    auto product = FindProduct(productId);
    if (!product) {
        throw Foundation::ArgumentError("Shelf lane references an unknown product.", "productId");
    }
    if (capacity != EffectiveCapacity(*product)) {
        throw Foundation::ArgumentError("Replicated shelf capacity does not match ProductDefinition.ShelfCapacity.",
                                        "replicatedCapacity");
    }
    if (quantity > capacity) {
        throw Foundation::ArgumentOutOfRangeError("quantity", quantity, "A lane quantity cannot exceed its capacity.");
    }
    return product;
}

void ShelfLaneEntity::ConfigureState(std::string_view productId, std::int32_t quantity, std::int32_t capacity) {
    std::string id(productId);
    // Validation comes before the first assignment, so a rejected state throws and leaves the old
    // one whole. Listeners are told last, when the fields and the visuals already agree.
    ValidateState(id, quantity, capacity);
    _effectiveCapacity = capacity;
    _productId = std::move(id);
    _quantity = quantity;
    RefreshPresentation();
    _stateChanged.Raise();
}

void ShelfLaneEntity::ApplyNetworkState(const Shared::ShelfLaneStateDto* lane) {
    // State for another lane is ignored, so a caller can offer the same entry to several lanes. An
    // entry that does match but fails validation throws out of here.
    if (lane == nullptr || lane->LaneId != _laneId) {
        return;
    }
    ConfigureState(lane->ProductId, lane->Quantity, lane->Capacity);
}

void ShelfLaneEntity::RefreshPresentation() {
    auto* presentation = Presentation();
    if (presentation == nullptr) {
        return;
    }
    if (const auto product = FindProduct(_productId)) {
        presentation->RenderInstant(product.get(), _quantity, EffectiveCapacity(*product));
    } else {
        // A label missing from the catalog is drawn as an empty lane, even when _quantity is above
        // 0.
        presentation->RenderInstant(nullptr, 0, 0);
    }
}

// ---- Context actions ----

void ShelfLaneEntity::CollectContextActions() {
    std::vector<LiveRef<IShelfLaneContextAction>> actions;
    for (auto* component : Object().Components()) {
        if (auto* action = dynamic_cast<IShelfLaneContextAction*>(component)) {
            actions.emplace_back(action);
        }
    }
    // Replaces the whole list with the components on this object. An action added through
    // AddContextAction() that lives elsewhere is dropped and has to be added again.
    _contextActions = std::move(actions);
}

void ShelfLaneEntity::AddContextAction(IShelfLaneContextAction* action) {
    if (action == nullptr) {
        return;
    }
    auto actions = ContextActions();
    if (std::find(actions.begin(), actions.end(), action) != actions.end()) {
        return;
    }
    auto replaced = _contextActions;
    replaced.emplace_back(action);
    _contextActions = std::move(replaced);
}

void ShelfLaneEntity::RemoveContextAction(IShelfLaneContextAction* action) {
    std::vector<LiveRef<IShelfLaneContextAction>> replaced;
    for (const auto& existing : _contextActions) {
        // Entries whose action has died are dropped along with the one being removed.
        if (existing.Get() != nullptr && existing.Get() != action) {
            replaced.push_back(existing);
        }
    }
    _contextActions = std::move(replaced);
    if (_activeContextAction.Get() == action) {
        _activeContextAction.Reset();
    }
}

std::vector<IShelfLaneContextAction*> ShelfLaneEntity::ContextActions() const {
    // Builds a separate list of the live actions, so an action that adds or removes entries while
    // CanInteract() walks the result can't upset that loop.
    std::vector<IShelfLaneContextAction*> actions;
    for (const auto& action : _contextActions) {
        if (auto* alive = action.Get()) {
            actions.push_back(alive);
        }
    }
    return actions;
}

// ---- Stocking ----

double ShelfLaneEntity::Now() const { return GetEngine().Time().UnscaledTime(); }

Shared::InventoryStockingProfile ShelfLaneEntity::StockingProfile() const {
    return _networkRuntime != nullptr ? _networkRuntime->LocalStockingProfile()
                                      : Shared::InventoryStockingProfile::Default();
}

// Milliseconds to seconds, to match Now(): an interval of 250 gives 0.25.
double ShelfLaneEntity::RestockCooldownSeconds() const { return StockingProfile().IntervalMilliseconds() / 1000.0; }

IProductBoxEntity* ShelfLaneEntity::HeldBox(Interaction::PlayerCarrySlot* carrySlot) {
    auto* held = carrySlot != nullptr ? carrySlot->HeldEntity() : nullptr;
    return held != nullptr ? held->Object().GetComponent<IProductBoxEntity>() : nullptr;
}

IProductBoxEntity* ShelfLaneEntity::StockingBox(Interaction::PlayerCarrySlot* carrySlot) const {
    if (carrySlot == nullptr) {
        return nullptr;
    }
    // Whatever is in the hand takes precedence. Holding something that isn't a box yields null and
    // never falls through to the cart, and the cart is asked only for a lane that already has a
    // label.
    if (carrySlot->HasHeldEntity()) {
        return HeldBox(carrySlot);
    }
    if (_productId.empty() || !CartStockingBox) {
        return nullptr;
    }
    return CartStockingBox(_productId);
}

bool ShelfLaneEntity::TryValidate(IProductBoxEntity* box, std::shared_ptr<const Shared::ProductDefinition>& product,
                                  std::int32_t& transfer) const {
    transfer = 0;
    std::shared_ptr<const Shared::ProductDefinition> boxProduct;
    if (box == nullptr || box->RemainingQuantity() < 1 || !box->TryGetProduct(boxProduct) || !boxProduct) {
        return false;
    }
    // The product is resolved again through the lane's own catalog, so a box whose product this
    // lane doesn't know is refused. Equal IDs suffice; the two definitions need not be the same
    // object.
    product = FindProduct(boxProduct->ProductId());
    if (!product || (product != boxProduct && product->ProductId() != boxProduct->ProductId())) {
        return false;
    }
    if (product->ShelfStorageType() != StorageType()) {
        return false;
    }
    if (const auto* fixture = Fixture(); fixture != nullptr && !fixture->AcceptsProduct(product->ProductId())) {
        return false;
    }
    // Only a lane that holds units is tied to its product. An empty one accepts a different
    // product, which CanInteract() then reports as a relabel.
    if (_quantity > 0 && _productId != product->ProductId()) {
        return false;
    }
    // An empty lane may still carry the old label, so the room is measured for the incoming
    // product. With units present, the check above has shown that both are the same product.
    const std::int32_t room = (_quantity > 0 ? Capacity() : EffectiveCapacity(*product)) - _quantity;
    if (room <= 0) {
        return false;
    }
    // The smallest limit wins: 5 units in the box, room for 3 and 6 units per click move 3.
    transfer = std::min({box->RemainingQuantity(), room, StockingProfile().UnitsPerClick()});
    return transfer > 0;
}

bool ShelfLaneEntity::CanInteract(Interaction::PlayerCarrySlot* carrySlot) {
    // Results of the last check are cleared first, so a refusal can't leave an old action or
    // relabel text on display.
    _activeContextAction.Reset();
    _replaceProduct = false;
    std::shared_ptr<const Shared::ProductDefinition> product;
    std::int32_t transfer = 0;
    if (TryValidate(StockingBox(carrySlot), product, transfer)) {
        _replaceProduct = !_productId.empty() && _productId != product->ProductId();
        return true;
    }
    // Context actions are offered only to a player who is holding something.
    if (carrySlot == nullptr || !carrySlot->HasHeldEntity()) {
        return false;
    }
    for (auto* action : ContextActions()) {
        if (action->CanInteract(this, carrySlot)) {
            _activeContextAction = action;
            return true;
        }
    }
    return false;
}

bool ShelfLaneEntity::TryInteract(Interaction::PlayerCarrySlot* carrySlot) {
    if (!CanInteract(carrySlot)) {
        return false;
    }
    if (auto* action = _activeContextAction.Get()) {
        if (!IsRestocking() && action->CanInteract(this, carrySlot)) {
            return action->TryInteract(this, carrySlot);
        }
    }
    // The box and amount are worked out afresh, since CanInteract() keeps neither. When a context
    // action was chosen but is now blocked, this validation is what decides.
    auto* box = StockingBox(carrySlot);
    std::shared_ptr<const Shared::ProductDefinition> product;
    std::int32_t transfer = 0;
    const double now = Now();
    if (now < _nextRestockAllowedAt || !TryValidate(box, product, transfer)) {
        return false;
    }
    if (_networkRuntime != nullptr) {
        const auto pending = _networkRuntime->PendingStockingPrediction();
        // A pending prediction for the same box lets further clicks through; one for a different
        // box blocks them until it is settled.
        if (pending && pending->Box.BoxEntityId != box->EntityId()) {
            return false;
        }
        SetPredictionBox(box);
        // Subscribed once and before the request goes out, so a change raised during TryRestock()
        // already reaches the lane.
        if (!_predictionSubscribed) {
            _predictionSubscription = _networkRuntime->RestockPredictionChanged().Subscribe(
                [this](const std::optional<InventoryRestockPrediction>& prediction) { PresentPredictionSafely(prediction); });
            _predictionSubscribed = true;
        }
        const auto* fixture = Fixture();
        if (fixture == nullptr ||
            !_networkRuntime->TryRestock(Crypto::NewRandomHexId128(), box->EntityId(), fixture->ShelfEntityId(),
                                         _laneId)) {
            return false;
        }
        // The wait starts only after the runtime has accepted the request, so a refused click can
        // be tried again at once. The lane's count is not touched in this branch.
        _nextRestockAllowedAt = now + RestockCooldownSeconds();
        return true;
    }
    const std::int32_t before = _quantity;
    _isRestocking = true;
    // Units are detached before the box is reduced, because PrepareFlyingUnits() draws the box
    // with the quantity it still has.
    auto flying = PrepareFlyingUnits(*box, product, transfer);
    // Must precede the new label. EffectiveCapacity() returns the stored capacity when the IDs
    // match, so after a relabel from a product with 10 stored to one with 16, asking later would
    // give the old 10.
    _effectiveCapacity = EffectiveCapacity(*product);
    _productId = product->ProductId();
    _quantity += transfer;
    box->SetState(box->RemainingQuantity() - transfer, box->Capacity(), box->IsOpen());
    PlayOnPresentation(before, _quantity, std::move(flying), nullptr);
    _isRestocking = false;
    _nextRestockAllowedAt = now + RestockCooldownSeconds();
    _stateChanged.Raise();
    return true;
}

std::vector<Engine::SceneObject*> ShelfLaneEntity::PrepareFlyingUnits(
    IProductBoxEntity& box, const std::shared_ptr<const Shared::ProductDefinition>& product, std::int32_t count) {
    // The presentation supplied by the StockingSourcePresentation callback is preferred, and the
    // box's own is the fallback. With neither, the result is empty and the stocking goes on
    // without flying units.
    IProductBoxPresentation* presentation = StockingSourcePresentation ? StockingSourcePresentation(box.EntityId())
                                                                       : nullptr;
    if (presentation == nullptr) {
        presentation = box.Presentation();
    }
    if (presentation == nullptr || count < 1) {
        return {};
    }
    presentation->Open();
    presentation->RenderContent(product, box.RemainingQuantity(), box.Capacity());
    return presentation->DetachUnitsForTransfer(count);
}

void ShelfLaneEntity::DestroyVisuals(const std::vector<Engine::SceneObject*>& visuals) {
    auto* presentation = Presentation();
    for (auto* visual : visuals) {
        if (presentation != nullptr) {
            presentation->DestroyVisual(visual);
        } else if (visual != nullptr) {
            visual->Destroy();
        }
    }
}

void ShelfLaneEntity::PlayOnPresentation(std::int32_t previous, std::int32_t next,
                                         std::vector<Engine::SceneObject*> flying, const UnitLanded& unitLanded) {
    auto* presentation = Presentation();
    if (presentation == nullptr) {
        // The detached units have left their box, so with nothing to animate them they are
        // destroyed here.
        DestroyVisuals(flying);
        return;
    }
    // Product and capacity are read from the current label, so _productId must already be the new
    // one when this is called.
    const auto product = FindProduct(_productId);
    presentation->PlayAdditionalRestock(product.get(), previous, next, Capacity(), std::move(flying), unitLanded);
}

// ---- Repeat, put back, label ----

void ShelfLaneEntity::CancelRepeat() {
    if (const auto* fixture = Fixture(); fixture != nullptr && _networkRuntime != nullptr) {
        _networkRuntime->CancelQueuedRestocks(fixture->ShelfEntityId(), _laneId);
    }
}

std::int32_t ShelfLaneEntity::GetRemainingRepeatWork(Interaction::PlayerCarrySlot* carrySlot) {
    // Holding the button repeats plain stocking only; a context action or a relabel happens once.
    // Both flags come from the last CanInteract().
    if (_activeContextAction.Get() != nullptr || _replaceProduct) {
        return 0;
    }
    auto* box = StockingBox(carrySlot);
    std::shared_ptr<const Shared::ProductDefinition> product;
    std::int32_t transfer = 0;
    if (!TryValidate(box, product, transfer)) {
        return 0;
    }
    std::int32_t available = box->RemainingQuantity();
    if (carrySlot != nullptr && !carrySlot->HasHeldEntity() && _networkRuntime != nullptr) {
        std::int32_t cartUnits = 0;
        // With empty hands the units come from the cart, so the runtime's count for this product
        // replaces that of the single box; no cart box means no work left.
        available = _networkRuntime->FindDrivenCartBox(_productId, cartUnits) ? cartUnits : 0;
    }
    // Counts units, not clicks: 12 available, a capacity of 20 and 14 on the shelf leave 6.
    return std::max(0, std::min(available, EffectiveCapacity(*product) - _quantity));
}

bool ShelfLaneEntity::CanInteractSecondary(Interaction::PlayerCarrySlot* carrySlot) {
    if (IsRestocking() || _quantity < 1) {
        return false;
    }
    // Only a box in the hand can take a unit back; the cart is not considered.
    const auto* box = HeldBox(carrySlot);
    return box != nullptr && box->ProductId() == _productId && box->RemainingQuantity() < box->Capacity();
}

bool ShelfLaneEntity::TryInteractSecondary(Interaction::PlayerCarrySlot* carrySlot) {
    if (!CanInteractSecondary(carrySlot)) {
        return false;
    }
    auto* box = HeldBox(carrySlot);
    if (_networkRuntime != nullptr) {
        // Queued restocks are dropped first so that they can't refill the lane behind the
        // put-back. They stay cancelled even if a pending prediction then makes this return false.
        _networkRuntime->CancelQueuedRestocks();
        if (_networkRuntime->PendingStockingPrediction()) {
            return false;
        }
        const auto* fixture = Fixture();
        return fixture != nullptr && _networkRuntime->TryReturnToBox(Crypto::NewRandomHexId128(), box->EntityId(),
                                                                     fixture->ShelfEntityId(), _laneId);
    }
    // CanInteractSecondary() has ensured at least one unit here and room for one in the box. The
    // label stays when the count reaches 0; removing it is left to TryClearLabel().
    --_quantity;
    box->SetState(box->RemainingQuantity() + 1, box->Capacity(), true);
    RefreshPresentation();
    _stateChanged.Raise();
    return true;
}

bool ShelfLaneEntity::TryClearLabel() {
    if (IsRestocking() || _quantity > 0 || _productId.empty()) {
        return false;
    }
    if (_networkRuntime == nullptr) {
        ConfigureState("", 0, 0);
        return true;
    }
    const auto* fixture = Fixture();
    return fixture != nullptr &&
           _networkRuntime->TryClearLaneLabel(Crypto::NewRandomHexId128(), fixture->ShelfEntityId(), _laneId);
}

// ---- Texts ----

std::string ShelfLaneEntity::DisplayName() const {
    if (auto* action = _activeContextAction.Get()) {
        return action->DisplayName();
    }
    const auto product = FindProduct(_productId);
    return product ? product->DisplayName() : std::string(EmptyLaneName);
}

std::string ShelfLaneEntity::ActionText() const {
    if (auto* action = _activeContextAction.Get()) {
        return action->ActionText();
    }
    return std::string(_replaceProduct ? RelabelText : StockText);
}

std::string ShelfLaneEntity::ActionIconKey() const {
    if (auto* action = _activeContextAction.Get()) {
        // An icon key is optional for a context action: one that doesn't also implement
        // IInteractionIconAction gives an empty key.
        const auto* icon = dynamic_cast<const Interaction::IInteractionIconAction*>(action);
        return icon != nullptr ? icon->ActionIconKey() : std::string();
    }
    return std::string(_replaceProduct ? RelabelIconKey : StockIconKey);
}

std::shared_ptr<const Engine::Sprite> ShelfLaneEntity::Icon() const {
    if (auto* action = _activeContextAction.Get()) {
        return action->Icon();
    }
    return ProductIcon();
}

std::shared_ptr<const Engine::Sprite> ShelfLaneEntity::ProductIcon() const {
    const auto product = FindProduct(_productId);
    return product ? product->Icon() : nullptr;
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
