/*
 * Turns the replicated car order into what the local player sees and may do. Tick takes a new
 * CurbsideState when the replica's version changes and ages the held one in between; the car,
 * carton, panel and markers are then drawn from that one _state. Input runs the other way: the car
 * target, the carton and the shelf lanes call back into this object, which checks _state and sends
 * a request without changing it, so a result appears once a later snapshot carries it. The
 * callbacks hold this object's address, and Dispose takes them back.
 */
#include "features/curbside/scene/curbside_presentation.hpp"

#include <algorithm>
#include <cmath>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/rect_transform.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/inventory/shelves/shelf_fixture.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "features/inventory/view/boxes/product_box_presentation.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Client {
namespace {

using Inventory::Client::ShelfLaneEntity;
using Shared::CurbsideAction;
using Shared::CurbsidePhase;
using Shared::CurbsideRequest;
using Shared::CurbsideState;

// Total over all lines, so Tick can tell that something was packed without matching lines one by
// one.
std::int64_t PackedUnits(const CurbsideState& state) {
    std::int64_t packed = 0;
    for (const auto& line : state.Lines) {
        packed += line.Packed;
    }
    return packed;
}

// Half to even, as the countdown estimate rounds.
std::int32_t RoundHalfEven(float value) { return static_cast<std::int32_t>(std::nearbyint(value)); }

// A lane without a box collider yields a zero-sized box at its own position, so callers get a
// usable centre and top either way.
Engine::Bounds LaneBounds(ShelfLaneEntity& lane) {
    if (auto* collider = lane.Object().GetComponent<Engine::Physics::BoxCollider>()) {
        return collider->Bounds();
    }
    return Engine::Bounds{lane.GetTransform().Position(), Engine::Vec3(0.0f)};
}

}  // namespace

// ---- presentation ------------------------------------------------------------------------------------------------

CurbsidePresentation::CurbsidePresentation(CurbsidePresentationServices services) : _s(std::move(services)) {
    if (_s.Scene == nullptr) {
        throw Foundation::ArgumentNullError("scene");
    }
    if (!_s.Replica) {
        throw Foundation::ArgumentNullError("replica");
    }
    // Validate comes before the wiring below, which uses the car target, the carton and the car
    // without null checks.
    _s.Scene->Validate();
    // Dispose asks this reference whether the scene still exists before it goes through _s.Scene.
    _scene = _s.Scene;
    auto* target = _s.Scene->CarTarget();
    // The callbacks capture this, so the object has to stay at its address until Dispose has
    // unbound them.
    target->Available = [this](Interaction::PlayerCarrySlot* slot) { return CanUseCar(slot); };
    target->Submit = [this] { return UseCar(); };
    _s.Scene->Box()->Submit = [this](CurbsideAction action, Engine::Vec3 point) {
        CurbsideRequest request;
        request.Action = action;
        request.X = point.x;
        request.Y = point.y;
        request.Z = point.z;
        return Send(std::move(request));
    };
    // Car and carton stay hidden until a Tick finds an order to show.
    _s.Scene->Car()->SetActive(false);
    _s.Scene->Box()->Object().SetActive(false);
}

CurbsidePresentation::~CurbsidePresentation() { Dispose(); }

// Unscaled time keeps the pause between packing clicks the same when game time is slowed or
// stopped.
double CurbsidePresentation::Now() const { return _s.Scene->GetEngine().Time().UnscaledTime(); }

std::shared_ptr<const Engine::Sprite> CurbsidePresentation::Icon() const {
    auto* target = _s.Scene != nullptr ? _s.Scene->CarTarget() : nullptr;
    return target != nullptr ? target->DeliveryIcon : nullptr;
}

// The empty check matters: without it a local player whose id is still empty would match a carton
// that nobody carries.
bool CurbsidePresentation::Own() const {
    return !_state.Carrier.empty() && _s.LocalId && _state.Carrier == _s.LocalId();
}

