/*
 * Connects the store's handcart in the scene with the replicated inventory and business state, and
 * gives the inventory authority its box storage slots. Player input arrives through callbacks set
 * on the cart and on the interaction runtime, and leaves as cart commands or inventory requests.
 * Present runs on each presentation frame and draws what the replicas say: where the cart stands,
 * whose arms hold it and which boxes lie on it. Inventory changes just mark the boxes dirty for
 * the next Present. The callbacks capture this object, so the destructor has to take them back.
 */
#include "session/store_room/store_room_handcart.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/transform.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "core/crypto/random.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_day/wiring/handcart/handcart_wiring.hpp"
#include "session/store_room/store_room_interaction.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Features::BusinessGrowth::Shared::BusinessAction;
using Features::Inventory::Shared::InventoryWireContract;

// Heading in degrees about the vertical axis, from -180 to 180: a forward of (0, 0, 1) gives 0 and
// (1, 0, 0) gives 90.
float YawOf(const Engine::Transform& transform) {
    const auto forward = transform.Forward();
    return static_cast<float>(std::atan2(double{forward.x}, double{forward.z}) * 180.0 / 3.14159265358979323846);
}

constexpr std::string_view InventoryCartFull = "手推车已装满";

bool IsBox(const Features::Interaction::InteractionTarget& target) {
    const auto* carryable = target.Object().GetComponent<Features::Interaction::CarryableEntity>();
    return carryable != nullptr && carryable->Kind() == Features::Interaction::CarryableKind::ProductBox;
}

}  // namespace

// Gives the authority two callbacks, one resolving a slot id to its place and one listing ids.
// Scene slot positions are copied once, here, so an anchor moved later does not move its slot.
void ComposeBoxStorage(Features::Inventory::Server::InventoryAuthorityRuntime& authority,
                       const StoreScene::StoreSceneStaffArea& staff,
                       Features::Inventory::Server::InventoryAuthorityRuntime::StorageResolver cartSlots,
                       Features::Inventory::Server::InventoryAuthorityRuntime::StorageResolver builtRacks,
                       Features::Inventory::Server::InventoryAuthorityRuntime::StorageSlotLister builtRackIds) {
    using Slot = Features::Inventory::Server::InventoryAuthorityRuntime::BoxStorageSlot;
    // Both callbacks share this map and outlive the call, hence the shared pointer. The
    // transparent comparator lets a string_view be looked up without building a string.
    auto rack = std::make_shared<std::map<std::string, Slot, std::less<>>>();
    for (const auto& slot : staff.Slots) {
        // A slot lacking its anchor or its access point is left out, so it is neither resolved nor
        // listed.
        if (slot.Anchor == nullptr || slot.Access == nullptr) {
            continue;
        }
        const auto at = slot.Anchor->GetTransform().Position();
        const auto turn = slot.Anchor->GetTransform().Rotation();
        const auto access = slot.Access->GetTransform().Position();
        Slot resolved;
        resolved.Position = {at.x, at.y, at.z};
        resolved.Rotation = {turn.x, turn.y, turn.z, turn.w};
        resolved.Access = {access.x, access.y, access.z};
        // emplace keeps the first entry when two scene slots have the same id.
        rack->emplace(slot.Id, resolved);
    }
    authority.ConfigureBoxStorageResolver(
        [rack, cartSlots = std::move(cartSlots), builtRacks = std::move(builtRacks)](
            std::string_view slotId, bool requireAvailable) -> std::optional<Slot> {
            // Cart ids are decided by the cart resolver alone: its refusal is final and does not
            // fall through to the racks.
            if (InventoryWireContract::CartIndex(slotId) >= 0) {
                return cartSlots ? cartSlots(slotId, requireAvailable) : std::nullopt;
            }
            // Built racks are asked before the scene's, so a built rack wins if both know the id.
            if (builtRacks) {
                if (auto built = builtRacks(slotId, requireAvailable)) {
                    return built;
                }
            }
            const auto found = rack->find(slotId);
            return found != rack->end() ? std::optional<Slot>(found->second) : std::nullopt;
        },
        [rack, builtRackIds = std::move(builtRackIds)] {
            // Scene ids come first, in map order, followed by the built racks' ids. The cart
            // resolver takes no part in the list.
            std::vector<std::string> ids;
            for (const auto& [id, slot] : *rack) {
                ids.push_back(id);
            }
            if (builtRackIds) {
                for (auto& id : builtRackIds()) {
                    ids.push_back(std::move(id));
                }
            }
            return ids;
        });
}

