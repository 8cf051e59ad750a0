#pragma once

// The flyers the players of a store room carry, drawn on every device: every rendered frame each player the
// flyer replica has holding flyers, and whose figure this device shows, carries the rack's pack in its hand (a
// sheet per flyer held); a player who holds none any more, or whose figure went, loses it. Main thread only; the
// engine, the rack, the store day and the players' root outlive this.

#include <map>
#include <string>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/object_ref.hpp"
#include "features/flyers/client/flyer_carry_presentation.hpp"
#include "features/flyers/client/flyer_rack_view.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "session/store_day/store_day_runtime_session.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

class StoreRoomFlyers {
public:
    StoreRoomFlyers(Engine::EngineInstance& engine, Features::Flyers::Client::FlyerRackView& rack,
                    StoreDay::StoreDayRuntimeSession& store, Features::Player::Client::PlayerFeatureRoot& players);
    StoreRoomFlyers(const StoreRoomFlyers&) = delete;
    StoreRoomFlyers& operator=(const StoreRoomFlyers&) = delete;
    ~StoreRoomFlyers();

    // The packs as the replica has them now.
    void Present();
    // The pack a player carries here, or null.
    Features::Flyers::Client::FlyerCarryPresentation* Pack(std::string_view playerId) const;

private:
    Engine::EngineInstance& _engine;
    Engine::ObjectRef<Features::Flyers::Client::FlyerRackView> _rack;
    StoreDay::StoreDayRuntimeSession& _store;
    Engine::ObjectRef<Features::Player::Client::PlayerFeatureRoot> _players;
    std::map<std::string, Engine::ObjectRef<Features::Flyers::Client::FlyerCarryPresentation>, std::less<>> _packs;
    Foundation::Subscription _frame;
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