// True while a line for the product is short: 2 packed of 3 still needs it, 3 of 3 does not.
bool CurbsidePresentation::NeedsProduct(std::string_view productId) const {
    return std::any_of(_state.Lines.begin(), _state.Lines.end(), [productId](const Shared::CurbsideLine& line) {
        return line.ProductId == productId && line.Packed < line.Required;
    });
}

// Stamps the request with the serial of the order on display, so callers need not fill it in.
// False means that nothing went out or that Submit refused it.
bool CurbsidePresentation::Send(CurbsideRequest request) {
    if (!_ready || _disposed) {
        return false;
    }
    request.Serial = _state.Serial;
    return _s.Submit && _s.Submit(request);
}

bool CurbsidePresentation::CanUseCar(Interaction::PlayerCarrySlot* slot) const {
    if (!_ready || _state.Phase != CurbsidePhase::Waiting) {
        return false;
    }
    auto* carton = _s.Scene->Box()->Carryable();
    // Delivery is decided before the closing check, so a complete order can still be handed over
    // while the store closes.
    if (Own() && _state.Complete() && slot != nullptr && carton != nullptr && slot->HeldEntity() == carton) {
        return true;
    }
    // Claiming needs a carton not yet issued, empty hands and a store that is not closing. A null
    // slot counts as empty hands.
    const bool closing = _s.IsClosing && _s.IsClosing();
    return !_state.BoxIssued && (slot == nullptr || !slot->HasHeldEntity()) && !closing;
}

// Chooses the action by ownership alone. Whether the order is complete or may be claimed is the
// part of CanUseCar, bound to the same target as Available.
bool CurbsidePresentation::UseCar() {
    CurbsideRequest request;
    request.Action = Own() ? CurbsideAction::Deliver : CurbsideAction::Claim;
    return Send(std::move(request));
}

// A lane answers a click only for the carrier with the carton in hand, while the car waits, the
// lane has stock and a line still lacks the product. _clickAfter spaces clicks by PackInterval,
// since the packed count does not move until a new snapshot arrives.
bool CurbsidePresentation::CanInteract(Inventory::Client::IShelfLane* lane, Interaction::PlayerCarrySlot* slot) {
    auto* entity = dynamic_cast<ShelfLaneEntity*>(lane);
    auto* carton = _s.Scene->Box()->Carryable();
    return _ready && entity != nullptr && Own() && _state.Phase == CurbsidePhase::Waiting && slot != nullptr &&
           carton != nullptr && slot->HeldEntity() == carton && entity->Quantity() > 0 && Now() >= _clickAfter &&
           NeedsProduct(entity->ProductId());
}

bool CurbsidePresentation::TryInteract(Inventory::Client::IShelfLane* lane, Interaction::PlayerCarrySlot* slot) {
    if (!CanInteract(lane, slot)) {
        return false;
    }
    auto* entity = dynamic_cast<ShelfLaneEntity*>(lane);
    auto* fixture = entity->Fixture();
    if (fixture == nullptr) {
        return false;
    }
    CurbsideRequest request;
    request.Action = CurbsideAction::Pack;
    request.ShelfId = fixture->ShelfEntityId();
    request.LaneId = entity->LaneId();
    request.ProductId = entity->ProductId();
    if (!Send(std::move(request))) {
        return false;
    }
    // Set after a successful send, so a refused request costs the player no waiting time. The
    // lane's centre is kept until the snapshot with the packed unit arrives, when Tick passes it
    // to the contents as the starting point.
    _clickAfter = Now() + PackInterval;
    _packSource = LaneBounds(*entity).Center;
    return true;
}

