// The lane's side of restock prediction: predicted steps, reconciliations and
// committed restocks, shown without showing the same units twice.

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"
#include "features/inventory/shelves/shelf_fixture.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "features/inventory/shelves/shelf_lane_presentation.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

namespace {

constexpr std::string_view LogArea = "ShelfLane";

void InvokeTimes(const ShelfLaneEntity::UnitLanded& unitLanded, std::int32_t times) {
    if (!unitLanded) {
        return;
    }
    for (std::int32_t i = 0; i < times; ++i) {
        unitLanded();
    }
}

}  // namespace

void ShelfLaneEntity::SetPredictionBox(IProductBoxEntity* box) { _predictionBox = box; }

void ShelfLaneEntity::SetNetworkRuntime(IInventoryClientRuntime* runtime) {
    // Binding the same runtime again keeps a running prediction; going on would cancel its queued
    // restocks.
    if (runtime == _networkRuntime) {
        return;
    }
    // Must run while the old runtime is still bound: the stop cancels the queue and reads the
    // mirrored state through it, and does nothing when the pointer is null.
    StopStockingPrediction();
    _networkRuntime = runtime;
    StockingSourcePresentation = nullptr;
    CartStockingBox = nullptr;
}

// The order matters: queued restocks are cancelled first, then an empty prediction puts lane and
// box back to the mirrored state. The box reference is dropped after that, because the mirrored
// count is written back through it.
void ShelfLaneEntity::StopStockingPrediction() {
    if (_networkRuntime == nullptr) {
        return;
    }
    if (const auto* fixture = Fixture()) {
        _networkRuntime->CancelQueuedRestocks(fixture->ShelfEntityId(), _laneId);
    }
    PresentPredictionSafely(std::nullopt);
    _predictionSubscription.Reset();
    _predictionBox.Reset();
    _predictionSubscribed = false;
}

// Turns the optional into the pointer form, where null means that the prediction has ended.
// Foundation errors are logged and swallowed; other exceptions pass through.
void ShelfLaneEntity::PresentPredictionSafely(const std::optional<InventoryRestockPrediction>& prediction) {
    // Raised by the client runtime: a record that does not fit the lane must not break the runtime's event.
    try {
        PresentStockingPrediction(prediction ? &*prediction : nullptr);
    } catch (const Foundation::Error&) {
        GetEngine().Log().Exception(LogArea, std::current_exception(), this);
    }
}

// Null ends the prediction and falls back to the runtime's mirror. Otherwise the record is either
// a fresh step, whose units fly in, or a reconciliation, which shows just the difference to what
// the lane displays.
void ShelfLaneEntity::PresentStockingPrediction(const InventoryRestockPrediction* prediction) {
    if (prediction == nullptr) {
        if (!_restockPrediction) {
            return;
        }
        const auto* fixture = Fixture();
        Shared::ShelfLaneStateDto lane;
        // A confirmed prediction whose quantity and product already equal the mirror is left
        // alone. After a refused click the lane shows 6 and the mirror 5, so the mirrored state is
        // applied.
        if (_networkRuntime != nullptr && fixture != nullptr &&
            _networkRuntime->TryGetLane(fixture->ShelfEntityId(), _laneId, lane) &&
            !(_predictionConfirmed && _quantity == lane.Quantity && _productId == lane.ProductId)) {
            ApplyNetworkState(&lane);
        }
        Shared::ProductBoxStateDto boxState;
        if (auto* box = _predictionBox.Get();
            box != nullptr && _networkRuntime != nullptr && _networkRuntime->TryGetBox(box->EntityId(), boxState)) {
            box->SetState(boxState.RemainingQuantity, boxState.Capacity, boxState.IsOpen);
        }
        _restockPrediction.reset();
        _predictionConfirmed = false;
        return;
    }

    const auto* fixture = Fixture();
    auto* box = _predictionBox.Get();
    std::shared_ptr<const Shared::ProductDefinition> boxProduct;
    // A record for another shelf, lane or box, or one that arrives while the lane is inactive or
    // the box has no product, changes nothing; the prediction held so far stays.
    if (!IsActiveAndEnabled() || fixture == nullptr || fixture->ShelfEntityId() != prediction->ShelfEntityId ||
        prediction->Lane.LaneId != _laneId || box == nullptr || box->EntityId() != prediction->Box.BoxEntityId ||
        !box->TryGetProduct(boxProduct) || !boxProduct) {
        return;
    }
    _restockPrediction = *prediction;
    const auto& lane = prediction->Lane;
    const auto& predictedBox = prediction->Box;
    if (prediction->IsReconciliation) {
        const std::int32_t shown = _quantity;
        // Fewer units or another product snap without flights. With 6 shown and 8 in the record,
        // two units leave the box and fly in; equal numbers play nothing.
        if (lane.Quantity < shown || _productId != lane.ProductId) {
            ApplyNetworkState(&lane);
        } else if (lane.Quantity > shown) {
            auto flying = PrepareFlyingUnits(*box, boxProduct, lane.Quantity - shown);
            _productId = lane.ProductId;
            _quantity = lane.Quantity;
            PlayOnPresentation(shown, lane.Quantity, std::move(flying), nullptr);
        }
        _predictionConfirmed = true;
        box->SetState(predictedBox.RemainingQuantity, predictedBox.Capacity, predictedBox.IsOpen);
    } else {
        _predictionConfirmed = false;
        auto flying = PrepareFlyingUnits(*box, boxProduct, prediction->Units);
        _productId = lane.ProductId;
        _quantity = lane.Quantity;
        box->SetState(predictedBox.RemainingQuantity, predictedBox.Capacity, true);
        // The record holds the quantity after the step, so the start is found by subtraction: 6
        // with 1 unit plays from 5 to 6.
        PlayOnPresentation(lane.Quantity - prediction->Units, lane.Quantity, std::move(flying), nullptr);
    }
    _stateChanged.Raise();
}

