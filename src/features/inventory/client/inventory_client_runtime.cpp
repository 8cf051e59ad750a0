/*
 * Turns the local player's inventory actions into intents, each stamped with the revisions the
 * replica currently holds, and predicts the result of restock clicks before they are confirmed.
 * QueueRestock submits a click, adds it to the pending list and publishes the expected box and
 * lane. Commit and rejection handlers then just move or remove clicks and set flags. TickStocking
 * does the rebuilding: it starts from the replica, replays the clicks still pending and ends the
 * prediction when none are left. A new snapshot, a lost ready state or a box the player can no
 * longer use resets all of this.
 */
#include "features/inventory/client/inventory_client_runtime.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/inventory/shared/inventory_command_records.hpp"
#include "core/json/reader.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

using namespace Shared;
using Pellowick::Client::Entry::ClientCommandResultNotification;
using Pellowick::Client::Entry::ClientEntry;
using Pellowick::Client::Entry::ClientIntent;

namespace {

// A revision at this value cannot be raised without wrapping to 0, so the stocking code refuses to
// work with it.
constexpr std::uint32_t MaxRevision = std::numeric_limits<std::uint32_t>::max();
// Slack in seconds for the click interval, so rounding does not refuse a click that is on time:
// with the next click due at 1.25, a reading of 1.2499995 passes.
constexpr double ClickTolerance = 0.000001;

bool Valid(std::string_view id) noexcept { return InventoryWireContract::IsValidStableId(id); }

}  // namespace

// The null checks read the members because the parameters have already been moved from. The final
// call installs the default clock, so the clock function is set from construction on.
InventoryClientRuntime::InventoryClientRuntime(std::shared_ptr<ClientEntry> client,
                                               std::shared_ptr<InventoryReplica> replica)
    : _client(std::move(client)), _replica(std::move(replica)) {
    if (!_client) {
        throw Foundation::ArgumentNullError("client");
    }
    if (!_replica) {
        throw Foundation::ArgumentNullError("replica");
    }
    SetStockingClockSeconds(nullptr);
}

// Passing an empty function goes back to the built-in stopwatch. That stopwatch is created once
// and kept, so returning to it continues its count instead of starting again at zero. The lambda
// holds its own shared reference to it.
void InventoryClientRuntime::SetStockingClockSeconds(ClockFunction clock) {
    if (clock) {
        _stockingClock = std::move(clock);
        return;
    }
    if (!_platformClock) {
        _platformClock = std::make_shared<Foundation::Scheduling::StopwatchMonotonicClock>();
    }
    _stockingClock = [platform = _platformClock] { return platform->ElapsedSeconds(); };
}

// With no provider set the capacity is 0.
std::int32_t InventoryClientRuntime::DrivenCartCapacity() const {
    return _drivenCartCapacity ? _drivenCartCapacity() : 0;
}

bool InventoryClientRuntime::IsReady() const {
    return _client->Replication().State() == Pellowick::Client::Replication::ClientSyncState::Ready;
}

// Requires empty hands and no running prediction, besides at least one empty box on the cart.
bool InventoryClientRuntime::CanDisposeCartEmptyBoxes() const {
    return IsReady() && !_stockingPrediction && _replica->GetCarry(_localPlayerId).HeldEntityId.empty() &&
           _replica->HasEmptyCartBox(DrivenCartCapacity());
}

// Looks for a box on the driven cart, and hands the predicted box to the search so that clicks not
// yet confirmed can be taken into account. The unit count is optional for the caller, so it is
// gathered in a local first.
std::optional<std::string> InventoryClientRuntime::FindDrivenCartBox(std::optional<std::string_view> productId,
                                                                     std::int32_t* availableUnits) const {
    std::int32_t units = 0;
    auto box = _replica->FindCartBox(DrivenCartCapacity(), productId,
                                     _stockingPrediction ? &_stockingPrediction->Box : nullptr, units);
    if (availableUnits != nullptr) {
        *availableUnits = units;
    }
    return box;
}