void CurbsidePresentation::Tick(float delta, bool ready) {
    if (_disposed) {
        return;
    }
    // Stored first, because Send, CanUseCar and PresentPanel read it.
    _ready = ready;
    _lampTime += std::max(0.0f, delta);
    bool packed = false;
    if (_s.Replica->Version() == _version) {
        if (ready) {
            // Between snapshots the countdown runs on by the sample's age. The cap stops it from
            // running on without end when updates cease, and it does not age while not ready.
            _sampleAge = std::min(MaximumSampleAge, _sampleAge + delta);
        }
    } else {
        const auto next = _s.Replica->Capture();
        // While _version holds 0xFFFFFFFF no snapshot has been taken, so the first one sets the
        // scene silently, without horn or notice. The comparisons below need the old _state and
        // must stay ahead of its replacement.
        const bool seen = _version != 0xFFFFFFFFu;
        const bool sameOrder = next.Serial == _state.Serial;
        // The end of a motion pause starts the left signal, which lasts PullAwaySignalSeconds on
        // the lamp clock.
        if (_state.MotionPaused && !next.MotionPaused) {
            _leftSignalUntil = _lampTime + PullAwaySignalSeconds;
        }
        // The horn marks the step from Approaching to Waiting within one order. A snapshot that
        // shows a different order already waiting makes no sound.
        if (ready && seen && sameOrder && _state.Phase == CurbsidePhase::Approaching &&
            next.Phase == CurbsidePhase::Waiting && _s.UiRoot != nullptr && _s.UiRoot->AudioPlayback() != nullptr) {
            _s.UiRoot->AudioPlayback()->PlayLocal(Audio::AudioPlaybackRequest::Sfx2D(_s.Scene->HornSoundId(), 0.8f));
        }
        // Only growth within the same order counts. A new order that arrives with more packed
        // units is not taken for packing.
        packed = sameOrder && PackedUnits(next) > PackedUnits(_state);
        // Notifies once per change of outcome. Every non-empty outcome other than "delivered" gets
        // the departure warning.
        if (seen && next.Outcome != _state.Outcome && !next.Outcome.empty() && _s.UiRoot != nullptr) {
            if (next.Outcome == "delivered") {
                _s.UiRoot->Notify("汽车订单完成", Ui::UiTipKind::Success);
            } else {
                _s.UiRoot->Notify("汽车正在驶离，已装商品退回取货区", Ui::UiTipKind::Warning);
            }
        }
        _state = next;
        _version = _s.Replica->Version();
        _sampleAge = 0.0f;
    }
    // At 60000 ms and a sample age of 0.25 s this gives 59750. It can fall below zero, and
    // PresentPanel clamps it for display.
    _estimatedRemaining = _state.RemainingMilliseconds - RoundHalfEven(_sampleAge * 1000.0f);

    auto* car = _s.Scene->Car();
    const bool carShown = ready && _state.Phase != CurbsidePhase::Empty;
    if (car->ActiveSelf() != carShown) {
        car->SetActive(carShown);
    }
    if (carShown) {
        const bool waiting = _state.Phase == CurbsidePhase::Waiting;
        // A waiting car stands at the end of its route, so its progress is fixed at 1. The drive
        // clock is sampled for the moving phases and reset when no car is shown.
        const float progress = waiting ? 1.0f : _driveClock.Sample(_state, delta);
        _s.Scene->PresentCar(progress, _state.Phase == CurbsidePhase::Departing,
                             static_cast<float>(_state.DurationMilliseconds) * 0.001f, waiting, _lampTime,
                             _state.MotionPaused, _lampTime < _leftSignalUntil);
    } else {
        _driveClock.Reset();
    }
    _s.Scene->CarTarget()->Deliver = Own();

    PresentBox(ready && _state.BoxIssued && _state.Phase == CurbsidePhase::Waiting);
    Inventory::Client::ProductBoxPresentation* box = nullptr;
    // The proxy comes first: while the carton is carried the scene's own visual is switched off,
    // and the contents belong in the box that can be seen.
    if (auto* proxy = _proxy.Get()) {
        box = proxy->GetComponent<Inventory::Client::ProductBoxPresentation>();
    } else if (auto* visual = _s.Scene->Box()->Visual()) {
        box = visual->GetComponentInChildren<Inventory::Client::ProductBoxPresentation>(true);
    }
    Engine::SceneObject* contentRoot = box != nullptr && ready && _state.BoxIssued ? box->ContentRoot() : nullptr;
    // The saved lane position is passed on in the frame where the units grew, then dropped below.
    // It is also dropped once the carton is no longer ours, so it cannot serve a later pack.
    _contents.Present(contentRoot, _state, _s.Products.get(), packed ? _packSource : std::nullopt, delta);
    if (packed || !Own()) {
        _packSource.reset();
    }

    // Must run before PresentMarkers: it sets _guidance and opens the panel whose layer holds the
    // markers.
    PresentPanel();
    _scanAge += delta;
    // Shelves are searched at intervals rather than every frame, so a newly placed lane can take
    // up to LaneScanSeconds to react.
    if (_scanAge >= LaneScanSeconds) {
        _scanAge = 0.0f;
        RefreshLanes();
    }
    PresentMarkers(_guidance);
}

