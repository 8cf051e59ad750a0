// pellowick-platform-standin --state DIR [--port N] [--runtime-file FILE] [--idle-exit SECONDS] [--for-tests]
//                            [--fault OP=CODE[:COUNT]]... [--hang OP[:COUNT]]...
//
// Our local stand-in for the online platform's services, on 127.0.0.1 only: accounts with friends and a
// compliance script, online-battle rooms, cloud archives, leaderboards, invitations, an analytics sink and the
// update check (see standin_service.hpp for the state folder), and on the same port the accounts' avatar pictures
// over HTTP (standin_avatars.hpp). Prints "listening <port>" once ready (port 0 picks
// a free one). A lost connection leaves its room as a lost player; so does one that stops reading its answers
// (a backlog over 64 MiB closes it).
//
// The stand-in serves the user who owns the accounts first: any local user may connect, so a connection that has
// not signed in (a stranger's, or an avatar request) has a budget of its own and little of everything. It is
// closed when it has not signed in within SignInWindow; at most MaximumStrangers are open at once (a new one
// closes the oldest, so idle ones never keep the owner out); its frames are at most a log-in request
// (MaximumLoginFrameBytes, checked on the length before any byte of the frame is kept) and its unsent answers at
// most MaximumStrangerPendingBytes. Signed-in connections (at most 64, the service's count) never wait for a
// stranger's place.
//
// --runtime-file: written (0600, {"pid", "port"}) before "listening" is printed, so that every game of the user
// finds this one; the stand-in ends once the file no longer names it, and removes it when it ends by itself.
// --idle-exit: ends after that many seconds without a connection. --for-tests: answers the admin operations.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/crypto/random.hpp"
#include "online/standin/standin_wire.hpp"
#include "standin_avatars.hpp"
#include "standin_service.hpp"