// The provider is asked on each call, so a changed profile takes effect with the next click. The
// default profile goes through the same validation.
InventoryStockingProfile InventoryClientRuntime::LocalStockingProfile() const {
    auto profile = _profileForPlayer ? _profileForPlayer(_localPlayerId) : InventoryStockingProfile::Default();
    profile.Validate();
    return profile;
}

// Looks through confirmed clicks as well as pending ones. A confirmed click stays available until
// the next rebuild in TickStocking, so code reacting to the commit can still find it by request
// id. The output is left untouched when nothing matches.
bool InventoryClientRuntime::TryGetStockingPrediction(std::string_view requestId, std::string_view actorPlayerId,
                                                      InventoryRestockPrediction& prediction) const {
    if (actorPlayerId != _localPlayerId || requestId.empty()) {
        return false;
    }
    for (const auto* list : {&_stockingPending, &_stockingCompleted}) {
        for (const auto& click : *list) {
            if (click.RequestId == requestId) {
                prediction = click;
                return true;
            }
        }
    }
    return false;
}

// Does nothing, whatever the arguments: a click joins the pending list after its intent has been
// submitted, so no unsent click is held here.
void InventoryClientRuntime::CancelQueuedRestocks(std::string_view, std::string_view) noexcept {}

ClientEntry::CommandCompletedEvent& InventoryClientRuntime::ReliableCommandCompleted() noexcept {
    return _client->CommandCompleted();
}

// ---- Requests ----

template <class Request>
bool InventoryClientRuntime::Submit(std::uint16_t commandTypeId, const Request& request) {
    // Every request in this class leaves through here, so a missing or malformed local player id
    // blocks them all. A true result means the intent was taken for sending; a rejection arrives
    // later through CommandCompleted.
    if (!Valid(_localPlayerId)) {
        return false;
    }
    return _client->TrySubmitIntent(ClientIntent{commandTypeId, InventoryWireContract::SchemaVersion,
                                                 Networking::Protocol::Mapping::ToJsonText(request)});
}

std::uint32_t InventoryClientRuntime::LocalCarryRevision() const { return _replica->GetCarry(_localPlayerId).Revision; }

// Refused while a prediction runs, because the replica's revisions do not yet count the pending
// clicks. The same guard appears in the drop, store, return and dispose requests.
bool InventoryClientRuntime::TryPickup(std::string_view requestId, std::string_view entityId) {
    NetworkCarryableStateDto entity;
    if (_stockingPrediction || !_replica->TryGetCarryable(entityId, entity)) {
        return false;
    }
    return Submit(
        InventoryWireContract::PickupCommandTypeId,
        PickupInventoryRequestDto{std::string(requestId), entity.EntityId, entity.Revision, LocalCarryRevision()});
}

bool InventoryClientRuntime::TryDrop(std::string_view requestId, std::string_view entityId,
                                     const InventoryPositionDto& position, const InventoryRotationDto& rotation,
                                     bool returnToStorage) {
    NetworkCarryableStateDto entity;
    if (_stockingPrediction || !_replica->TryGetCarryable(entityId, entity)) {
        return false;
    }
    DropInventoryRequestDto request;
    request.RequestId = std::string(requestId);
    request.EntityId = entity.EntityId;
    request.ReturnToStorage = returnToStorage;
    request.ExpectedEntityRevision = entity.Revision;
    request.ExpectedCarryRevision = LocalCarryRevision();
    request.Position = position;
    request.Rotation = rotation;
    // The player position is sent when a provider is set; otherwise the field keeps its default.
    if (_localPlayerPosition) {
        request.PlayerPosition = _localPlayerPosition();
    }
    return Submit(InventoryWireContract::DropCommandTypeId, request);
}

