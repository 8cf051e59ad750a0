/*
 * Turns a run of presented frames into figures for one day by comparing each frame's store phase
 * with the last one's. Watch keeps its inputs and subscribes Look, which acts on the edges:
 * entering Open clears the figures and takes the baselines, leaving it prints the line, entering
 * Completed trims the heap. Look ends by pointing the loop's meter at the open or the closed
 * figures.
 */
#include "store_frame_watch.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Quorvane::Pellowick::Apps::LocalSession {

namespace {

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void StoreFrameWatch::Watch(Engine::EngineInstance& engine, const Session::StoreRoom::StoreRoomDevice& device,
                            std::string playerId, const Networking::Transport::IWireTransportDiagnostics* sent) {
    _device = &device;
    _sent = sent;
    _playerId = std::move(playerId);
    _frames = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this] { Look(SteadySeconds()); });
}

void StoreFrameWatch::Look(double now) {
    const auto* store = _device->Store();
    // A frame without a replica is skipped and the _was flags keep their values, so the next edge
    // is judged against the last phase seen.
    if (store == nullptr || !store->Replica()) {
        return;
    }
    const auto phase = store->Replica()->Phase();
    const bool completed = phase == Features::StoreDay::Shared::StoreDayPhase::Completed;
    if (completed && !_wasCompleted) {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    }
    _wasCompleted = completed;
    const bool open = phase == Features::StoreDay::Shared::StoreDayPhase::Open;
    if (open && !_wasOpen) {
        _open.Clear();
        _day = store->Replica()->Capture().DayNumber;
        _openedAt = now;
        _sentAtOpening = _sent != nullptr ? _sent->CaptureDiagnostics().SentUtf8Bytes : 0;
        _mostCustomers = 0;
    } else if (!open && _wasOpen) {
        // Stays at -1 without a transport or when no time has passed, which also keeps the
        // division off a zero span. 600000 bytes over 300 s give 2000.
        double perGuest = -1.0;
        if (_sent != nullptr && now > _openedAt) {
            perGuest = static_cast<double>(_sent->CaptureDiagnostics().SentUtf8Bytes - _sentAtOpening) /
                       (now - _openedAt);
        }
        std::printf("[Session] frame %s day %d: %s customers_most=%d\n", _playerId.c_str(), static_cast<int>(_day),
                    Foundation::Diagnostics::FrameFiguresText(_open.Summary(), perGuest).c_str(),
                    static_cast<int>(_mostCustomers));
        std::fflush(stdout);
    }
    if (open && store->CustomerReplica()) {
        _mostCustomers = std::max(_mostCustomers, store->CustomerReplica()->ActiveCount());
    }
    // Set after both edge tests, which need the last frame's value.
    _wasOpen = open;
    _meter.Into(open ? _open : _closed);
}

}  // namespace Quorvane::Pellowick::Apps::LocalSession
