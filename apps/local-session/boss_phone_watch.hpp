#pragma once

// The boss's rescue as a host lives it, watched on every presented frame and printed as it happens: the rescue call
// ringing ("[Session] host phone: the rescue call rescue.1 rings"), the player who answered it, and the rescue
// taken with its begging time. Main thread only.

#include <cstdint>
#include <string>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "session/store_room/store_room_device.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {

class BossPhoneWatch {
public:
    // Follows the device's phone from now until Stop; the device must outlive the watch or its Stop.
    void Watch(Engine::EngineInstance& engine, const Session::StoreRoom::StoreRoomDevice& device,
               std::string playerId);
    void Stop() { _frames = {}; }

private:
    void Look(const Session::StoreRoom::StoreRoomDevice& device);

    Foundation::Subscription _frames;
    std::string _playerId;
    std::string _ringing;   // the rescue call last said to ring
    std::string _answered;  // the rescue call last said to be answered
    std::int32_t _rescues = -1;  // -1: no state seen yet
};

}  // namespace Quorvane::Pellowick::Apps::LocalSession