void CurbsidePresentation::PresentPanel() {
    auto* ui = _s.UiRoot;
    if (ui == nullptr || !ui->IsInitialized()) {
        _guidance = false;
        return;
    }
    CurbsideHudView* hud = nullptr;
    ui->TryGet(hud);
    if (_ready && (_state.Phase == CurbsidePhase::Waiting || _state.AwaitingDeparture)) {
        // Guidance is for the local carrier during the wait, and it hides while other UI blocks
        // play or claims the screen.
        _guidance = _state.Phase == CurbsidePhase::Waiting && Own() && !ui->IsGameplayInputBlocked() &&
                    !ui->HasExclusiveVisibility();
        if (hud == nullptr || !hud->IsOpen()) {
            hud = &ui->Show<CurbsideHudView>();
        }
        std::string carrier;
        // An employee takes precedence over a player as the carrier to name. If no name can be
        // found, a general word for a picker stands in.
        if (_state.EmployeeCarrier.empty()) {
            carrier = _s.Name ? _s.Name(_state.Carrier) : _state.Carrier;
        } else {
            carrier = _s.EmployeeName ? _s.EmployeeName(_state.EmployeeCarrier) : std::string();
            if (carrier.empty()) {
                carrier = "拣货员";
            }
        }
        hud->Present(_state, std::max(0, _estimatedRemaining), Own(), _guidance, carrier, _s.Products.get(),
                     _s.IsClosing && _s.IsClosing());
        return;
    }
    _guidance = false;
    if (hud != nullptr && hud->IsOpen()) {
        ui->Close<CurbsideHudView>();
    }
}