bool InventoryClientRuntime::TryStoreBox(std::string_view requestId, std::string_view boxEntityId,
                                         std::string_view slotId) {
    ProductBoxStateDto box;
    if (_stockingPrediction || !_replica->TryGetBox(boxEntityId, box)) {
        return false;
    }
    // Storing a box is a drop that names a storage slot, so it shares the drop command and leaves
    // position and rotation at their defaults.
    DropInventoryRequestDto request;
    request.RequestId = std::string(requestId);
    request.EntityId = box.BoxEntityId;
    request.BoxStorageSlotId = std::string(slotId);
    request.ExpectedEntityRevision = box.Revision;
    request.ExpectedCarryRevision = LocalCarryRevision();
    return Submit(InventoryWireContract::DropCommandTypeId, request);
}

// Restocking is the one request with prediction; a true result means the click was both submitted
// and added to the prediction.
bool InventoryClientRuntime::TryRestock(std::string_view requestId, std::string_view boxEntityId,
                                        std::string_view shelfEntityId, std::string_view laneId) {
    return QueueRestock(requestId, boxEntityId, shelfEntityId, laneId);
}

bool InventoryClientRuntime::TryReturnToBox(std::string_view requestId, std::string_view boxEntityId,
                                            std::string_view shelfEntityId, std::string_view laneId) {
    ProductBoxStateDto box;
    ShelfLaneStateDto lane;
    if (_stockingPrediction || !_replica->TryGetBox(boxEntityId, box) ||
        !_replica->TryGetLane(shelfEntityId, laneId, lane)) {
        return false;
    }
    // Carries the same payload type as a restock, and the command type id alone sets the
    // direction. Nothing is predicted, so the change shows once the replica has it.
    return Submit(InventoryWireContract::ReturnToBoxCommandTypeId,
                  RestockInventoryRequestDto{std::string(requestId), box.BoxEntityId, std::string(shelfEntityId),
                                             lane.LaneId, box.Revision, lane.Revision, LocalCarryRevision()});
}

bool InventoryClientRuntime::TryClearLaneLabel(std::string_view requestId, std::string_view shelfEntityId,
                                               std::string_view laneId) {
    // Involves no box, and a running stocking prediction does not block it.
    ShelfLaneStateDto lane;
    if (!_replica->TryGetLane(shelfEntityId, laneId, lane)) {
        return false;
    }
    return Submit(InventoryWireContract::ClearLaneLabelCommandTypeId,
                  ClearLaneLabelRequestDto{std::string(requestId), std::string(shelfEntityId), lane.LaneId,
                                           lane.Revision, LocalCarryRevision()});
}

bool InventoryClientRuntime::TryDisposeBox(std::string_view requestId, std::string_view boxEntityId,
                                           std::string_view binEntityId) {
    ProductBoxStateDto box;
    if (_stockingPrediction || !_replica->TryGetBox(boxEntityId, box)) {
        return false;
    }
    const auto carry = _replica->GetCarry(_localPlayerId);
    // Both records have to agree: the carry state names this box and the box names this player.
    // While an update is half reflected, one of them can differ, and the request is then held
    // back.
    if (carry.HeldEntityId != box.BoxEntityId || box.HeldByPlayerId != _localPlayerId) {
        return false;
    }
    DisposeBoxRequestDto request;
    request.RequestId = std::string(requestId);
    request.BoxEntityId = box.BoxEntityId;
    request.BinEntityId = std::string(binEntityId);
    request.ExpectedBoxRevision = box.Revision;
    request.ExpectedCarryRevision = carry.Revision;
    return Submit(InventoryWireContract::DisposeBoxCommandTypeId, request);
}

bool InventoryClientRuntime::TryDisposeCartEmptyBoxes(std::string_view requestId, std::string_view binEntityId) {
    if (!CanDisposeCartEmptyBoxes()) {
        return false;
    }
    // The box id and box revision stay at their defaults; the EmptyCart flag is what asks for all
    // empty cart boxes.
    DisposeBoxRequestDto request;
    request.RequestId = std::string(requestId);
    request.BinEntityId = std::string(binEntityId);
    request.EmptyCart = true;
    request.ExpectedCarryRevision = LocalCarryRevision();
    return Submit(InventoryWireContract::DisposeBoxCommandTypeId, request);
}

