// Bytes from a peer of a local-network room. The first byte picks what the
// rest is:
//   even: one packet body (a TCP frame's body or a discovery datagram), read by
//         the packet codec, the host's discovery answer and a search;
//   odd:  the byte stream of one TCP connection, read by the framed-connection
//         reader over a loopback connection until the peer's close, each body
//         then read by the packet codec.

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "fuzz_support.hpp"
#include "online/lan/lan_connection.hpp"
#include "online/lan/lan_discovery.hpp"
#include "online/lan/lan_packet.hpp"
#include "online/lan/lan_socket.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace Quorvane::Pellowick::Networking::Lan;
using Quorvane::Pellowick::Foundation::InvalidDataError;
using Quorvane::Pellowick::Fuzz::Require;

constexpr std::uint32_t kLoopback = 0x7F000001;

// A packet decodes or is refused with InvalidDataError; a decoded one encodes to text that decodes to
// the same encoding.
void CheckPacket(std::string_view body) {
    std::optional<LanPacket> packet;
    try {
        packet = DecodePacket(body);
    } catch (const InvalidDataError& refused) {
        Require(Quorvane::Pellowick::Foundation::Text::IsValidUtf8(refused.what()), "the refusal is valid UTF-8");
        return;
    }
    const auto encoded = EncodePacket(*packet);
    Require(EncodePacket(DecodePacket(encoded)) == encoded, "a decoded packet round-trips");
    (void)packet->IsCompatibleProtocol();
}

// A discovery datagram on either side: the host's answer to a "discover" is a bounded listing, and the
// searcher keeps at most its room cap.
void CheckDatagram(std::string_view datagram) {
    using Quorvane::Pellowick::Networking::ZadEzi::ZadEziPlayerInfo;
    static const Quorvane::Pellowick::Networking::ZadEzi::ZadEziRoomInfo room(
        "room-1", "host", "store", "Corner shop", 0, "{}", 4, std::vector<ZadEziPlayerInfo>{{"host", true, 0, ""}},
        "2026-01-01T00:00:00Z");
    try {
        if (const auto answer = AnswerDiscover(datagram, "1.0", room, false)) {
            Require(answer->size() <= MaxListingBytes, "the listing is in bounds");
            CheckPacket(*answer);
        }
    } catch (const InvalidDataError&) {
        Require(false, "answering a datagram never raises");
    }
    LanSearchCollector collector("nonce-1", "store", "1.0");
    Require(!collector.Accept(datagram, kLoopback, 7777) || collector.Page().Rooms.size() == 1,
            "an accepted listing is one room");
}

std::pair<LanSocket, LanSocket> ConnectedPair() {
    static LanSocket listener = LanSocket::Listen({kLoopback, 0}, 16);
    auto client = LanSocket::StartConnect(listener.LocalEndpoint());
    for (int attempt = 0; attempt < 100000; ++attempt) {
        if (auto accepted = listener.TryAccept()) {
            for (int wait = 0; wait < 100000 && client.PollConnect() == LanSocket::ConnectState::Pending; ++wait) {
            }
            return {std::move(*accepted), std::move(client)};
        }
    }
    Require(false, "a loopback connection is accepted");
    return {};
}

void CheckStream(std::string_view bytes) {
    auto [near, far] = ConnectedPair();
    for (std::size_t done = 0; done < bytes.size();) {
        if (auto sent = far.TrySend(bytes.data() + done, bytes.size() - done)) {
            done += *sent;
        }
    }
    far.Close();

    LanConnection connection(std::move(near), 0.0);
    std::size_t frameBytes = 0;
    bool ended = false;
    for (int pump = 0; pump < 100000 && !ended; ++pump) {
        try {
            connection.Pump(1.0, [&](std::string body) {
                Require(!body.empty() && body.size() <= LanConnection::MaxFrameBytes, "the body is in bounds");
                frameBytes += 4 + body.size();
                CheckPacket(body);
            });
        } catch (const Quorvane::Pellowick::Foundation::Error&) {
            ended = true;  // the peer's close, or a frame length refused
        }
    }
    Require(ended, "the reader ends at the peer's close");
    Require(frameBytes <= bytes.size(), "bodies come only from the bytes sent");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        CheckPacket(rest);
        CheckDatagram(rest);
    } else {
        CheckStream(rest);
    }
    return 0;
}