// Brings the carton, the local carry slot and the carried proxy into line with _state. It runs
// every frame, so most steps first check whether there is anything to change.
void CurbsidePresentation::PresentBox(bool show) {
    auto* box = _s.Scene->Box();
    auto* slot = _s.Slot;
    auto* carton = box != nullptr ? box->Carryable() : nullptr;
    if (box == nullptr || carton == nullptr || slot == nullptr) {
        return;
    }
    const bool inHand = slot->HeldEntity() == carton;
    if (!show) {
        if (inHand) {
            // The slot lets go of the proxy and the carton before ReleaseProxy destroys the proxy,
            // so it is not left bound to a destroyed transform.
            slot->BindPresentationProxy(nullptr);
            slot->ApplyAuthoritativeRelease(carton);
        }
        ReleaseProxy();
        box->Object().SetActive(false);
        return;
    }
    box->Object().SetActive(true);
    const auto orderId = _state.OrderId();
    // One carton object serves successive orders. A new order id resets it and gives it the new
    // identity; the branches below then place it.
    if (carton->EntityId() != orderId) {
        carton->ApplyAuthoritativeAvailable(Engine::Vec3(0.0f), Engine::IdentityRotation());
        carton->ConfigureIdentity(orderId, Interaction::CarryableKind::OrderBox, "curbside.box");
    }
    const bool own = Own();
    const bool carried = !_state.Carrier.empty() || !_state.EmployeeCarrier.empty();
    if (!own) {
        // The snapshot overrides the local hand: if the carton is no longer ours the slot gives it
        // up. With another carrier it becomes unavailable, otherwise it lies at the replicated
        // position.
        if (slot->HeldEntity() == carton) {
            slot->BindPresentationProxy(nullptr);
            slot->ApplyAuthoritativeRelease(carton);
        }
        if (carried) {
            carton->ApplyAuthoritativeUnavailable();
        } else {
            carton->ApplyAuthoritativeAvailable(Engine::Vec3(_state.BoxX, _state.BoxY, _state.BoxZ),
                                                Engine::IdentityRotation());
        }
    } else if (slot->HeldEntity() != carton) {
        // The snapshot names us as carrier but the slot does not hold the carton yet, so it is
        // made available where it stands and then put in hand.
        carton->ApplyAuthoritativeAvailable(box->GetTransform().Position(), Engine::IdentityRotation());
        slot->ApplyAuthoritativeCarry(carton);
    }
    if (auto* visual = box->Visual()) {
        visual->SetActive(!carried);
    }
    if (!carried) {
        ReleaseProxy();
        return;
    }
    // The proxy is bound to one employee at a time, so another employee, or a player taking over,
    // needs the old binding undone first.
    if (!_proxyEmployee.empty() && _proxyEmployee != _state.EmployeeCarrier) {
        ReleaseProxy();
    }
    if (!_state.Carrier.empty()) {
        Player::Client::RemotePlayerPresenter* body = nullptr;
        // Without a body or a carry socket there is nothing to attach to. The proxy is dropped,
        // and later ticks try again.
        if (_s.Players == nullptr || !_s.Players->TryGetPlayerBody(_state.Carrier, body) || body == nullptr ||
            body->RemoteCarrySocket() == nullptr) {
            ReleaseProxy();
            return;
        }
        EnsureProxy();
        auto* proxy = _proxy.Get();
        if (proxy == nullptr) {
            return;
        }
        if (_proxyCarrier != _state.Carrier) {
            _proxyCarrier = _state.Carrier;
        }
        auto& socket = body->RemoteCarrySocket()->GetTransform();
        // Attached only when the socket differs, so a carton passed between two players keeps its
        // proxy and moves it to the new hand.
        if (proxy->GetTransform().Parent() != &socket) {
            proxy->GetTransform().SetParent(&socket, false);
            proxy->GetTransform().SetLocalPositionAndRotation(Engine::Vec3(0.0f), Engine::IdentityRotation());
        }
        if (own) {
            slot->BindPresentationProxy(&proxy->GetTransform());
        }
        return;
    }
    if (!_proxyCarrier.empty()) {
        ReleaseProxy();
    }
    EnsureProxy();
    // Recorded before binding so that, if the bind fails, ReleaseProxy knows which employee to
    // unbind.
    _proxyEmployee = _state.EmployeeCarrier;
    if (!_s.BindEmployeeBox || !_s.BindEmployeeBox(_proxyEmployee, _proxy.Get())) {
        ReleaseProxy();
    }
}

// Reuses a living proxy. Without a prefab _proxy stays empty, which the player branch of
// PresentBox checks.
void CurbsidePresentation::EnsureProxy() {
    if (_proxy.IsAlive()) {
        return;
    }
    const auto& prefab = _s.Scene->CarryProxyPrefab();
    if (!prefab) {
        return;
    }
    auto& proxy = _s.Scene->GetEngine().Instantiate(*prefab, _s.Scene->GetTransform());
    // The proxy starts open and empty; its contents are filled afterwards by _contents.Present in
    // the same Tick.
    if (auto* box = proxy.GetComponent<Inventory::Client::ProductBoxPresentation>()) {
        box->SetContentIcon(nullptr);
        box->ClearContent();
        box->SetOpen(true);
    }
    _proxy = &proxy;
}