bool InventoryClientRuntime::TrySettlePhysics(std::string_view requestId, std::string_view entityId,
                                              std::uint32_t ownershipEpoch, std::uint64_t physicsSequence) {
    NetworkCarryableStateDto entity;
    // Only the peer that simulates the entity may report it settled, and only for the current
    // ownership period: epoch 3 is refused once the entity is at epoch 4. Zero is not a valid
    // epoch or sequence. The blank check on the player id matters too, since an empty id would
    // otherwise equal an empty owner id.
    if (Foundation::Text::IsNullOrWhiteSpace(requestId) || !_replica->TryGetCarryable(entityId, entity) ||
        Foundation::Text::IsNullOrWhiteSpace(_localPlayerId) || !entity.Physics ||
        entity.Physics->SimulationOwnerPeerId != _localPlayerId || ownershipEpoch == 0 || physicsSequence == 0 ||
        ownershipEpoch != entity.Physics->AuthorityEpoch) {
        return false;
    }
    return Submit(InventoryWireContract::SettlePhysicsCommandTypeId,
                  SettleProductBoxPhysicsRequestDto{std::string(requestId), entity.EntityId, entity.Revision,
                                                    ownershipEpoch, physicsSequence});
}

// ---- Restock prediction ----

bool InventoryClientRuntime::QueueRestock(std::string_view requestId, std::string_view boxEntityId,
                                          std::string_view shelfEntityId, std::string_view laneId) {
    if (!IsReady() || !Valid(requestId) || !Valid(boxEntityId) || !Valid(shelfEntityId) || !Valid(laneId)) {
        return false;
    }
    // Must run before the checks below. It applies confirmations and rejections that have arrived,
    // which can end the old prediction or lift an interruption that would refuse this click.
    TickStocking();
    const double now = StockingNow();
    // A click is refused when it comes before the interval has passed, when the queue is full, or
    // after an interruption, which lasts until the pending clicks have been answered.
    if (now + ClickTolerance < _nextStockingClickAt || _stockingInterrupted ||
        QueuedStockingClicks() >= MaximumQueuedStockingClicks) {
        return false;
    }
    // One prediction covers a single box, shelf and lane; a click on another target has to wait
    // until it ends.
    if (_stockingPrediction &&
        (_stockingPrediction->Box.BoxEntityId != boxEntityId || _stockingPrediction->ShelfEntityId != shelfEntityId ||
         _stockingPrediction->Lane.LaneId != laneId)) {
        return false;
    }
    if (HasStockingRequest(requestId)) {
        return false;
    }
    const auto profile = LocalStockingProfile();
    StockingSource source;
    if (!TryPrepareStocking(boxEntityId, shelfEntityId, laneId, source)) {
        return false;
    }
    // These refer to copies inside the local source, so the changes below do not touch the
    // replica.
    auto& box = source.Box;
    auto& lane = source.Lane;
    // Rolls the replica's state forward over the clicks already sent. With 10 units in the box at
    // revision 5, 2 on the lane at revision 8 and two pending clicks of 3, this gives 4 at
    // revision 7 and 8 at revision 10. The new request then expects the state that the earlier
    // ones will leave behind.
    for (const auto& click : _stockingPending) {
        if (box.Revision == MaxRevision || lane.Revision == MaxRevision) {
            return false;
        }
        box.RemainingQuantity -= click.Units;
        lane.Quantity += click.Units;
        ++box.Revision;
        ++lane.Revision;
    }
    // Checked again after the loop because the prediction below raises both revisions once more.
    if (box.Revision == MaxRevision || lane.Revision == MaxRevision) {
        return false;
    }
    // The smallest of three limits wins: with 6 units per click, 4 left in the box and room for 3,
    // the click moves 3. Earlier pending clicks may have used up the box or the room, which gives
    // zero and ends here.
    const std::int32_t units =
        std::min({profile.UnitsPerClick(), box.RemainingQuantity, source.Capacity - lane.Quantity});
    if (units <= 0) {
        return false;
    }
    // Built before the predicted changes, so it carries the revisions that hold just before this
    // click.
    const RestockInventoryRequestDto request{
        std::string(requestId), box.BoxEntityId, std::string(shelfEntityId), lane.LaneId,
        box.Revision,           lane.Revision,   source.Carry.Revision};
    SubscribeStocking();
    if (!Submit(InventoryWireContract::RestockCommandTypeId, request)) {
        // Earlier pending clicks still need the handlers, so a failed submit removes the
        // subscriptions only when the queue is empty.
        if (_stockingPending.empty()) {
            UnsubscribeStocking();
        }
        return false;
    }
    box.IsOpen = true;
    box.RemainingQuantity -= units;
    ++box.Revision;
    // An empty lane takes on the product of the box, so later clicks and listeners see the lane as
    // it will be after the commit.
    lane.ProductId = box.ProductId;
    lane.Capacity = source.Capacity;
    lane.Quantity += units;
    ++lane.Revision;
    // Carries the units of this click and false as its last field, whereas the state rebuilt in
    // TickStocking carries 0 and true. The box and lane are moved in and must not be read
    // afterwards.
    InventoryRestockPrediction prediction{std::string(requestId),
                                          _localPlayerId,
                                          std::string(shelfEntityId),
                                          std::move(box),
                                          std::move(lane),
                                          units,
                                          false};
    // The list gets a copy first; moving the prediction before this line would leave the queued
    // click without its data.
    _stockingPending.push_back(prediction);
    _stockingPrediction = std::move(prediction);
    // The interval counts from this click and not from the previous due time, so a pause earns no
    // extra clicks. An interval of 250 milliseconds adds 0.25 to the clock reading.
    _nextStockingClickAt = now + profile.IntervalMilliseconds() / 1000.0;
    // Raised last, when the queue, the prediction and the next click time already agree, so a
    // listener that calls back sees the finished state.
    _predictionChanged.Raise(_stockingPrediction);
    return true;
}

