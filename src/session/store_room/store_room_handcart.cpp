#include "session/store_room/store_room_handcart.hpp"

#include <cmath>

#include "engine/core/transform.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "session/store_day/wiring/business_growth_wiring.hpp"
#include "session/store_day/wiring/handcart_wiring.hpp"
#include "session/store_room/store_room_interaction.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Features::BusinessGrowth::Shared::BusinessAction;
using Features::Inventory::Shared::InventoryWireContract;

float YawOf(const Engine::Transform& transform) {
    const auto forward = transform.Forward();
    return static_cast<float>(std::atan2(double{forward.x}, double{forward.z}) * 180.0 / 3.14159265358979323846);
}

bool IsBox(const Features::Interaction::InteractionTarget& target) {
    const auto* carryable = target.Object().GetComponent<Features::Interaction::CarryableEntity>();
    return carryable != nullptr && carryable->Kind() == Features::Interaction::CarryableKind::ProductBox;
}

}  // namespace

StoreRoomHandcart::StoreRoomHandcart(Engine::EngineInstance& engine, StoreScene::StoreSceneHandcart& cart,
                                     StoreDay::StoreDayRuntimeSession& store,
                                     Features::Player::Client::PlayerFeatureRoot* players,
                                     StoreRoomInteraction* interaction)
    : _cart(cart), _store(store), _players(players), _interaction(interaction) {
    _cart.PrimaryLabel = [] { return std::string(StoreScene::StoreSceneHandcart::PushText); };
    _cart.Available = [this](Features::Interaction::PlayerCarrySlot* hand) { return CanGrab(hand); };
    _cart.Submit = [this] {
        return _store.Handcart().SendCartCommand(BusinessAction::PushCart, InventoryWireContract::PlayerCartId,
                                                 LocalYaw());
    };
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this] { Present(); });
    Present();
}

StoreRoomHandcart::~StoreRoomHandcart() {
    _frame = {};
    if (auto* runtime = _hooked.Get()) {
        runtime->SetIsPushingCart({});
        runtime->SetParkCart({});
        runtime->SetCanLoadCart({});
        runtime->SetLoadCart({});
        runtime->SetAllowCartTarget({});
    }
    _cart.PrimaryLabel = nullptr;
    _cart.Available = nullptr;
    _cart.Submit = nullptr;
}

bool StoreRoomHandcart::Ready() const {
    const auto* growth = _store.BusinessGrowth();
    const auto* client = _store.Client();
    return growth != nullptr && growth->Replica()->IsReady() && client != nullptr && client->IsReady();
}

float StoreRoomHandcart::LocalYaw() const {
    const auto* players = _players.Get();
    const auto* avatar = players != nullptr ? players->LocalPlayer() : nullptr;
    return avatar != nullptr ? YawOf(avatar->GetTransform()) : 0.0f;
}

bool StoreRoomHandcart::CanGrab(const Features::Interaction::PlayerCarrySlot* hand) const {
    if (!Ready() || _store.Handcart().RequestPending() || _store.Handcart().LocalPushingCart() ||
        (hand != nullptr && hand->HasHeldEntity())) {
        return false;
    }
    const auto driver = _store.BusinessGrowth()->Replica()->Cart().Driver;
    Features::Player::Client::RemotePlayerPresenter* body = nullptr;
    const auto* players = _players.Get();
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
    HookRuntime();
    if (!Ready()) {
        _cart.SetShown(false);
        return;
    }
    auto* growth = _store.BusinessGrowth();
    if (growth->ClientBusinessEffects().PlayerCartCapacity <= 0) {
        _cart.SetShown(false);
        return;
    }
    _cart.SetShown(true);
    const auto cart = growth->Replica()->Cart();
    Features::Player::Client::RemotePlayerPresenter* body = nullptr;
    const auto* players = _players.Get();
    if (!cart.Driver.empty() && players != nullptr && players->TryGetPlayerBody(cart.Driver, body)) {
        const auto* avatar = cart.Driver == players->LocalPlayerId() ? players->LocalPlayer() : nullptr;
        const auto& driver = avatar != nullptr ? avatar->GetTransform() : body->GetTransform();
        _cart.Place(driver.Position(), YawOf(driver), false);
        return;
    }
    _cart.Place({static_cast<float>(cart.Xcm) / 100.0f, static_cast<float>(cart.Ycm) / 100.0f,
                 static_cast<float>(cart.Zcm) / 100.0f},
                static_cast<float>(cart.Yaw), cart.Driver.empty());
}

void StoreRoomHandcart::HookRuntime() {
    auto* runtime = _interaction != nullptr ? _interaction->Runtime() : nullptr;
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
        return !handcart.RequestPending() && growth != nullptr &&
               IsBox(target) &&
               LoadedBoxes() < growth->ClientBusinessEffects().PlayerCartCapacity;
    };
    runtime->SetCanLoadCart(loadable);
    runtime->SetAllowCartTarget(loadable);
    runtime->SetLoadCart([this, &handcart](Features::Interaction::InteractionTarget& target) {
        handcart.SendCartCommand(BusinessAction::LoadCartBox, target.TargetId(), LocalYaw());
    });
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