// Undoes the proxy from the outside in: the employee's binding, the contents drawn in it, the
// slot's binding, then the object itself. With no proxy it just clears the recorded names, so it
// may be called repeatedly.
void CurbsidePresentation::ReleaseProxy() {
    if (!_proxyEmployee.empty()) {
        if (_s.BindEmployeeBox) {
            _s.BindEmployeeBox(_proxyEmployee, nullptr);
        }
        _proxyEmployee.clear();
    }
    if (auto* proxy = _proxy.Get()) {
        _contents.Dispose();
        if (_s.Slot != nullptr && _s.Slot->PresentationProxy() == &proxy->GetTransform()) {
            _s.Slot->BindPresentationProxy(nullptr);
        }
        proxy->Destroy();
    }
    _proxy = nullptr;
    _proxyCarrier.clear();
}

void CurbsidePresentation::RefreshLanes() {
    std::vector<ShelfLaneEntity*> found;
    if (_s.Shelves) {
        for (auto* fixture : _s.Shelves()) {
            if (fixture == nullptr) {
                continue;
            }
            for (auto* lane : fixture->Object().GetComponentsInChildren<ShelfLaneEntity>(true)) {
                found.push_back(lane);
            }
        }
    }
    // Lanes missing from the new search lose the context action, which points at this object.
    // Destroyed ones have nothing left to unhook. Without a shelf source the search is empty and
    // every lane is dropped.
    std::erase_if(_lanes, [&](const Engine::ObjectRef<ShelfLaneEntity>& lane) {
        auto* entity = lane.Get();
        const bool keep = entity != nullptr && std::find(found.begin(), found.end(), entity) != found.end();
        if (!keep && entity != nullptr) {
            entity->RemoveContextAction(this);
        }
        return !keep;
    });
    for (auto* lane : found) {
        const bool known = std::any_of(_lanes.begin(), _lanes.end(), [lane](const auto& k) { return k.Get() == lane; });
        if (!known) {
            // Registered just once per lane, as lanes already in _lanes are passed over.
            lane->AddContextAction(this);
            _lanes.emplace_back(lane);
        }
    }
}