// Decides whether a committed restock is one the lane has already shown. True means it is dealt
// with, including the incoming visuals and the landing callbacks. False leaves the lane and the
// visuals untouched for the caller to play normally.
bool ShelfLaneEntity::ResolvePredictedStocking(const Shared::ShelfLaneStateDto* lane, std::int32_t units,
                                               std::vector<Engine::SceneObject*> incoming,
                                               const UnitLanded& unitLanded, std::string_view requestId,
                                               std::string_view actorPlayerId) {
    if (lane == nullptr) {
        return false;
    }
    const auto* fixture = Fixture();
    InventoryRestockPrediction shownStep;
    // The runtime still holds this step under its request and actor, so its units are on display
    // already: the visuals go, the callbacks run at once and the quantity is not touched.
    if (_networkRuntime != nullptr && fixture != nullptr &&
        _networkRuntime->TryGetStockingPrediction(requestId, actorPlayerId, shownStep) &&
        shownStep.Lane.LaneId == lane->LaneId && shownStep.ShelfEntityId == fixture->ShelfEntityId()) {
        DestroyVisuals(incoming);
        InvokeTimes(unitLanded, units);
        return true;
    }
    // Empty ids are rejected, so a restock without a request cannot match a prediction whose ids
    // are empty too.
    if (!_restockPrediction || requestId.empty() || actorPlayerId.empty() ||
        requestId != _restockPrediction->RequestId || actorPlayerId != _restockPrediction->ActorPlayerId ||
        _restockPrediction->Lane.LaneId != lane->LaneId) {
        return false;
    }
    const auto prediction = *_restockPrediction;
    const std::int32_t extra = units - prediction.Units;
    // The prediction holds if revision and product agree and the host moved the predicted count or
    // one more. With 6 predicted from 1 unit and a host lane of 7 from 2 units, extra is 1 and 6 +
    // 1 confirms it.
    if (prediction.Lane.Revision == lane->Revision && prediction.Lane.ProductId == lane->ProductId &&
        (extra == 0 || extra == 1)) {
        _predictionConfirmed = prediction.Lane.Quantity + extra == lane->Quantity;
        auto* box = _predictionBox.Get();
        std::shared_ptr<const Shared::ProductDefinition> boxProduct;
        if (extra == 1 && _predictionConfirmed && box != nullptr && box->TryGetProduct(boxProduct) && boxProduct) {
            // The host moved one unit more than predicted: fly that one in.
            std::vector<Engine::SceneObject*> flying;
            if (!incoming.empty()) {
                // The visuals at lower indices stand for units already shown. With 1 predicted and
                // 2 incoming, index 0 is destroyed and index 1 flies.
                const auto extraIndex = static_cast<std::size_t>(std::max(0, prediction.Units));
                for (std::size_t i = 0; i < incoming.size(); ++i) {
                    if (i == extraIndex) {
                        flying.push_back(incoming[i]);
                    } else {
                        DestroyVisuals({incoming[i]});
                    }
                }
            } else {
                flying = PrepareFlyingUnits(*box, boxProduct, 1);
            }
            _productId = lane->ProductId;
            _quantity = lane->Quantity;
            PlayOnPresentation(prediction.Lane.Quantity, lane->Quantity, std::move(flying), unitLanded);
            _stateChanged.Raise();
            // The extra unit reports through its flight and the predicted ones report here, so
            // that the total equals units.
            InvokeTimes(unitLanded, prediction.Units);
            return true;
        }
    } else {
        _predictionConfirmed = false;
    }
    DestroyVisuals(incoming);
    // An exact confirmation leaves the display as it is. Otherwise the host's lane is applied,
    // also when an extra unit was confirmed but no box with a product is at hand.
    if (!(_predictionConfirmed && units == prediction.Units)) {
        ApplyNetworkState(lane);
    }
    InvokeTimes(unitLanded, units);
    return true;
}

