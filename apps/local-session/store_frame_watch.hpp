#pragma once

// A store process's own frame figures: its main loop's frames while the store is open (each frame's thread CPU
// time and heap allocations on the main thread, as the loop's meter measures them) and, on the host, the bytes it
// sent a second meanwhile. Once a day has been open and closes it prints
//   "[Session] frame <id> day D: frames=N cpu_p50_us=P cpu_p99_us=P cpu_max_us=M allocations_per_frame=A
//    B_per_guest_s=B customers_most=C"
// (allocations "uncounted" in a program that does not count them; B, the host's sent bytes a second, each packet
// once: what a guest receives when every packet goes to all, and no more than that; a guest prints none; C, the most
// customers in the store at once as this device saw them) and starts the next day's figures. Each time a day
// completes it hands the heap's free pages back to the system (glibc's malloc_trim), so that a process playing
// day after day stays as resident as what it holds. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/diagnostics/frame_figures.hpp"
#include "core/foundation/event.hpp"
#include "core/runtime/transport/wire_transport.hpp"
#include "engine/core/engine_instance.hpp"
#include "session/store_room/store_room_device.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {

class StoreFrameWatch {
public:
    StoreFrameWatch() : _meter(_closed) {}
    StoreFrameWatch(const StoreFrameWatch&) = delete;
    StoreFrameWatch& operator=(const StoreFrameWatch&) = delete;

    // Follows the device's store from now until Stop; `sent` (the host's transport, or null) counts the bytes
    // sent. The device and the transport must outlive the watch or its Stop.
    void Watch(Engine::EngineInstance& engine, const Session::StoreRoom::StoreRoomDevice& device,
               std::string playerId, const Networking::Transport::IWireTransportDiagnostics* sent);
    void Stop() { _frames = {}; }
    // What the loop measures its frames with.
    Foundation::Diagnostics::FrameMeter& Meter() noexcept { return _meter; }

private:
    void Look(double now);

    Foundation::Subscription _frames;
    const Session::StoreRoom::StoreRoomDevice* _device = nullptr;
    const Networking::Transport::IWireTransportDiagnostics* _sent = nullptr;
    std::string _playerId;
    // The open store's frames, and the others (kept apart, never printed).
    Foundation::Diagnostics::FrameFigures _open;
    Foundation::Diagnostics::FrameFigures _closed;
    Foundation::Diagnostics::FrameMeter _meter;
    bool _wasOpen = false;
    bool _wasCompleted = false;
    std::int32_t _day = 0;
    double _openedAt = 0.0;
    std::int64_t _sentAtOpening = 0;
    std::int32_t _mostCustomers = 0;
};

}  // namespace Quorvane::Pellowick::Apps::LocalSession
