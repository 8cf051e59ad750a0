// pellowick-platform-standin --state DIR [--port N] [--fault OP=CODE[:COUNT]]... [--hang OP[:COUNT]]...
//
// Our local stand-in for the online platform's services, on 127.0.0.1 only: accounts with friends and a
// compliance script, online-battle rooms, cloud archives, leaderboards, invitations, an analytics sink and the
// update check (see online/standin/standin_service.hpp for the state folder). Prints "listening <port>" once
// ready (port 0 picks a free one). A lost connection leaves its room as a lost player.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "online/standin/standin_wire.hpp"
#include "standin_service.hpp"

namespace {

using namespace Quorvane::Pellowick::Online::Standin;

constexpr std::size_t MaximumConnections = 64;
constexpr std::size_t MaximumPendingOutputBytes = 64 * 1024 * 1024;

struct Connection {
    int Socket = -1;
    FrameReader Reader;
    std::string Output;
};

int Usage() {
    std::fputs(
        "usage: pellowick-platform-standin --state DIR [--port N] [--fault OP=CODE[:COUNT]] [--hang OP[:COUNT]]\n",
        stderr);
    return 2;
}

bool ParseFault(const std::string& text, bool hang, StandinFault& fault) {
    try {
        std::string rest = text;
        if (!hang) {
            const auto equals = rest.find('=');
            if (equals == std::string::npos || equals == 0) return false;
            fault.Op = rest.substr(0, equals);
            rest = rest.substr(equals + 1);
            const auto colon = rest.find(':');
            fault.Code = std::stoi(rest.substr(0, colon));
            fault.Count = colon == std::string::npos ? 1 : std::stoi(rest.substr(colon + 1));
        } else {
            const auto colon = rest.find(':');
            fault.Op = rest.substr(0, colon);
            fault.Count = colon == std::string::npos ? 1 : std::stoi(rest.substr(colon + 1));
            fault.Hang = true;
        }
        return !fault.Op.empty() && fault.Count > 0;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string state;
    int port = 0;
    std::vector<StandinFault> faults;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        StandinFault fault;
        if (flag == "--state") {
            state = value;
        } else if (flag == "--port") {
            port = std::atoi(value.c_str());
        } else if ((flag == "--fault" || flag == "--hang") && ParseFault(value, flag == "--hang", fault)) {
            faults.push_back(fault);
        } else {
            return Usage();
        }
    }
    if (state.empty() || port < 0 || port > 65535) return Usage();
    ::signal(SIGPIPE, SIG_IGN);
    std::unique_ptr<StandinService> service;
    try {
        service = std::make_unique<StandinService>(state);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pellowick-platform-standin: %s\n", error.what());
        return 1;
    }
    for (auto& fault : faults) service->Inject(std::move(fault));

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0) {
        std::fputs("pellowick-platform-standin: cannot listen on 127.0.0.1\n", stderr);
        return 1;
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::printf("listening %d\n", ntohs(address.sin_port));
    std::fflush(stdout);

    std::map<std::uint64_t, Connection> connections;
    std::uint64_t nextConnection = 1;
    const auto deliver = [&connections](std::vector<StandinOutput> outputs) {
        for (auto& output : outputs) {
            const auto target = connections.find(output.Connection);
            if (target == connections.end()) continue;
            if (target->second.Output.size() > MaximumPendingOutputBytes) continue;  // a reader that stopped reading
            target->second.Output += EncodeFrame(output.Json);
        }
    };
    for (;;) {
        std::vector<pollfd> entries{{listener, POLLIN, 0}};
        std::vector<std::uint64_t> ids;
        for (const auto& [id, connection] : connections) {
            entries.push_back(
                {connection.Socket, static_cast<short>(POLLIN | (connection.Output.empty() ? 0 : POLLOUT)), 0});
            ids.push_back(id);
        }
        if (::poll(entries.data(), entries.size(), 1000) < 0) continue;
        if ((entries[0].revents & POLLIN) != 0) {
            const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (accepted >= 0 && connections.size() >= MaximumConnections) {
                ::close(accepted);
            } else if (accepted >= 0) {
                connections[nextConnection++].Socket = accepted;
            }
        }
        std::vector<std::uint64_t> lost;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            auto& connection = connections[ids[i]];
            const auto events = entries[i + 1].revents;
            if ((events & POLLOUT) != 0 && !connection.Output.empty()) {
                const auto n =
                    ::send(connection.Socket, connection.Output.data(), connection.Output.size(), MSG_NOSIGNAL);
                if (n > 0) connection.Output.erase(0, static_cast<std::size_t>(n));
            }
            if ((events & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            char buffer[64 * 1024];
            const auto got = ::recv(connection.Socket, buffer, sizeof buffer, 0);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            if (got <= 0) {
                lost.push_back(ids[i]);
                continue;
            }
            connection.Reader.Append(buffer, static_cast<std::size_t>(got));
            while (auto frame = connection.Reader.Next()) deliver(service->Handle(ids[i], *frame));
            if (connection.Reader.Broken()) lost.push_back(ids[i]);
        }
        for (const auto id : lost) {
            ::close(connections[id].Socket);
            connections.erase(id);
            deliver(service->Disconnected(id));
        }
    }
}