void CurbsidePresentation::PresentMarkers(bool visible) {
    Engine::Camera* camera = nullptr;
    // A supplied camera source decides alone, even if it returns null; the local player's view is
    // used when no source is set.
    if (_s.Camera) {
        camera = _s.Camera();
    } else if (_s.Players != nullptr) {
        auto* local = _s.Players->LocalPlayer();
        if (auto* view = local != nullptr ? local->ViewTransform() : nullptr) {
            camera = view->Object().GetComponentInChildren<Engine::Camera>(true);
        }
    }
    CurbsideHudView* hud = nullptr;
    if (_s.UiRoot != nullptr && _s.UiRoot->IsInitialized()) {
        _s.UiRoot->TryGet(hud);
    }
    for (const auto& known : _lanes) {
        auto* lane = known.Get();
        if (lane == nullptr) {
            continue;
        }
        const bool wanted = visible && camera != nullptr && lane->Object().ActiveInHierarchy() && lane->Enabled() &&
                            lane->Quantity() > 0 && NeedsProduct(lane->ProductId());
        auto marker = std::find_if(_markers.begin(), _markers.end(), [lane](const Marker& m) { return m.Key == lane; });
        // A marker is created the first time its lane is wanted. Later it is hidden and shown
        // again, not rebuilt.
        if (marker == _markers.end()) {
            if (!wanted || hud == nullptr || hud->MarkerLayer() == nullptr || !hud->MarkerPrefab()) {
                continue;
            }
            auto& icon = lane->GetEngine().Instantiate(*hud->MarkerPrefab(), hud->MarkerLayer()->GetTransform());
            _markers.push_back({lane, Engine::ObjectRef<ShelfLaneEntity>(lane), Engine::ObjectRef<Engine::SceneObject>(&icon)});
            // push_back may move the vector's storage, so the iterator is taken anew.
            marker = _markers.end() - 1;
        }
        auto* icon = marker->Icon.Get();
        if (icon == nullptr) {
            continue;
        }
        bool shown = false;
        if (wanted && hud != nullptr && hud->MarkerLayer() != nullptr) {
            const auto bounds = LaneBounds(*lane);
            const auto& screen = lane->GetEngine().Screen();
            const auto width = static_cast<float>(screen.Width());
            const auto height = static_cast<float>(screen.Height());
            // Aims 0.28 above the top of the lane's bounds. A lane topping out at 1.5 is marked at
            // a height of 1.78.
            const auto point = camera->WorldToScreenPoint(
                Engine::Vec3(bounds.Center.x, bounds.Max().y + 0.28f, bounds.Center.z), width, height);
            // A positive depth rules out points behind the camera, which could otherwise project
            // onto the screen.
            if (point && point->z > 0.0f && point->x >= 0.0f && point->y >= 0.0f && point->x <= width &&
                point->y <= height) {
                Engine::Vec2 local{0.0f};
                // Screen pixels have to be turned into the marker layer's own coordinates before
                // they can serve as an anchored position.
                if (Engine::ScreenPointToLocalPointInRectangle(*hud->MarkerLayer(), Engine::Vec2(point->x, point->y),
                                                               local)) {
                    if (auto* rect = icon->GetComponent<Engine::RectTransform>()) {
                        rect->SetAnchoredPosition(local);
                    }
                    shown = true;
                }
            }
        }
        if (icon->ActiveSelf() != shown) {
            icon->SetActive(shown);
        }
    }
    // Markers go when their lane is destroyed or has left _lanes. Key is compared as an address
    // and not dereferenced, so it may outlive the lane.
    std::erase_if(_markers, [this](const Marker& marker) {
        const bool known = marker.Lane.IsAlive() &&
                           std::any_of(_lanes.begin(), _lanes.end(), [&](const auto& k) { return k.Get() == marker.Key; });
        if (!known) {
            if (auto* icon = marker.Icon.Get()) {
                icon->Destroy();
            }
        }
        return !known;
    });
}

// Unhooks the callbacks first, so that no input arrives during the teardown, then hides the carton
// and car, frees lanes and markers and closes the panel. A second call, such as the destructor's
// after an explicit one, returns at once.
void CurbsidePresentation::Dispose() {
    if (_disposed) {
        return;
    }
    if (!_scene.IsAlive()) {  // the scene went first: only what is ours is left to end
        _disposed = true;
        _contents.Dispose();
        return;
    }
    if (auto* target = _s.Scene->CarTarget()) {
        target->Unbind();
    }
    if (auto* box = _s.Scene->Box()) {
        box->Submit = nullptr;
    }
    _contents.Dispose();
    // The hide path of PresentBox also takes the carton out of the local hand and releases the
    // proxy.
    PresentBox(false);
    if (auto* car = _s.Scene->Car()) {
        car->SetActive(false);
    }
    _s.Scene->ResetCarPresentation();
    for (const auto& lane : _lanes) {
        if (auto* entity = lane.Get()) {
            entity->RemoveContextAction(this);
        }
    }
    _lanes.clear();
    for (auto& marker : _markers) {
        if (auto* icon = marker.Icon.Get()) {
            icon->Destroy();
        }
    }
    _markers.clear();
    if (_s.UiRoot != nullptr && _s.UiRoot->IsInitialized()) {
        CurbsideHudView* hud = nullptr;
        if (_s.UiRoot->TryGet(hud) && hud->IsOpen()) {
            _s.UiRoot->Close<CurbsideHudView>();
        }
    }
    _disposed = true;
}

}  // namespace Quorvane::Pellowick::Features::Curbside::Client