namespace {

using namespace Quorvane::Pellowick::Online::Standin;

constexpr std::size_t MaximumStrangers = 32;
constexpr std::chrono::seconds SignInWindow{5};
constexpr std::size_t MaximumPendingOutputBytes = 64 * 1024 * 1024;
constexpr std::size_t MaximumStrangerPendingBytes = 64 * 1024;

struct Connection {
    int Socket = -1;
    std::chrono::steady_clock::time_point Opened;
    bool SignedIn = false;  // has signed in since it opened (the service's word): the owner's
    FrameReader Reader{MaximumLoginFrameBytes};
    std::string Output;
    // Until its first four bytes tell, a connection may be the image host's (HTTP) or the wire's.
    bool Decided = false;
    bool Http = false;
    std::string Head;    // the bytes before that, or the HTTP request so far
    bool Closing = false;  // the HTTP answer is queued: closed once it is sent
};

volatile sig_atomic_t Terminated = 0;

int Usage() {
    std::fputs("usage: pellowick-platform-standin --state DIR [--port N] [--runtime-file FILE] [--idle-exit SECONDS]"
               " [--for-tests] [--fault OP=CODE[:COUNT]] [--hang OP[:COUNT]]\n",
               stderr);
    return 2;
}

std::string RuntimeRecord(int port) {
    return "{\"pid\": " + std::to_string(::getpid()) + ", \"port\": " + std::to_string(port) + "}\n";
}

// Made 0600 from the start, then moved in whole.
bool WriteRuntimeFile(const std::filesystem::path& file, const std::string& text) {
    const auto temporary = file.string() + "." + std::to_string(::getpid()) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool RuntimeFileNamesUs(const std::filesystem::path& file, const std::string& text) {
    std::ifstream in(file, std::ios::binary);
    const std::string found((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return found == text;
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
    std::filesystem::path runtimeFile;
    int port = 0;
    int idleExit = 0;
    StandinServiceOptions options;
    std::vector<StandinFault> faults;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--for-tests") {
            options.ForTests = true;
            continue;
        }
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        StandinFault fault;
        if (flag == "--state") {
            state = value;
        } else if (flag == "--port") {
            port = std::atoi(value.c_str());
        } else if (flag == "--runtime-file") {
            runtimeFile = value;
        } else if (flag == "--idle-exit") {
            idleExit = std::atoi(value.c_str());
        } else if ((flag == "--fault" || flag == "--hang") && ParseFault(value, flag == "--hang", fault)) {
            faults.push_back(fault);
        } else {
            return Usage();
        }
    }
    if (state.empty() || port < 0 || port > 65535 || idleExit < 0) return Usage();
    ::signal(SIGPIPE, SIG_IGN);
    struct sigaction termination {};
    termination.sa_handler = [](int) { Terminated = 1; };
    ::sigaction(SIGTERM, &termination, nullptr);
    ::sigaction(SIGINT, &termination, nullptr);
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0) {
        std::fputs("pellowick-platform-standin: cannot listen on 127.0.0.1\n", stderr);
        return 1;
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    options.AvatarPort = ntohs(address.sin_port);
    std::unique_ptr<StandinService> service;
    try {
        options.AvatarKey = Quorvane::Pellowick::Crypto::NewRandomHexId128();
        service = std::make_unique<StandinService>(state, options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pellowick-platform-standin: %s\n", error.what());
        return 1;
    }
    for (auto& fault : faults) service->Inject(std::move(fault));
    const std::string record = RuntimeRecord(ntohs(address.sin_port));
    if (!runtimeFile.empty() && !WriteRuntimeFile(runtimeFile, record)) {
        std::fprintf(stderr, "pellowick-platform-standin: cannot write %s\n", runtimeFile.c_str());
        return 1;
    }
    std::printf("listening %d\n", ntohs(address.sin_port));
    std::fflush(stdout);
    const auto leave = [&] {
        if (!runtimeFile.empty() && RuntimeFileNamesUs(runtimeFile, record)) ::unlink(runtimeFile.c_str());
        return 0;
    };
    using Clock = std::chrono::steady_clock;
    auto idleSince = Clock::now();
    auto leaseChecked = Clock::now();

    std::map<std::uint64_t, Connection> connections;
    std::uint64_t nextConnection = 1;
    // A connection whose backlog passes the limit stopped reading: it is closed (and leaves its room as lost)
    // rather than left waiting for answers that are never sent.
    std::vector<std::uint64_t> stalled;
    const auto deliver = [&connections, &stalled](std::vector<StandinOutput> outputs) {
        for (auto& output : outputs) {
            const auto target = connections.find(output.Connection);
            if (target == connections.end()) continue;
            const auto limit = target->second.SignedIn ? MaximumPendingOutputBytes : MaximumStrangerPendingBytes;
            if (target->second.Output.size() > limit) continue;
            target->second.Output += EncodeFrame(output.Json);
            if (target->second.Output.size() > limit) stalled.push_back(output.Connection);
        }
    };
    const auto drop = [&](std::uint64_t id) {
        const auto found = connections.find(id);
        if (found == connections.end()) return;
        ::close(found->second.Socket);
        connections.erase(found);
        deliver(service->Disconnected(id));
    };
    for (;;) {
        if (Terminated != 0) return leave();
        if (!runtimeFile.empty() && Clock::now() - leaseChecked > std::chrono::seconds(1)) {
            leaseChecked = Clock::now();
            if (!RuntimeFileNamesUs(runtimeFile, record)) return 0;  // removed, or another stand-in took over
        }
        if (!connections.empty()) idleSince = Clock::now();
        if (idleExit > 0 && Clock::now() - idleSince > std::chrono::seconds(idleExit)) return leave();
        std::vector<pollfd> entries{{listener, POLLIN, 0}};
        std::vector<std::uint64_t> ids;
        for (const auto& [id, connection] : connections) {
            entries.push_back(
                {connection.Socket, static_cast<short>(POLLIN | (connection.Output.empty() ? 0 : POLLOUT)), 0});
            ids.push_back(id);
        }
        if (::poll(entries.data(), entries.size(), 1000) < 0) continue;
        const auto now = Clock::now();
        const auto strangers = [&connections] {
            std::vector<std::uint64_t> found;  // oldest first: the ids grow
            for (const auto& [id, connection] : connections) {
                if (!connection.SignedIn) found.push_back(id);
            }
            return found;
        };
        if ((entries[0].revents & POLLIN) != 0) {
            for (int accepted; (accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
                if (const auto waiting = strangers(); waiting.size() >= MaximumStrangers) drop(waiting.front());
                auto& connection = connections[nextConnection++];
                connection.Socket = accepted;
                connection.Opened = now;
            }
        }
        std::vector<std::uint64_t> lost;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const auto found = connections.find(ids[i]);
            if (found == connections.end()) continue;  // closed for a newer stranger
            auto& connection = found->second;
            const auto events = entries[i + 1].revents;
            if ((events & POLLOUT) != 0 && !connection.Output.empty()) {
                const auto n =
                    ::send(connection.Socket, connection.Output.data(), connection.Output.size(), MSG_NOSIGNAL);
                if (n > 0) connection.Output.erase(0, static_cast<std::size_t>(n));
                if (connection.Closing && connection.Output.empty()) {
                    lost.push_back(ids[i]);
                    continue;
                }
            }
            if ((events & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            char buffer[64 * 1024];
            const auto got = ::recv(connection.Socket, buffer, sizeof buffer, 0);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            if (got <= 0) {
                lost.push_back(ids[i]);
                continue;
            }
            if (!connection.Decided) {
                connection.Head.append(buffer, static_cast<std::size_t>(got));
                if (connection.Head.size() < 4 && StandinAvatars::MayBeHttp(connection.Head)) continue;
                connection.Decided = true;
                connection.Http = StandinAvatars::MayBeHttp(connection.Head);
                if (!connection.Http) {
                    connection.Reader.Append(connection.Head.data(), connection.Head.size());
                    connection.Head.clear();
                }
            } else if (connection.Http) {
                connection.Head.append(buffer, static_cast<std::size_t>(got));
            } else {
                connection.Reader.Append(buffer, static_cast<std::size_t>(got));
            }
            if (connection.Http) {
                // One request a connection; anything after its blank line is ignored.
                if (connection.Closing) continue;
                const auto end = connection.Head.find("\r\n\r\n");
                if (end == std::string::npos) {
                    if (connection.Head.size() > StandinAvatars::MaximumHeadBytes) lost.push_back(ids[i]);
                    continue;
                }
                connection.Output = StandinAvatars::Answer(
                    std::string_view(connection.Head).substr(0, end), options.AvatarKey,
                    [&service](std::string_view openId) { return service->KnowsOpenId(openId); });
                connection.Closing = true;
                continue;
            }
            while (auto frame = connection.Reader.Next()) {
                auto outputs = service->Handle(ids[i], *frame);
                if (!connection.SignedIn && service->HasSignedIn(ids[i])) {
                    connection.SignedIn = true;
                    connection.Reader.SetLimit(MaximumFrameBytes);
                }
                deliver(std::move(outputs));
            }
            if (connection.Reader.Broken()) lost.push_back(ids[i]);
        }
        for (const auto id : strangers()) {
            if (now - connections.at(id).Opened > SignInWindow) lost.push_back(id);
        }
        for (const auto id : lost) drop(id);
        // Dropping one may push to others past their limit in turn.
        while (!stalled.empty()) {
            const auto id = stalled.back();
            stalled.pop_back();
            drop(id);
        }
    }
}