StoreRoomHandcart::StoreRoomHandcart(Engine::EngineInstance& engine, StoreScene::StoreSceneHandcart& cart,
                                     StoreDay::StoreDayRuntimeSession& store,
                                     Features::Player::Client::PlayerFeatureRoot* players,
                                     StoreRoomInteraction* interaction)
    : _cart(cart), _store(store), _players(players), _interaction(interaction) {
    // The label follows the hands: with a product box held the action loads it, otherwise it
    // pushes the cart. Use makes the same choice.
    _cart.PrimaryLabel = [this] {
        return std::string(HeldBox().empty() ? StoreScene::StoreSceneHandcart::PushText
                                             : Features::Interaction::PlayerInteractionSceneRuntime::CartLoadText);
    };
    _cart.Available = [this](Features::Interaction::PlayerCarrySlot* hand) { return CanUse(hand); };
    _cart.Submit = [this] { return Use(); };
    // A box can be taken off the cart under the same conditions as CanGrab: the cart is free and
    // the hands are empty, both in the local carry slot and in the replica.
    _cart.BoxAvailable = [this](Features::Interaction::PlayerCarrySlot* hand) {
        return CartFree() && (hand == nullptr || !hand->HasHeldEntity()) && HeldBox().empty();
    };
    _cart.BoxPickup = [this](const std::string& boxId) {
        auto* client = _store.Inventory()->Client();
        return client != nullptr && client->TryPickup(Crypto::NewRandomHexId128(), boxId);
    };
    // The callback sets a flag and no more, so several inventory changes between two frames cost
    // one rebuild.
    _follow = StoreScene::InventoryFollow(*_store.Inventory()->Replica(), [this] { _boxesDirty = true; });
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this] { Present(); });
    // Presents once now, so the cart is right before the first frame callback comes.
    Present();
}

StoreRoomHandcart::~StoreRoomHandcart() {
    // The frame subscription goes first, so that no Present can hook the runtime or set arm
    // targets again during teardown.
    _frame = {};
    SetDriverIk(nullptr);
    // Only the runtime hooked last is cleared. Its callbacks hold this object and the handcart
    // wiring, so leaving them set would let it call into a destroyed object.
    if (auto* runtime = _hooked.Get()) {
        runtime->SetIsPushingCart({});
        runtime->SetParkCart({});
        runtime->SetCanLoadCart({});
        runtime->SetLoadCart({});
        runtime->SetAllowCartTarget({});
    }
    _follow = {};
    _cart.PrimaryLabel = nullptr;
    _cart.Available = nullptr;
    _cart.Submit = nullptr;
    _cart.BoxAvailable = nullptr;
    _cart.BoxPickup = nullptr;
}

bool StoreRoomHandcart::Ready() const {
    const auto* growth = _store.BusinessGrowth();
    const auto* client = _store.Client();
    return growth != nullptr && growth->Replica()->IsReady() && client != nullptr && client->IsReady();
}

// Without a local avatar the yaw sent with a command is 0.
float StoreRoomHandcart::LocalYaw() const {
    const auto* players = _players.Get();
    const auto* avatar = players != nullptr ? players->LocalPlayer() : nullptr;
    return avatar != nullptr ? YawOf(avatar->GetTransform()) : 0.0f;
}

bool StoreRoomHandcart::CanGrab(const Features::Interaction::PlayerCarrySlot* hand) const {
    return CartFree() && (hand == nullptr || !hand->HasHeldEntity()) && HeldBox().empty();
}

bool StoreRoomHandcart::CanUse(const Features::Interaction::PlayerCarrySlot* hand) const {
    if (!CartFree()) {
        return false;
    }
    // A product box in hand goes onto the cart; anything else held keeps the hands full.
    return !HeldBox().empty() || hand == nullptr || !hand->HasHeldEntity();
}

// One action with two outcomes: with no product box in hand it asks to push the cart, otherwise it
// asks the inventory to store the box in the first free cart slot.
bool StoreRoomHandcart::Use() {
    _refusal.clear();
    const auto box = HeldBox();
    if (box.empty()) {
        return _store.Handcart().SendCartCommand(BusinessAction::PushCart, InventoryWireContract::PlayerCartId,
                                                 LocalYaw());
    }
    const auto slot = FreeSlot();
    if (slot < 0) {
        Refuse(InventoryCartFull);
        return false;
    }
    // A box on the cart is simply a box stored under a cart slot id. FreeSlot, LoadedBoxes and
    // PresentBoxes find it again by turning that id back into an index.
    auto* client = _store.Inventory()->Client();
    return client != nullptr &&
           client->TryStoreBox(Crypto::NewRandomHexId128(), box, InventoryWireContract::CartSlot(slot));
}

