/*
 * Turns the replicated phone state into log lines, one for each change. Watch hooks Look into the
 * presentation slot of the frame loop, and Look compares the state with the call ids and the
 * rescue count it remembered from earlier frames. Without that memory the same line would be
 * printed on every frame.
 */
#include "boss_phone_watch.hpp"

#include <cstdio>
#include <utility>

#include "engine/core/frame_loop.hpp"
#include "features/progression/guidance/shared/boss_phone_records.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/wiring/boss_phone/boss_phone_wiring.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {

using Features::Tutorial::Shared::BossPhoneTopics;

void BossPhoneWatch::Watch(Engine::EngineInstance& engine, const Session::StoreRoom::StoreRoomDevice& device,
                           std::string playerId) {
    _playerId = std::move(playerId);
    // The callback keeps this, so the watch must stay at its address while subscribed. The
    // player's name is set first because Look prints it.
    _frames = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation,
                                       [this, &device] { Look(device); });
}

void BossPhoneWatch::Look(const Session::StoreRoom::StoreRoomDevice& device) {
    auto* store = device.Store();
    if (store == nullptr || !store->BossPhone().Replica()->IsReady()) {
        return;
    }
    // The mirrored state is read in place: nothing is copied on a frame where nothing changed.
    const auto& state = store->BossPhone().Replica()->State();
    // An active rescue call goes before the pending ones, of which the first rescue call is taken.
    // The pointer leads into the replica's state and is not kept beyond this frame.
    const auto* ringing = state.Active && BossPhoneTopics::Rescue(*state.Active) ? &*state.Active : nullptr;
    for (const auto& call : state.Pending) {
        if (ringing == nullptr && BossPhoneTopics::Rescue(call)) {
            ringing = &call;
        }
    }
    if (ringing != nullptr && ringing->Id != _ringing) {
        _ringing = ringing->Id;
        std::printf("[Session] %s phone: the rescue call %s rings (%s)\n", _playerId.c_str(), _ringing.c_str(),
                    ringing->Topics.empty() ? "-" : ringing->Topics.front().c_str());
        std::fflush(stdout);
    }
    if (state.Active && BossPhoneTopics::Rescue(*state.Active) && state.Active->Started && !state.Owner.empty() &&
        state.Active->Id != _answered) {
        _answered = state.Active->Id;
        std::printf("[Session] %s phone: %s answered the rescue call %s\n", _playerId.c_str(), state.Owner.c_str(),
                    _answered.c_str());
        std::fflush(stdout);
    }
    // The first state seen only sets the baseline: with 2 rescues already counted nothing is
    // printed, and a later 3 prints "rescue 3". A jump from 2 to 4 prints one line, for 4.
    if (_rescues >= 0 && state.RescueCount > _rescues) {
        std::printf("[Session] %s phone: rescue %d taken on day %d, begging time %d ms\n", _playerId.c_str(),
                    static_cast<int>(state.RescueCount), static_cast<int>(state.LastRescueDay),
                    static_cast<int>(state.RemainingMilliseconds));
        std::fflush(stdout);
    }
    _rescues = state.RescueCount;
}

}  // namespace Quorvane::Pellowick::Apps::LocalSession
