/*
 * Wraps IPv4 socket calls so that callers can poll from a loop without blocking. Factory functions
 * open a descriptor and hand it straight to a LanSocket, which owns it from then on and closes it
 * even if a later setup step throws. The Try and Poll functions sort each failure through
 * IsTransientSocketError: a passing condition becomes an empty or pending result, and others
 * generally go to Raise. Addresses and ports are in host byte order outside this layer and
 * converted at the system calls.
 */
#include "online/lan/lan_socket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace Quorvane::Pellowick::Networking::Lan {

namespace {

// The default argument reads errno at the call, before building the message can change it. Callers
// that obtain an error some other way pass the code themselves.
[[noreturn]] void Raise(const char* what, int code = errno) {
    throw LanSocketError(std::string(what) + ": " + std::strerror(code), code);
}

sockaddr_in ToSockaddr(LanEndpoint endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.Port);
    address.sin_addr.s_addr = htonl(endpoint.Address);
    return address;
}

LanEndpoint FromSockaddr(const sockaddr_in& address) {
    return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

// Both flags are set as the descriptor is created, so there is no moment when it blocks or could
// be inherited across an exec.
int OpenSocket(int type) {
    const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Raise("socket");
    }
    return fd;
}

void SetFlag(int fd, int level, int option, const char* what) {
    const int on = 1;
    if (::setsockopt(fd, level, option, &on, sizeof on) != 0) {
        Raise(what);
    }
}

void Bind(int fd, LanEndpoint local) {
    const auto address = ToSockaddr(local);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        Raise("bind");
    }
}

// The first match wins, so a point-to-point interface counts as Tunnel even if it is wireless.
// Wi-Fi is recognised by a "wireless" entry under the interface's sysfs directory, such as
// /sys/class/net/wlan0/wireless; without that entry the answer is Other.
LanInterfaceType TypeOf(const ifaddrs& entry) {
    if ((entry.ifa_flags & IFF_LOOPBACK) != 0) {
        return LanInterfaceType::Loopback;
    }
    if ((entry.ifa_flags & IFF_POINTOPOINT) != 0) {
        return LanInterfaceType::Tunnel;
    }
    struct stat info {};
    const std::string wireless = std::string("/sys/class/net/") + entry.ifa_name + "/wireless";
    if (::stat(wireless.c_str(), &info) == 0) {
        return LanInterfaceType::Wifi;
    }
    return LanInterfaceType::Other;
}

}  // namespace

LanSocketError::LanSocketError(std::string what, int code) : Foundation::IoError(std::move(what)), _code(code) {}

bool LanSocketError::IsAddressInUse() const noexcept { return _code == EADDRINUSE; }

// EINPROGRESS and EALREADY come from a connect still under way; the others mean that the call
// should simply be tried again later.
bool IsTransientSocketError(int code) noexcept {
    return code == EAGAIN || code == EWOULDBLOCK || code == EINPROGRESS || code == EALREADY || code == EINTR;
}

// The source is left at -1, so only one object ever closes the descriptor.
LanSocket::LanSocket(LanSocket&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}

LanSocket& LanSocket::operator=(LanSocket&& other) noexcept {
    // Without this test, moving an object onto itself would close its own descriptor.
    if (this != &other) {
        Close();
        _fd = std::exchange(other._fd, -1);
    }
    return *this;
}

LanSocket::~LanSocket() { Close(); }

void LanSocket::Close() noexcept {
    if (_fd >= 0) {
        ::close(_fd);
        // Resetting to -1 makes a second Close harmless; the system may already have given the old
        // number to another file.
        _fd = -1;
    }
}

LanSocket LanSocket::Listen(LanEndpoint local, int backlog) {
    LanSocket socket(OpenSocket(SOCK_STREAM));
    // Has to precede bind to take effect. It lets a restarted host reuse its port while old
    // connections linger in TIME_WAIT.
    SetFlag(socket._fd, SOL_SOCKET, SO_REUSEADDR, "setsockopt(SO_REUSEADDR)");
    Bind(socket._fd, local);
    if (::listen(socket._fd, backlog) != 0) {
        Raise("listen");
    }
    return socket;
}

