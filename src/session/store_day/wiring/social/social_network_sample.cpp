#include "session/store_day/wiring/social/social_network_sample.hpp"

#include <string>

#include "core/runtime/multiplayer/router/network_session_state.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

namespace {

using NetworkSampleTransport = Networking::Transport::IWireTransport;
using NetworkSampleDiagnostics = Networking::Transport::IWireTransportDiagnostics;

// The room transport when it keeps counters, else null.
const NetworkSampleTransport* MeasuredRoomTransport(const Runtime::RuntimeComposition& composition) {
    const auto* room = composition.ExternalTransport().get();
    return dynamic_cast<const NetworkSampleDiagnostics*>(room) != nullptr ? room : nullptr;
}

}  // namespace

const NetworkSampleTransport* SocialNetworkSample::Measured(const Runtime::RuntimeComposition* composition) {
    if (composition == nullptr) {
        return nullptr;
    }
    const auto& router = composition->Router();
    const auto* client = router ? router->ClientTransport().get() : nullptr;
    if (dynamic_cast<const NetworkSampleDiagnostics*>(client) == nullptr) {
        client = nullptr;
    }
    const auto* room = MeasuredRoomTransport(*composition);
    if (room == nullptr || client == nullptr || client == room) {
        return room != nullptr ? room : client;
    }
    // A room nobody else has joined yet carries nothing: the loopback to this device's own host is measured until
    // the room carries its first packet (one sample then has no rate, or one spanning both).
    const auto traffic = dynamic_cast<const NetworkSampleDiagnostics*>(room)->CaptureDiagnostics();
    return traffic.SendAttempts > 0 || traffic.ReceivedPackets > 0 ? room : client;
}

Features::Social::Pressure::NetworkPressureSample SocialNetworkSample::Capture(
    const Runtime::RuntimeComposition* composition) {
    Features::Social::Pressure::NetworkPressureSample sample;
    const auto* transport = Measured(composition);
    if (transport == nullptr) {
        return sample;
    }
    const bool room = transport == composition->ExternalTransport().get();
    const auto& limits = transport->Limits();
    sample.Connection = std::string(room ? RoomTransport : LoopbackTransport) + " · " +
                        (composition->IsHost() ? "主机" : "访客") + " · " + ToString(transport->State());
    const auto& router = composition->Router();
    sample.Runtime = "会话 " + (router ? Networking::Multiplayer::ToString(router->SessionState()) : std::string("—"));
    if (router) {
        sample.Runtime += " · 待确认可靠消息 " + std::to_string(router->PendingReliableSendCount()) + " · 快照传输 " +
                          std::to_string(router->ActiveSnapshotTransferCount());
    }
    sample.Details = "单包上限 " + std::to_string(limits.SafeMaxWireUtf8Bytes()) + " 字节 · 每帧最多发送 " +
                     std::to_string(limits.MaxSendsPerTick()) + " 包";
    sample.Available = true;
    // The loopback inside this device sends as fast as it is asked: it has no send budget to measure against.
    sample.Budget = room ? limits.SendsPerSecond() : 0.0;
    sample.Traffic = dynamic_cast<const NetworkSampleDiagnostics*>(transport)->CaptureDiagnostics();
    return sample;
}

std::int32_t SocialNetworkSample::QueueCapacity(const Runtime::RuntimeComposition* composition) {
    const auto* transport = Measured(composition);
    return transport != nullptr ? transport->Limits().OutboundMaxMessagesPerPriority() : 0;
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
