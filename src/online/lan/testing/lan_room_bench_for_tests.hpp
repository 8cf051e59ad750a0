#pragma once

// Local-network room facades for tests: every socket on 127.0.0.1, discovery
// sent to 127.0.0.1 only, a shared hand-driven clock, and helpers that pump a
// set of facades until a condition holds.

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "online/lan/lan_room_facade.hpp"

namespace Quorvane::Pellowick::Networking::Lan::Testing {

inline constexpr std::uint32_t Loopback = 0x7F000001;

// A TCP port on 127.0.0.1 that was free a moment ago.
inline std::uint16_t FreeLoopbackPort() {
    auto probe = LanSocket::Listen({Loopback, 0}, 1);
    return probe.LocalEndpoint().Port;
}

struct LanRoomBench {
    double Clock = 0.0;
    std::uint16_t Port = FreeLoopbackPort();
    std::vector<std::unique_ptr<LanRoomFacade>> Facades;
    bool AwaitSessionHello = false;

    LanNetworkOptions Network() {
        LanNetworkOptions network;
        network.BindAddress = Loopback;
        network.DiscoveryTargets = std::vector<std::uint32_t>{Loopback};
        network.Interfaces = [] { return std::optional<std::vector<LanInterfaceAddress>>(); };
        network.Clock = [this] { return Clock; };
        // The room's own packets: members need not speak the session (the tests over the router ask for it).
        network.AwaitSessionHello = AwaitSessionHello;
        return network;
    }

    LanRoomFacade& Add(const std::string& playerId, const std::string& compatibility = "v1") {
        ZadEzi::ZadEziAccountInfo account("open-" + playerId, "", playerId, {}, "");
        Facades.push_back(std::make_unique<LanRoomFacade>(account, playerId, compatibility, Port, Network()));
        auto& facade = *Facades.back();
        facade.Initialize({});
        (void)facade.ConnectAsync();
        return facade;
    }

    // Pumps every facade (and advances the clock by `step`) until `done` or `rounds` run out.
    bool PumpUntil(const std::function<bool()>& done, int rounds = 400, double step = 0.01) {
        for (int i = 0; i < rounds; ++i) {
            for (auto& facade : Facades) {
                facade->Pump();
            }
            if (done()) {
                return true;
            }
            Clock += step;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
};

inline std::vector<ZadEzi::ZadEziSdkNotification> TakeNotifications(LanRoomFacade& facade) {
    std::vector<ZadEzi::ZadEziSdkNotification> notes;
    ZadEzi::ZadEziSdkNotification note;
    while (facade.TryDequeueNotification(note)) {
        notes.push_back(note);
    }
    return notes;
}

}  // namespace Quorvane::Pellowick::Networking::Lan::Testing