// Reads the starting state from the replica, without the pending clicks, and decides whether this
// box can stock this lane at all. The source may be partly filled when the result is false.
bool InventoryClientRuntime::TryPrepareStocking(std::string_view boxEntityId, std::string_view shelfEntityId,
                                                std::string_view laneId, StockingSource& source) const {
    source.Carry = _replica->GetCarry(_localPlayerId);
    if (!_replica->TryGetBox(boxEntityId, source.Box) || !_replica->TryGetLane(shelfEntityId, laneId, source.Lane)) {
        return false;
    }
    const auto& box = source.Box;
    const auto& lane = source.Lane;
    if (!CanUseStockingBox(source.Carry, box) || box.RemainingQuantity <= 0 || box.Capacity < 1 ||
        box.Revision == MaxRevision || lane.Revision == MaxRevision) {
        return false;
    }
    // A lane with stock accepts only its own product. An empty lane accepts another one, unless
    // the box is in box storage, in which case the lane's product has to match even with nothing
    // on it.
    if ((box.IsInBoxStorage() || lane.Quantity > 0) && lane.ProductId != box.ProductId) {
        return false;
    }
    // The limit follows from the capacity of the box and the replica's shelf rule, not from the
    // capacity stored on the lane.
    source.Capacity = _replica->EffectiveShelfCapacity(box.Capacity);
    return lane.Quantity < source.Capacity;
}

// Two cases allow stocking: the box is in the player's hand, with carry state and box in
// agreement, or the hands are empty and the box is on the driven cart. Holding something else
// rules out the cart box.
bool InventoryClientRuntime::CanUseStockingBox(const PlayerCarryStateDto& carry, const ProductBoxStateDto& box) const {
    const bool inHand = carry.HeldEntityId == box.BoxEntityId && carry.HeldKind == NetworkCarryableKind::ProductBox &&
                        !_localPlayerId.empty() && box.HeldByPlayerId == _localPlayerId;
    return inHand || (carry.HeldEntityId.empty() && box.IsOnPlayerCart(DrivenCartCapacity()));
}

