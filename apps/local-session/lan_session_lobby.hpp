#pragma once

// The room steps of a local-network process, run once a frame before the
// kernel: pumps the LAN room facade, connects, then creates the room (host)
// or finds and joins one (guest: by search, or at the address given),
// activates the game session once in the room, marks a host's room open once
// gameplay has started, and reports the room's events as "[Session] ..."
// lines. A search prints one line a row:
//   "[Session] <id> found room <name> <players>/<capacity> <label> at <address>".
// A failed connect, create or join, or a lost room, ends the process.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/engine_instance.hpp"
#include "local_session_arguments.hpp"
#include "online/lan/lan_room_facade.hpp"
#include "online/runtime/online_runtime_handle.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {

inline constexpr const char* LanRoomType = "store";

// LAN rooms have no platform account; the room transport only asks that these are present.
const Networking::ZadEzi::ZadEziRuntimeOptions& LanPlatformOptions();

// The process's room facade: a host on its bind address and port (0: a free one), a guest's search socket on
// 127.0.0.1 unless a discovery target lies beyond it. Its compatibility text is the room's own form (as the
// game's lobby writes it) of this build and catalog version and `assetCatalogHash`.
std::unique_ptr<Networking::Lan::LanRoomFacade> MakeLanFacade(const LocalSessionArguments& arguments,
                                                              const std::string& assetCatalogHash);

// Leaves the room (when in one) with the engine stepping, so that the others see this player go at once.
void LeaveLanRoom(Engine::EngineInstance& engine, Runtime::Online::OnlineRuntimeHandle& handle);

class LanSessionLobby {
public:
    LanSessionLobby(const LocalSessionArguments& arguments, Runtime::Online::OnlineRuntimeHandle& handle,
                    Networking::Lan::LanRoomFacade& facade, std::function<void()> stop);

    void Frame(double now);
    bool InRoom() const noexcept { return _step == Step::InRoom; }

private:
    enum class Step { Connect, Connecting, Search, Searching, Entering, InRoom, Ended };

    void Take(const Networking::ZadEzi::ZadEziTransportEvent& event, double now);
    void Connected();
    void Listed(double now);
    void Entered();
    void End(const std::string& line);
    void Say(const std::string& line) const;

    const LocalSessionArguments& _arguments;
    Runtime::Online::OnlineRuntimeHandle& _handle;
    Networking::Lan::LanRoomFacade& _facade;
    std::function<void()> _stop;
    Step _step = Step::Connect;
    double _searchAt = 0.0;
    int _failedJoins = 0;
    bool _markedOpen = false;
};

}  // namespace Quorvane::Pellowick::Apps::LocalSession