LanSocket LanSocket::StartConnect(LanEndpoint remote) {
    LanSocket socket(OpenSocket(SOCK_STREAM));
    socket.SetNoDelay();
    const auto address = ToSockaddr(remote);
    // A non-blocking connect normally reports EINPROGRESS, which is no failure. An error known at
    // once is raised here, and a later one by PollConnect.
    if (::connect(socket._fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        !IsTransientSocketError(errno)) {
        Raise("connect");
    }
    return socket;
}

LanSocket LanSocket::OpenUdp(LanEndpoint local, bool broadcast) {
    LanSocket socket(OpenSocket(SOCK_DGRAM));
    if (broadcast) {
        // Without this option the system refuses sends to a broadcast address.
        SetFlag(socket._fd, SOL_SOCKET, SO_BROADCAST, "setsockopt(SO_BROADCAST)");
    }
    Bind(socket._fd, local);
    return socket;
}

void LanSocket::MakeNonBlocking() {
    // The current flags are read first so that adding O_NONBLOCK keeps the others.
    const int flags = ::fcntl(_fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(_fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        Raise("fcntl(O_NONBLOCK)");
    }
}

void LanSocket::SetNoDelay() { SetFlag(_fd, IPPROTO_TCP, TCP_NODELAY, "setsockopt(TCP_NODELAY)"); }

LanSocket::ConnectState LanSocket::PollConnect() const {
    pollfd entry{_fd, POLLOUT, 0};
    const int ready = ::poll(&entry, 1, 0);
    if (ready < 0) {
        if (errno == EINTR) {
            return ConnectState::Pending;
        }
        Raise("poll");
    }
    if (ready == 0) {
        return ConnectState::Pending;
    }
    // A socket turns writable when its connect fails as well as when it succeeds, so SO_ERROR is
    // needed to tell the two apart.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        Raise("getsockopt(SO_ERROR)");
    }
    if (error != 0) {
        if (IsTransientSocketError(error)) {
            return ConnectState::Pending;
        }
        // getsockopt succeeded, so errno does not hold the connect's error and the code is passed
        // explicitly.
        Raise("connect", error);
    }
    return ConnectState::Connected;
}

bool LanSocket::PollReadable() const {
    pollfd entry{_fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, 0);
    if (ready < 0) {
        if (errno == EINTR) {
            return false;
        }
        Raise("poll");
    }
    // A hang-up or error counts as readable, so the caller goes on to TryReceive and learns of it
    // there.
    return ready > 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

std::optional<LanSocket> LanSocket::TryAccept(LanEndpoint* remote) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the flags
    // are given again.
    const int fd = ::accept4(_fd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        // A connection that went away before it was taken is not the listener's failure.
        if (IsTransientSocketError(errno) || errno == ECONNABORTED || errno == EPROTO) {
            return std::nullopt;
        }
        Raise("accept");
    }
    if (remote != nullptr) {
        *remote = FromSockaddr(address);
    }
    return LanSocket(fd);
}

// Call it with a size above 0: a zero-length read also returns 0, which would look like the peer
// closing.
std::optional<std::size_t> LanSocket::TryReceive(char* data, std::size_t size) {
    const auto read = ::recv(_fd, data, size, 0);
    if (read < 0) {
        if (IsTransientSocketError(errno)) {
            return std::nullopt;
        }
        Raise("recv");
    }
    return static_cast<std::size_t>(read);
}

// May take only part of the data: if 1000 of 4096 bytes are written, the caller has to send the
// other 3096 later.
std::optional<std::size_t> LanSocket::TrySend(const char* data, std::size_t size) {
    const auto written = ::send(_fd, data, size, MSG_NOSIGNAL);
    if (written < 0) {
        if (IsTransientSocketError(errno)) {
            return std::nullopt;
        }
        Raise("send");
    }
    return static_cast<std::size_t>(written);
}

// Does not throw on a send error: sendto returns -1, which never equals the size, so a full buffer
// and an unreachable address both give false.
bool LanSocket::TrySendTo(const std::string& datagram, LanEndpoint remote) {
    const auto address = ToSockaddr(remote);
    const auto sent = ::sendto(_fd, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return sent == static_cast<ssize_t>(datagram.size());
}

std::optional<std::size_t> LanSocket::TryReceiveFrom(char* data, std::size_t size, LanEndpoint& from) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // MSG_TRUNC makes the result the datagram's real length. A datagram of 1500 bytes read into
    // 1024 returns 1500 with only 1024 bytes stored, so compare the result with size before using
    // the data. Here 0 is an empty datagram, not a closed peer.
    const auto read = ::recvfrom(_fd, data, size, MSG_TRUNC, reinterpret_cast<sockaddr*>(&address), &length);
    if (read < 0) {
        // ICMP errors from earlier sends surface here; they do not concern this datagram.
        if (IsTransientSocketError(errno) || errno == ECONNREFUSED) {
            return std::nullopt;
        }
        Raise("recvfrom");
    }
    from = FromSockaddr(address);
    return static_cast<std::size_t>(read);
}

// After binding to port 0, this is how to learn the port the system chose.
LanEndpoint LanSocket::LocalEndpoint() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        Raise("getsockname");
    }
    return FromSockaddr(address);
}

LanEndpoint LanSocket::RemoteEndpoint() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getpeername(_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // An unconnected socket gives the zero address and port instead of an exception.
        return {};
    }
    return FromSockaddr(address);
}

// Yields one item per IPv4 address, so an interface with two addresses appears twice. Interfaces
// that are down are included, with IsUp false.
std::optional<std::vector<LanInterfaceAddress>> ListInterfaces() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return std::nullopt;
    }
    std::vector<LanInterfaceAddress> result;
    for (auto* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // getifaddrs may return entries with no address, so the null test must come before the
        // family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        LanInterfaceAddress item;
        item.Name = entry->ifa_name;
        item.Type = TypeOf(*entry);
        item.IsUp = (entry->ifa_flags & IFF_UP) != 0;
        item.Address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        // With no netmask reported, Mask keeps its default value.
        if (entry->ifa_netmask != nullptr) {
            item.Mask = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
        }
        result.push_back(std::move(item));
    }
    ::freeifaddrs(list);
    return result;
}

}  // namespace Quorvane::Pellowick::Networking::Lan