// Confirmed clicks count as well, so a request id cannot be reused until TickStocking has cleared
// them.
bool InventoryClientRuntime::HasStockingRequest(std::string_view requestId) const {
    const auto same = [&](const InventoryRestockPrediction& click) { return click.RequestId == requestId; };
    return std::any_of(_stockingPending.begin(), _stockingPending.end(), same) ||
           std::any_of(_stockingCompleted.begin(), _stockingCompleted.end(), same);
}

// Without this check a NaN reading would pass the interval test in QueueRestock, because every
// comparison with NaN is false, and the click limit would stop working.
double InventoryClientRuntime::StockingNow() const {
    const double now = _stockingClock();
    if (!std::isfinite(now) || now < 0.0) {
        throw Foundation::InvalidOperationError("Invalid stocking clock.");
    }
    return now;
}

void InventoryClientRuntime::TickStocking() {
    if (!IsReady()) {
        ResetStocking();
        return;
    }
    // The carry state is read fresh while the box is the predicted copy, so putting the box down
    // or picking up something else ends the prediction here.
    if (_stockingPrediction && !CanUseStockingBox(_replica->GetCarry(_localPlayerId), _stockingPrediction->Box)) {
        ResetStocking();
        return;
    }
    if (!_stockingDirty) {
        return;
    }
    // Cleared before the rebuild, so a change that arrives while listeners run marks the state
    // again and is handled on the next call.
    _stockingDirty = false;
    _stockingCompleted.clear();
    if (!_stockingPrediction) {
        return;
    }
    ProductBoxStateDto box;
    ShelfLaneStateDto lane;
    if (!_replica->TryGetBox(_stockingPrediction->Box.BoxEntityId, box) ||
        !_replica->TryGetLane(_stockingPrediction->ShelfEntityId, _stockingPrediction->Lane.LaneId, lane) ||
        box.Capacity < 1) {
        ResetStocking();
        return;
    }
    const std::int32_t capacity = _replica->EffectiveShelfCapacity(box.Capacity);
    // After an interruption, or when the lane now holds another product, the pending clicks are
    // not replayed and the plain replica state is shown.
    if (!_stockingInterrupted && (lane.Quantity == 0 || lane.ProductId == box.ProductId)) {
        for (const auto& click : _stockingPending) {
            // Each click is cut to what is still possible. With 5 units in the box, a lane at 8 of
            // 12 and two clicks of 3, the first moves 3 and the second moves 1. The lower bound of
            // 0 covers a lane already above its capacity, where the room is negative.
            const std::int32_t n =
                std::max(0, std::min({click.Units, box.RemainingQuantity, capacity - lane.Quantity}));
            box.RemainingQuantity -= n;
            lane.Quantity += n;
            if (n >= 1) {
                lane.ProductId = box.ProductId;
                lane.Capacity = capacity;
                box.IsOpen = true;
            }
        }
    }
    _stockingPrediction = InventoryRestockPrediction{_stockingPrediction->RequestId,
                                                     _localPlayerId,
                                                     _stockingPrediction->ShelfEntityId,
                                                     std::move(box),
                                                     std::move(lane),
                                                     0,
                                                     true};
    _predictionChanged.Raise(_stockingPrediction);
    // With no click left, listeners have just received the final replica state, and now get an
    // empty prediction that tells them to stop showing it. Clearing the interruption here lets new
    // clicks in again.
    if (_stockingPending.empty()) {
        _stockingPrediction.reset();
        _stockingInterrupted = false;
        _predictionChanged.Raise(_stockingPrediction);
        UnsubscribeStocking();
    }
}

// Drops every click without waiting for answers. Listeners are told only if a prediction was
// showing, so repeated calls while not ready stay silent. The next click time is kept, so a reset
// does not get round the click interval.
void InventoryClientRuntime::ResetStocking() {
    _stockingPending.clear();
    _stockingCompleted.clear();
    const bool shown = _stockingPrediction.has_value();
    _stockingPrediction.reset();
    _stockingDirty = false;
    _stockingInterrupted = false;
    UnsubscribeStocking();
    if (shown) {
        _predictionChanged.Raise(_stockingPrediction);
    }
}