std::string StoreRoomHandcart::HeldBox() const {
    const auto* replica = _store.Inventory()->Replica().get();
    const auto& self = _store.LocalPlayerId();
    if (replica == nullptr || self.empty()) {
        return {};
    }
    // The carried entity counts only if the replica knows it as a product box; anything else held
    // gives an empty id, as empty hands do. CanUse therefore also looks at the hand itself.
    const auto carry = replica->GetCarry(self);
    Features::Inventory::Shared::ProductBoxStateDto box;
    return !carry.HeldEntityId.empty() && replica->TryGetBox(carry.HeldEntityId, box) ? carry.HeldEntityId
                                                                                      : std::string();
}

void StoreRoomHandcart::Refuse(std::string_view text) {
    // The text is kept even when the scene has no UI root to show it.
    _refusal = std::string(text);
    if (auto* root = _cart.Object().GetScene().FindLastComponent<Ui::InGameUiRoot>()) {
        root->Notify(text, Ui::UiTipKind::Warning);
    }
}

std::int32_t StoreRoomHandcart::FreeSlot() const {
    const auto* growth = _store.BusinessGrowth();
    if (growth == nullptr) {
        return -1;
    }
    // First free index below the unlocked capacity, or -1. With slots 0 and 1 taken, a capacity of
    // 3 gives 2 and a capacity of 2 gives -1.
    std::array<bool, InventoryWireContract::CartSlotCount> taken{};
    for (const auto& box : _store.Inventory()->Replica()->Capture().Boxes) {
        const auto index = InventoryWireContract::CartIndex(box.BoxStorageSlotId);
        if (index >= 0) {
            taken[static_cast<std::size_t>(index)] = true;
        }
    }
    // The cap at CartSlotCount keeps the loop inside the array if the capacity effect is larger.
    const auto capacity = std::min(growth->ClientBusinessEffects().PlayerCartCapacity, InventoryWireContract::CartSlotCount);
    for (std::int32_t index = 0; index < capacity; ++index) {
        if (!taken[static_cast<std::size_t>(index)]) {
            return index;
        }
    }
    return -1;
}

// Nobody shown here drives the cart, the local player does not, and no cart request is in flight.
bool StoreRoomHandcart::CartFree() const {
    if (!Ready() || _store.Handcart().RequestPending() || _store.Handcart().LocalPushingCart()) {
        return false;
    }
    const auto driver = _store.BusinessGrowth()->Replica()->Cart().Driver;
    Features::Player::Client::RemotePlayerPresenter* body = nullptr;
    const auto* players = _players.Get();
    // A driver id alone does not block the cart: if no body is found for that id, the cart counts
    // as free.
    return driver.empty() || players == nullptr || !players->TryGetPlayerBody(driver, body);
}

std::int32_t StoreRoomHandcart::LoadedBoxes() const {
    std::int32_t loaded = 0;
    for (const auto& box : _store.Inventory()->Replica()->Capture().Boxes) {
        loaded += InventoryWireContract::CartIndex(box.BoxStorageSlotId) >= 0 ? 1 : 0;
    }
    return loaded;
}

void StoreRoomHandcart::Present() {
    // Runs before the readiness check, so a new or replaced runtime gets its callbacks even while
    // the cart is hidden.
    HookRuntime();
    if (!Ready()) {
        SetDriverIk(nullptr);
        _cart.SetShown(false);
        // No capacity that gets as far as PresentBoxes equals -1, so the boxes are rebuilt once
        // the store is ready again.
        _shownCapacity = -1;
        return;
    }
    auto* growth = _store.BusinessGrowth();
    const auto capacity = growth->ClientBusinessEffects().PlayerCartCapacity;
    if (capacity <= 0) {
        SetDriverIk(nullptr);
        _cart.SetShown(false);
        return;
    }
    _cart.SetShown(true);
    const auto cart = growth->Replica()->Cart();
    Features::Player::Client::RemotePlayerPresenter* body = nullptr;
    const auto* players = _players.Get();
    if (!cart.Driver.empty() && players != nullptr && players->TryGetPlayerBody(cart.Driver, body)) {
        // When the local player drives, the cart follows the avatar's own transform if there is
        // one; the body found above still supplies the arm rig.
        const auto* avatar = cart.Driver == players->LocalPlayerId() ? players->LocalPlayer() : nullptr;
        const auto& driver = avatar != nullptr ? avatar->GetTransform() : body->GetTransform();
        _cart.Place(driver.Position(), YawOf(driver), false);
        SetDriverIk(body->CarryIk());
    } else {
        SetDriverIk(nullptr);
        // With no driver body to follow, the cart stands at its replicated place, sent in whole
        // hundredths: an Xcm of 250 becomes 2.5.
        _cart.Place({static_cast<float>(cart.Xcm) / 100.0f, static_cast<float>(cart.Ycm) / 100.0f,
                     static_cast<float>(cart.Zcm) / 100.0f},
                    static_cast<float>(cart.Yaw), cart.Driver.empty());
    }
    PresentBoxes(capacity, cart.Driver.empty());
}

