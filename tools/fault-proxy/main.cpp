// pellowick-fault-proxy: a TCP relay between a device and a host on this machine that delays, splits,
// stalls or cuts the traffic on command, for the network-fault tests of the store room.
//
//   pellowick-fault-proxy --target-port=N [--listen-port=N] [--seconds=S]
//
// Listens on 127.0.0.1 (port 0 or none: a free one) and prints "listening on port P". Every accepted
// connection gets its own connection to 127.0.0.1:N and is announced as "accepted connection K". Lines on standard input change the relay, each
// answered by "ok LINE" once applied:
//   delay MS      every byte read from then on is passed on MS milliseconds later (0 to 10000)
//   split on|off  pass bytes on one write a byte
//   stall S       hold everything (both ways) for S seconds (0 to 60); reading goes on meanwhile
//   cut [S]       close every relayed connection at once (both sides); new ones are accepted, or with S (1 to
//                 60) closed as they come for S seconds ("refused connection during the cut")
//   pass          no delay, no splitting, no stall
// The relay ends at end of input, on SIGTERM, or after --seconds (default 300). Only loopback is ever
// used: there is no switch for another address.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t stopRequested = 0;

void OnSignal(int) { stopRequested = 1; }

std::optional<long> ParseNumber(std::string_view text, long low, long high) {
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Bytes read from one side, waiting to be written to the other.
struct Chunk {
    Clock::time_point Due;
    std::string Bytes;
    size_t Sent = 0;
};

struct Direction {
    int From = -1;
    int To = -1;
    std::deque<Chunk> Pending;
    bool ReadClosed = false;
};

struct Relay {
    int Device = -1;
    int Host = -1;
    bool HostConnected = false;
    Direction Up;    // device -> host
    Direction Down;  // host -> device
    bool Dead = false;

    ~Relay() {
        if (Device >= 0) ::close(Device);
        if (Host >= 0) ::close(Host);
    }
};

struct Settings {
    std::chrono::milliseconds Delay{0};
    bool Split = false;
    Clock::time_point StalledUntil{};
    Clock::time_point CutUntil{};
};

std::unique_ptr<Relay> Accept(int listener, int targetPort) {
    const int device = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (device < 0) {
        return nullptr;
    }
    auto relay = std::make_unique<Relay>();
    relay->Device = device;
    relay->Host = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int one = 1;
    ::setsockopt(device, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(relay->Host, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const sockaddr_in target = Loopback(targetPort);
    if (::connect(relay->Host, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 &&
        errno != EINPROGRESS) {
        relay->Dead = true;
    }
    relay->Up.From = device;
    relay->Up.To = relay->Host;
    relay->Down.From = relay->Host;
    relay->Down.To = device;
    return relay;
}

// Reads what is there; false when the side closed or failed.
bool ReadInto(Direction& direction, const Settings& settings) {
    char buffer[65536];
    while (direction.Pending.size() < 1024) {  // past that, TCP holds the sender back
        const ssize_t count = ::recv(direction.From, buffer, sizeof buffer, 0);
        if (count > 0) {
            direction.Pending.push_back(
                {Clock::now() + settings.Delay, std::string(buffer, static_cast<size_t>(count)), 0});
            continue;
        }
        if (count == 0) {
            return false;
        }
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
    return true;
}

// Writes what is due; false when the other side failed.
bool WriteDue(Direction& direction, const Settings& settings, Clock::time_point now) {
    if (now < settings.StalledUntil) {
        return true;
    }
    while (!direction.Pending.empty() && direction.Pending.front().Due <= now) {
        Chunk& chunk = direction.Pending.front();
        const size_t left = chunk.Bytes.size() - chunk.Sent;
        const size_t size = settings.Split ? 1 : left;
        const ssize_t count = ::send(direction.To, chunk.Bytes.data() + chunk.Sent, size, MSG_NOSIGNAL);
        if (count < 0) {
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        }
        chunk.Sent += static_cast<size_t>(count);
        if (chunk.Sent == chunk.Bytes.size()) {
            direction.Pending.pop_front();
        }
        if (settings.Split) {
            return true;  // one byte a pass: the peer sees them arrive apart
        }
    }
    return true;
}

std::string Apply(std::string_view line, Settings& settings, std::vector<std::unique_ptr<Relay>>& relays) {
    const size_t space = line.find(' ');
    const std::string_view word = line.substr(0, space);
    const std::string_view value = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
    if (word == "delay") {
        if (const auto ms = ParseNumber(value, 0, 10000)) {
            settings.Delay = std::chrono::milliseconds(*ms);
            return "ok";
        }
    } else if (word == "split" && (value == "on" || value == "off")) {
        settings.Split = value == "on";
        return "ok";
    } else if (word == "stall") {
        if (const auto seconds = ParseNumber(value, 0, 60)) {
            settings.StalledUntil = Clock::now() + std::chrono::seconds(*seconds);
            return "ok";
        }
    } else if (word == "cut") {
        const auto seconds = value.empty() ? std::optional<long>(0) : ParseNumber(value, 1, 60);
        if (seconds) {
            for (auto& relay : relays) {
                relay->Dead = true;
            }
            settings.CutUntil = Clock::now() + std::chrono::seconds(*seconds);
            return "ok";
        }
    } else if (word == "pass" && value.empty()) {
        settings = Settings{};
        return "ok";
    }
    return "refused";
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<long> targetPort;
    long listenPort = 0;
    long seconds = 300;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        auto valueOf = [&](std::string_view name) -> std::optional<std::string_view> {
            if (argument.substr(0, name.size()) == name) {
                return argument.substr(name.size());
            }
            return std::nullopt;
        };
        std::optional<long> parsed;
        if (auto v = valueOf("--target-port=")) {
            targetPort = parsed = ParseNumber(*v, 1, 65535);
        } else if (auto l = valueOf("--listen-port=")) {
            parsed = ParseNumber(*l, 0, 65535);
            listenPort = parsed.value_or(0);
        } else if (auto s = valueOf("--seconds=")) {
            parsed = ParseNumber(*s, 1, 86400);
            seconds = parsed.value_or(0);
        }
        if (!parsed) {
            std::fprintf(stderr, "fault-proxy: bad argument %s\n", argv[i]);
            return 2;
        }
    }
    if (!targetPort) {
        std::fprintf(stderr, "usage: pellowick-fault-proxy --target-port=N [--listen-port=N] [--seconds=S]\n");
        return 2;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address = Loopback(static_cast<int>(listenPort));
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0) {
        std::perror("fault-proxy: listen");
        return 1;
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::printf("listening on port %d\n", ntohs(address.sin_port));
    std::fflush(stdout);
    SetNonBlocking(STDIN_FILENO);

    const auto endAt = Clock::now() + std::chrono::seconds(seconds);
    Settings settings;
    std::vector<std::unique_ptr<Relay>> relays;
    long accepted = 0;
    std::string input;
    bool inputOpen = true;
    while (!stopRequested && inputOpen && Clock::now() < endAt) {
        std::vector<pollfd> fds{{listener, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        for (const auto& relay : relays) {
            const bool hostWrite = !relay->HostConnected || !relay->Up.Pending.empty();
            fds.push_back({relay->Device, static_cast<short>(POLLIN | (relay->Down.Pending.empty() ? 0 : POLLOUT)), 0});
            fds.push_back({relay->Host, static_cast<short>(POLLIN | (hostWrite ? POLLOUT : 0)), 0});
        }
        ::poll(fds.data(), fds.size(), 5);
        const auto now = Clock::now();
        const size_t polled = relays.size();  // connections accepted below are polled from the next pass on

        if ((fds[0].revents & POLLIN) && now < settings.CutUntil) {
            int refused;
            while ((refused = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0) {
                ::close(refused);
                std::printf("refused connection during the cut\n");
                std::fflush(stdout);
            }
        } else if (fds[0].revents & POLLIN) {
            while (auto relay = Accept(listener, static_cast<int>(*targetPort))) {
                relays.push_back(std::move(relay));
                std::printf("accepted connection %ld\n", ++accepted);
                std::fflush(stdout);
            }
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[512];
            ssize_t count;
            while ((count = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0) {
                input.append(buffer, static_cast<size_t>(count));
            }
            if (count == 0) {
                inputOpen = false;
            }
            size_t end;
            while ((end = input.find('\n')) != std::string::npos) {
                const std::string line = input.substr(0, end);
                input.erase(0, end + 1);
                std::printf("%s %s\n", Apply(line, settings, relays).c_str(), line.c_str());
                std::fflush(stdout);
            }
            if (input.size() > 4096) {
                input.clear();
            }
        }
        for (size_t i = 0; i < polled; ++i) {
            Relay& relay = *relays[i];
            const short deviceEvents = fds[2 + 2 * i].revents;
            const short hostEvents = fds[3 + 2 * i].revents;
            if (!relay.HostConnected && (hostEvents & (POLLOUT | POLLERR | POLLHUP))) {
                int error = 0;
                socklen_t size = sizeof error;
                ::getsockopt(relay.Host, SOL_SOCKET, SO_ERROR, &error, &size);
                relay.HostConnected = error == 0;
                relay.Dead = relay.Dead || error != 0;
            }
            if (relay.Dead) {
                continue;
            }
            if ((deviceEvents & (POLLIN | POLLHUP | POLLERR)) && !ReadInto(relay.Up, settings)) {
                relay.Up.ReadClosed = true;
            }
            if (relay.HostConnected && (hostEvents & (POLLIN | POLLHUP | POLLERR)) && !ReadInto(relay.Down, settings)) {
                relay.Down.ReadClosed = true;
            }
            const bool upOk = !relay.HostConnected || WriteDue(relay.Up, settings, now);
            const bool downOk = WriteDue(relay.Down, settings, now);
            // A side that closed ends the relay once what it sent has been passed on.
            const bool drained = relay.Up.Pending.empty() && relay.Down.Pending.empty();
            if (!upOk || !downOk || ((relay.Up.ReadClosed || relay.Down.ReadClosed) && drained)) {
                relay.Dead = true;
            }
        }
        relays.erase(std::remove_if(relays.begin(), relays.end(), [](const auto& r) { return r->Dead; }),
                     relays.end());
    }
    ::close(listener);
    return 0;
}
