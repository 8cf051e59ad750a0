#pragma once

// A small POSIX socket layer for local-network rooms: non-blocking IPv4 TCP
// and UDP sockets that are polled, never waited on. Would-block, in-progress
// and interrupted results are "nothing now", not errors; writes never raise
// SIGPIPE; a connect in progress is settled through SO_ERROR. Real failures
// raise LanSocketError carrying the errno value.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "online/lan/lan_discovery.hpp"

namespace Quorvane::Pellowick::Networking::Lan {

class LanSocketError : public Foundation::IoError {
public:
    LanSocketError(std::string what, int code);
    int Code() const noexcept { return _code; }
    bool IsAddressInUse() const noexcept;

private:
    int _code;
};

// EAGAIN, EWOULDBLOCK, EINPROGRESS, EALREADY and EINTR.
bool IsTransientSocketError(int code) noexcept;

struct LanEndpoint {
    std::uint32_t Address = 0;  // host byte order
    std::uint16_t Port = 0;
    bool operator==(const LanEndpoint&) const = default;
};

class LanSocket {
public:
    enum class ConnectState { Pending, Connected };

    LanSocket() = default;
    LanSocket(LanSocket&& other) noexcept;
    LanSocket& operator=(LanSocket&& other) noexcept;
    LanSocket(const LanSocket&) = delete;
    LanSocket& operator=(const LanSocket&) = delete;
    ~LanSocket();

    static LanSocket Listen(LanEndpoint local, int backlog);
    // Starts a non-blocking connect; PollConnect settles it.
    static LanSocket StartConnect(LanEndpoint remote);
    static LanSocket OpenUdp(LanEndpoint local, bool broadcast);

    bool IsOpen() const noexcept { return _fd >= 0; }
    void Close() noexcept;
    void MakeNonBlocking();
    void SetNoDelay();

    // Raises the connect's SO_ERROR when it failed.
    ConnectState PollConnect() const;
    // A zero-wait poll for readable data (or end of stream / error).
    bool PollReadable() const;
    // A waiting connection, or none.
    std::optional<LanSocket> TryAccept(LanEndpoint* remote = nullptr);
    // Bytes read (0: the peer closed), or none when nothing is ready.
    std::optional<std::size_t> TryReceive(char* data, std::size_t size);
    // Bytes written, or none when the socket cannot take more now.
    std::optional<std::size_t> TrySend(const char* data, std::size_t size);
    // False when the datagram could not be sent.
    bool TrySendTo(const std::string& datagram, LanEndpoint remote);
    // The datagram's full length (may exceed `size`; the rest is discarded), or none.
    std::optional<std::size_t> TryReceiveFrom(char* data, std::size_t size, LanEndpoint& from);

    LanEndpoint LocalEndpoint() const;
    LanEndpoint RemoteEndpoint() const;

private:
    explicit LanSocket(int fd) noexcept : _fd(fd) {}
    int _fd = -1;
};

// The IPv4 addresses of every interface; none when they cannot be listed.
std::optional<std::vector<LanInterfaceAddress>> ListInterfaces();

}  // namespace Quorvane::Pellowick::Networking::Lan