// The driver's arms grip the cart's handle (its grip as world targets of the driver's carry IK, full weight); the
// previous driver's let go.
void StoreRoomHandcart::SetDriverIk(Features::Player::Client::RemoteCarryIk* rig) {
    // Present calls this each frame, so an unchanged rig returns early and the targets are set
    // once per driver.
    if (rig == _driverIk.Get()) {
        return;
    }
    if (auto* previous = _driverIk.Get()) {
        // The cart object is passed both when setting and when clearing, which ties the targets to
        // this cart.
        previous->ClearWorldTargets(&_cart.Object());
    }
    // Forgetting the old rig before the grip check means that a missing grip leaves no rig
    // recorded, and the next frame tries again.
    _driverIk.Reset();
    const auto* grip = _cart.Grip();
    if (rig == nullptr || grip == nullptr) {
        return;
    }
    rig->SetWorldTargets(&_cart.Object(), grip->LeftHand(), grip->RightHand(), grip->LeftElbow(), grip->RightElbow(),
                         grip->FingerGrip(), grip->FingerGrip(), 1.0f);
    _driverIk = rig;
}

// The boxes in the unlocked slots, rebuilt when the inventory, the capacity or the driver changed.
void StoreRoomHandcart::PresentBoxes(std::int32_t capacity, bool aimable) {
    if (!_boxesDirty && capacity == _shownCapacity && aimable == _shownAimable) {
        return;
    }
    _boxesDirty = false;
    _shownCapacity = capacity;
    _shownAimable = aimable;
    // The array starts empty on each rebuild, so a slot whose box has gone is shown empty without
    // separate removal.
    std::array<StoreScene::StoreSceneHandcart::Load, StoreScene::StoreSceneHandcart::SlotCount> slots{};
    for (const auto& box : _store.Inventory()->Replica()->Capture().Boxes) {
        const auto index = InventoryWireContract::CartIndex(box.BoxStorageSlotId);
        // Boxes at or above the capacity are not drawn: with a capacity of 2, indexes 0 and 1
        // appear and index 2 does not.
        if (index >= 0 && index < capacity) {
            slots[static_cast<std::size_t>(index)] = {box.BoxEntityId, box.IsOpen};
        }
    }
    _cart.ShowBoxes(slots, aimable);
}

void StoreRoomHandcart::HookRuntime() {
    auto* runtime = _interaction != nullptr ? _interaction->Runtime() : nullptr;
    // Hooks each runtime once. While there is none, the previous hook is left as it is.
    if (runtime == nullptr || runtime == _hooked.Get()) {
        return;
    }
    _hooked = runtime;
    auto& handcart = _store.Handcart();
    runtime->SetIsPushingCart([&handcart] { return handcart.LocalPushingCart(); });
    runtime->SetParkCart([this, &handcart] {
        handcart.SendCartCommand(BusinessAction::ParkCart, InventoryWireContract::PlayerCartId, LocalYaw());
    });
    // A loose box is loaded while a slot is free; nothing else is used while pushing.
    const auto loadable = [this, &handcart](const Features::Interaction::InteractionTarget& target) {
        const auto* growth = _store.BusinessGrowth();
        // The pending check stops a second load before the first is answered, when the replica's
        // count could still be old. With a capacity of 4, three loaded boxes admit another and
        // four do not.
        return !handcart.RequestPending() && growth != nullptr &&
               IsBox(target) &&
               LoadedBoxes() < growth->ClientBusinessEffects().PlayerCartCapacity;
    };
    // The same test decides whether a target can be loaded and whether it can be aimed at while
    // pushing, so the two cannot disagree.
    runtime->SetCanLoadCart(loadable);
    runtime->SetAllowCartTarget(loadable);
    // Unlike Use, this names the box and no slot.
    runtime->SetLoadCart([this, &handcart](Features::Interaction::InteractionTarget& target) {
        handcart.SendCartCommand(BusinessAction::LoadCartBox, target.TargetId(), LocalYaw());
    });
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
