/*
 * Reconciles a map of pack objects, one entry per player, with the flyer counts in the replica on
 * each presentation frame. Present gathers the hand-outs, works out who should carry a pack,
 * creates or updates those packs, discards the others and finally plays the hand-outs. The
 * constructor also registers Pack as the store day's lookup for carried flyers, and the destructor
 * withdraws it.
 */
#include "session/store_room/store_room_flyers.hpp"

#include <set>

#include "engine/core/transform.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "session/store_day/wiring/flyers/flyers_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Features::Flyers::Client::FlyerCarryPresentation;

// Where a pack rests on a figure without a carry socket: in front of its chest, at the right hand.
constexpr Engine::Vec3 HandWithoutSocket{0.22f, 1.0f, 0.35f};

// Accepts null, so callers can pass a reference's Get() without testing it first.
void Discard(FlyerCarryPresentation* pack) {
    if (pack != nullptr) {
        pack->Cancel();
        pack->Object().SetActive(false);
        pack->Object().Destroy();
    }
}

}  // namespace

StoreRoomFlyers::StoreRoomFlyers(Engine::EngineInstance& engine, Features::Flyers::Client::FlyerRackView& rack,
                                 StoreDay::StoreDayRuntimeSession& store,
                                 Features::Player::Client::PlayerFeatureRoot& players)
    : _engine(engine), _rack(&rack), _store(store), _players(&players) {
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this] { Present(); });
    _store.Flyers().SetCarriedFlyers([this](std::string_view player) { return Pack(player); });
}

StoreRoomFlyers::~StoreRoomFlyers() {
    // Both callbacks capture this, so they are detached before the packs they would reach are
    // discarded.
    _frame = {};
    _store.Flyers().SetCarriedFlyers({});
    for (auto& [player, pack] : _packs) {
        Discard(pack.Get());
    }
}

FlyerCarryPresentation* StoreRoomFlyers::Pack(std::string_view playerId) const {
    const auto found = _packs.find(playerId);
    return found != _packs.end() ? found->second.Get() : nullptr;
}

void StoreRoomFlyers::Present() {
    auto& flyers = _store.Flyers();
    // The hand-outs since the last frame first: a player who handed over its last flyer keeps its pack until
    // the sheet has flown.
    flyers.CollectHandouts();
    const auto& replica = flyers.Replica();
    auto* rack = _rack.Get();
    auto* players = _players.Get();
    auto* client = _store.Client();
    const bool ready = replica != nullptr && rack != nullptr && rack->CarryVisualPrefab() != nullptr &&
                       players != nullptr && client != nullptr && client->IsReady();
    // Stays empty when anything needed is not ready, and the sweep at the end then discards every
    // pack.
    std::set<std::string, std::less<>> carrying;
    if (ready) {
        // Those holding flyers, and those whose pack still has a sheet to hand over.
        auto held = replica->Capture().Held;
        std::set<std::string, std::less<>> handing;
        for (const auto& [player, pack] : _packs) {
            if (auto* alive = pack.Get(); alive != nullptr && (alive->IsGiving() || flyers.HandoutQueued(player))) {
                handing.insert(player);
                // Adds a player only if the replica no longer lists it: one with 3 flyers keeps 3,
                // while one who just gave its last enters with 0 and passes the count test below
                // through `handing`.
                held.try_emplace(player, 0);
            }
        }
        for (const auto& [player, count] : held) {
            Features::Player::Client::RemotePlayerPresenter* body = nullptr;
            // A player skipped here never enters `carrying`, so an existing pack is dropped in the
            // same frame.
            if ((count <= 0 && !handing.contains(player)) || !players->TryGetPlayerBody(player, body) ||
                body == nullptr) {
                continue;
            }
            carrying.insert(player);
            auto* pack = Pack(player);
            // Null means either no entry or an entry whose object is gone; insert_or_assign below
            // covers both by replacing a dead reference.
            if (pack == nullptr) {
                auto& object = _engine.Instantiate(*rack->CarryVisualPrefab(), body->GetTransform());
                pack = object.GetComponent<FlyerCarryPresentation>();
                if (pack == nullptr) {
                    object.Destroy();
                    continue;
                }
                _packs.insert_or_assign(player, Engine::ObjectRef<FlyerCarryPresentation>(pack));
            }
            if (body->RemoteCarrySocket() != nullptr) {
                pack->Bind(body);
            } else if (pack->Object().Parent() != &body->Object()) {
                // Without a socket the pack hangs on the figure itself, and is reparented only
                // when its parent is not the current figure.
                pack->GetTransform().SetParent(&body->GetTransform(), false);
            }
            if (body->RemoteCarrySocket() == nullptr) {
                pack->GetTransform().SetLocalPosition(HandWithoutSocket);
            }
            if (pack->VisibleCount() != count) {
                pack->SetCount(count);
            }
        }
    }
    // Erasing yields the next entry, so the walk continues safely; a dead reference goes even if
    // its player still carries.
    for (auto entry = _packs.begin(); entry != _packs.end();) {
        if (carrying.contains(entry->first) && entry->second.IsAlive()) {
            ++entry;
            continue;
        }
        Discard(entry->second.Get());
        entry = _packs.erase(entry);
    }
    if (ready) {
        // Runs last, once packs have been created, attached and counted for this frame.
        flyers.PlayHandouts();
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