void InventoryClientRuntime::StockingCommitApplied(const InventoryCommitDto& commit) {
    if (!_stockingPrediction) {
        return;
    }
    if (commit.Operation == InventoryOperationKind::Restock && commit.ActorPlayerId == _localPlayerId) {
        const auto click = std::find_if(
            _stockingPending.begin(), _stockingPending.end(),
            [&](const InventoryRestockPrediction& pending) { return pending.RequestId == commit.RequestId; });
        // Our own confirmed click also changes the box and the lane, so returning here keeps it
        // from being taken for an interruption below.
        if (click != _stockingPending.end()) {
            _stockingCompleted.push_back(std::move(*click));
            _stockingPending.erase(click);
            _stockingDirty = true;
            return;
        }
    }
    // Any other commit that touches the predicted box or lane makes the expected revisions of the
    // pending clicks doubtful, so prediction stops until they are answered.
    const bool sameBox = commit.Box && commit.Box->BoxEntityId == _stockingPrediction->Box.BoxEntityId;
    const bool sameLane = commit.Lane && commit.ShelfEntityId == _stockingPrediction->ShelfEntityId &&
                          commit.Lane->LaneId == _stockingPrediction->Lane.LaneId;
    if (sameBox || sameLane) {
        _stockingInterrupted = true;
        _stockingDirty = true;
    }
}

void InventoryClientRuntime::StockingCommandCompleted(const ClientCommandResultNotification& notice) {
    // Only rejections matter here; a successful restock is picked up from its commit in
    // StockingCommitApplied.
    if (notice.Command.CommandTypeId != InventoryWireContract::RestockCommandTypeId ||
        notice.Result.Status != Networking::Protocol::CommandResultStatus::Rejected) {
        return;
    }
    // The notice returns the command as JSON text, so the payload is parsed back to learn which
    // click was rejected. A payload that cannot be read is ignored.
    auto read = Json::Read(notice.Command.Payload);
    RestockInventoryRequestDto request;
    std::string error;
    if (!read.Ok() || !Networking::Protocol::Mapping::FromJsonValue(*read.Root, request, error)) {
        return;
    }
    const auto removed = std::erase_if(_stockingPending, [&](const InventoryRestockPrediction& click) {
        return click.RequestId == request.RequestId;
    });
    // Later clicks were sent with revisions that counted on this one. If clicks expecting
    // revisions 5, 6 and 7 are queued and the second is rejected, the third rests on a step that
    // did not happen, so replay stops.
    if (removed > 0) {
        _stockingDirty = true;
        _stockingInterrupted = true;
    }
}

// The flag keeps each click from adding another set of handlers, which would process one commit
// several times. The handlers capture this object, so the subscriptions are held as its members.
void InventoryClientRuntime::SubscribeStocking() {
    if (_stockingSubscribed) {
        return;
    }
    _stockingSubscribed = true;
    _commitSubscription =
        _replica->CommitApplied().Subscribe([this](const InventoryCommitDto& c) { StockingCommitApplied(c); });
    _commandSubscription = _client->CommandCompleted().Subscribe(
        [this](const ClientCommandResultNotification& n) { StockingCommandCompleted(n); });
    // A snapshot replaces the state on which the pending clicks were built, so the prediction is
    // dropped instead of being replayed.
    _snapshotSubscription = _replica->SnapshotApplied().Subscribe([this] { ResetStocking(); });
}

// Can be called when nothing is subscribed, which happens whenever ResetStocking runs without a
// prediction.
void InventoryClientRuntime::UnsubscribeStocking() {
    if (!_stockingSubscribed) {
        return;
    }
    _stockingSubscribed = false;
    _commitSubscription.Reset();
    _commandSubscription.Reset();
    _snapshotSubscription.Reset();
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
