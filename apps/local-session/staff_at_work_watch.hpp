#pragma once

// What a host's staff did in a staff-at-work run (--pwk-staff-at-work), watched on every presented frame: car
// orders a picker handed over, the most boxes one restocker held at once and whether it pushed the restock cart,
// the most experience a cleaner had, whether the store's first natural litter came, and whether the boss rang with
// a rescue, and how often an employee walked through one of the shell's service doors while it stood open (from
// one side of its wall to the other within its frame). Report prints one "[Session] host staff: ..." line. Main
// thread only.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/object_ref.hpp"
#include "features/construction/world/store_room_shell.hpp"
#include "session/store_room/store_room_device.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {

class StaffAtWorkWatch {
public:
    // Follows the device's store from now until Stop; the device must outlive the watch or its Stop.
    void Watch(Engine::EngineInstance& engine, const Session::StoreRoom::StoreRoomDevice& device);
    void Stop() { _frames = {}; }
    void Report(const std::string& playerId) const;

private:
    void Look(const Session::StoreRoom::StoreRoomDevice& device);
    void LookAtDoors(const Session::StoreRoom::StoreRoomDevice& device);

    Foundation::Subscription _frames;
    std::int32_t _pickerServed = 0;
    std::int32_t _pickerPacked = 0;
    std::int32_t _mostBoxes = 0;
    bool _cart = false;
    std::int32_t _cleanerExperience = 0;
    bool _naturalLitter = false;
    bool _rescue = false;
    // The car order as the last frame saw it: its completed count and whether a picker carried its carton.
    std::int32_t _completed = 0;
    bool _pickerCarried = false;
    // The scene's room shell, and on which side of each door's wall each employee last stood near it (door index
    // and employee id: -1 or 1).
    Engine::ObjectRef<Construction::World::StoreRoomShell> _shell;
    std::map<std::pair<std::size_t, std::string>, int> _doorSides;
    std::int32_t _doorPasses = 0;
};

}  // namespace Quorvane::Pellowick::Apps::LocalSession