void ShelfLaneEntity::ApplyCommittedRestock(IProductBoxEntity* box, const Shared::ProductBoxStateDto* boxState,
                                            const Shared::ShelfLaneStateDto* lane, std::int32_t transferredUnits,
                                            const UnitLanded& unitLanded, std::string_view requestId,
                                            std::string_view actorPlayerId) {
    // No visuals are passed, since they are taken from the box further down if the restock has to
    // be played. A resolved one still brings the box to its committed state.
    if (ResolvePredictedStocking(lane, transferredUnits, {}, unitLanded, requestId, actorPlayerId)) {
        if (box != nullptr && boxState != nullptr) {
            box->SetState(boxState->RemainingQuantity, boxState->Capacity, boxState->IsOpen);
        }
        return;
    }
    if (transferredUnits < 1 || lane == nullptr || boxState == nullptr || box == nullptr) {
        ApplyNetworkState(lane);
        return;
    }
    std::shared_ptr<const Shared::ProductDefinition> boxProduct;
    if (!box->TryGetProduct(boxProduct) || !boxProduct) {
        box->SetState(boxState->RemainingQuantity, boxState->Capacity, boxState->IsOpen);
        ApplyNetworkState(lane);
        return;
    }
    std::string productId = lane->ProductId;
    // Throws on values that do not fit, such as 30 units at capacity 24. It runs before lane or
    // box change, so a throw leaves both as they were.
    ValidateState(productId, lane->Quantity, lane->Capacity);
    _isRestocking = true;
    auto flying = PrepareFlyingUnits(*box, boxProduct, transferredUnits);
    _effectiveCapacity = lane->Capacity;
    _productId = std::move(productId);
    _quantity = lane->Quantity;
    box->SetState(boxState->RemainingQuantity, boxState->Capacity, boxState->IsOpen);
    PlayOnPresentation(std::max(0, lane->Quantity - transferredUnits), lane->Quantity, std::move(flying), unitLanded);
    _isRestocking = false;
    _stateChanged.Raise();
}

// Plays a committed restock from ready-made visuals instead of a box. It takes over flyingUnits:
// they are either destroyed or handed on to the presentation.
void ShelfLaneEntity::ApplyCommittedRestockPresentation(const Shared::ProductDefinition* product,
                                                        const Shared::ShelfLaneStateDto* lane,
                                                        std::int32_t transferredUnits,
                                                        std::vector<Engine::SceneObject*> flyingUnits,
                                                        const UnitLanded& unitLanded, std::string_view requestId,
                                                        std::string_view actorPlayerId) {
    if (ResolvePredictedStocking(lane, transferredUnits, flyingUnits, unitLanded, requestId, actorPlayerId)) {
        return;
    }
    if (product == nullptr || lane == nullptr || transferredUnits < 1) {
        DestroyVisuals(flyingUnits);
        ApplyNetworkState(lane);
        return;
    }
    std::string productId = lane->ProductId;
    try {
        ValidateState(productId, lane->Quantity, lane->Capacity);
        if (product->ProductId() != productId) {
            throw Foundation::InvalidOperationError("Committed product does not match the shelf lane.");
        }
    } catch (...) {
        // Nothing on the lane has changed yet; the visuals are removed before the error goes on,
        // so that none stays in the world.
        DestroyVisuals(flyingUnits);
        throw;
    }
    _isRestocking = true;
    _effectiveCapacity = lane->Capacity;
    _productId = std::move(productId);
    _quantity = lane->Quantity;
    PlayOnPresentation(std::max(0, lane->Quantity - transferredUnits), lane->Quantity, std::move(flyingUnits),
                       unitLanded);
    _isRestocking = false;
    _stateChanged.Raise();
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
