#pragma once

// What the GM panel's network monitor shows of this device: one sample of the transport that carries its room traffic
// (the room transport once it has carried a packet, else the loopback between this device's client and its own host, as
// in a store nobody else has joined), its send budget and the capacity of its outbound queues. No player, room or
// session identity goes into the texts, since the monitor's report can be copied. Main thread only.

#include <cstdint>

#include "core/runtime/compositions/runtime_composition.hpp"
#include "features/social/pressure/network_pressure_rates.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

struct SocialNetworkSample {
    SocialNetworkSample() = delete;

    static constexpr const char* RoomTransport = "房间网络";
    static constexpr const char* LoopbackTransport = "本机回环（单人店铺）";

    // The transport measured: the room's once it carried a packet (or without a client transport), else the
    // client's; null without a composition or a transport that keeps counters.
    static const Networking::Transport::IWireTransport* Measured(const Runtime::RuntimeComposition* composition);
    // A sample with the connection, runtime and detail texts, Available, the budget (the room transport's sends
    // per second; none for the loopback) and the traffic snapshot; the default sample ("未连接") without a measured
    // transport.
    static Features::Social::Pressure::NetworkPressureSample Capture(const Runtime::RuntimeComposition* composition);
    // The outbound queue capacity per priority of the measured transport; 0 without one.
    static std::int32_t QueueCapacity(const Runtime::RuntimeComposition* composition);
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
