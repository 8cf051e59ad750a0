// Bytes from a peer of the localhost development transport: the frame reader
// of one connection, host side (the handshake first) or guest side, fed over a
// socket pair in the pieces the fuzzer chooses (a packet socket hands each
// piece to one read, so headers and bodies split anywhere).
//
// Input: one byte of options (bit 0: host side), then up to 63 pieces of one
// length byte and that many bytes, then the rest as one piece.

#include "core/runtime/localhost/localhost_connection.hpp"
#include "fuzz_support.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace Quorvane::Pellowick::Networking::Development::detail;
using Quorvane::Pellowick::Fuzz::Require;

constexpr std::int32_t kMaxFrameBytes = 4096;
constexpr std::int32_t kMaxIdFrameBytes = 256;
constexpr int kMaxPieces = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool host = (input.ConsumeIntegral<std::uint8_t>() & 1) != 0;
    int sockets[2];
    Require(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) == 0, "socket pair");
    // At most kMaxPieces pieces (the last takes what is left), so the socket's send budget always holds them.
    std::size_t sent = 0;
    for (int pieces = 1; input.remaining_bytes() > 0; ++pieces) {
        const auto piece = pieces < kMaxPieces
                               ? input.ConsumeBytes<char>(input.ConsumeIntegralInRange<std::size_t>(1, 255))
                               : input.ConsumeRemainingBytes<char>();
        if (!piece.empty()) {
            Require(::send(sockets[1], piece.data(), piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
                        static_cast<ssize_t>(piece.size()),
                    "the piece is queued");
            sent += piece.size();
        }
    }
    ::shutdown(sockets[1], SHUT_WR);

    LocalhostConnectionOptions options;
    options.ExpectHandshake = host;
    options.MaxIdFrameBytes = kMaxIdFrameBytes;
    options.MaxFrameBytes = kMaxFrameBytes;
    const int stop = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::size_t frameBytes = 0;
    bool handshaken = !host;
    {
        LocalhostConnection connection(sockets[0], host ? "" : "host", options);
        connection.Run(
            stop,
            [&](const std::string& id) {
                Require(!handshaken, "one handshake");
                Require(!id.empty() && id.size() <= kMaxIdFrameBytes, "the id frame is in bounds");
                handshaken = true;
                frameBytes += 8 + id.size();
                return id != "refused";
            },
            [&](const std::string& text) {
                Require(handshaken, "frames only after the handshake");
                Require(!text.empty() && text.size() <= kMaxFrameBytes, "the frame is in bounds");
                frameBytes += 4 + text.size();
            });
        Require(connection.IsClosing(), "the reader ends when the peer does");
        Require(frameBytes <= sent, "frames come only from the bytes sent");
    }
    ::close(sockets[1]);
    ::close(stop);
    return 0;
}
