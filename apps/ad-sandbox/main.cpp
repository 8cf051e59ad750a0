// pellowick-ad-sandbox --socket PATH --receipts DIR [--parent PID]
//
// Serves one game process over a Unix-domain socket (one JSON request per line, one reply per line) and exits
// when its parent is gone or the socket cannot be made.

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ad_sandbox_continuity.hpp"
#include "ad_sandbox_receipts.hpp"
#include "ad_sandbox_rounds.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace {

namespace RecordJson = Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;
using namespace Quorvane::Pellowick;

// Wall-clock time, because receipt ages are measured against times written by earlier processes,
// which a steady clock could not be compared with.
std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Returns the listening descriptor or -1. Any file already at the path is unlinked first, as bind
// fails on an existing name.
int Listen(const std::string& path) {
    sockaddr_un address{};
    // The path needs room for its terminating zero: with a 108-byte sun_path, 107 characters is
    // the longest accepted.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
        return -1;
    }
    return fd;
}

// Loops because send may take only part of the line. MSG_NOSIGNAL turns a vanished client into an
// error return instead of a SIGPIPE that would end the process.
bool SendLine(int fd, const std::string& text) {
    const auto line = text + "\n";
    std::size_t sent = 0;
    while (sent < line.size()) {
        const auto n = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string socketPath;
    std::string receiptsDir;
    int parent = 0;
    // Arguments are read in pairs, so a last key without a value is ignored. A --parent value that
    // is not a number becomes 0, which turns the parent check off.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--socket") socketPath = argv[i + 1];
        else if (key == "--receipts") receiptsDir = argv[i + 1];
        else if (key == "--parent") parent = std::atoi(argv[i + 1]);
    }
    const int listener = Listen(socketPath);
    // Remembers which file our bind created, for the comparison at exit.
    struct stat bound {};
    ::stat(socketPath.c_str(), &bound);
    if (listener < 0 || receiptsDir.empty()) {
        std::fprintf(stderr, "pellowick-ad-sandbox: usage: --socket PATH --receipts DIR [--parent PID]\n");
        return 2;
    }
    AdSandbox::ReceiptStore receipts(receiptsDir);
    AdSandbox::Rounds rounds(receipts, parent);
    AdSandbox::Continuity continuity;
    int client = -1;
    std::string buffer;
    // When the parent dies the kernel gives this process a new one, so getppid stops matching and
    // the loop ends.
    while (parent == 0 || ::getppid() == parent) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {client, POLLIN, 0}};
        ::poll(fds, client >= 0 ? 2 : 1, 20);
        // The 20 ms poll timeout keeps rounds moving and the parent check running when no request
        // arrives.
        rounds.Tick(NowMs());
        if (fds[0].revents & POLLIN) {
            const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (accepted >= 0) {
                // One client at a time: a new connection replaces the old one, and clearing the
                // buffer keeps half a line from the old client out of the new one's first request.
                // Rounds and holds survive the change.
                if (client >= 0) ::close(client);
                client = accepted;
                buffer.clear();
            }
            // The poll result in fds[1] belongs to the previous client, so the new one is read on
            // the next pass.
            continue;
        }
        if (client < 0 || !(fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            continue;
        }
        char chunk[4096];
        const auto n = ::recv(client, chunk, sizeof chunk, 0);
        // The size is tested before appending, so the buffer can pass the limit by up to one chunk
        // before the connection is closed.
        if (n <= 0 || buffer.size() > Features::RewardedAds::Integration::MaximumAdSandboxLineBytes) {
            ::close(client);
            client = -1;
            continue;
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
        // One read may hold several requests or only part of one. Complete lines are answered in
        // order and the rest waits for more data.
        for (auto end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n')) {
            const auto line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            Features::RewardedAds::Integration::AdSandboxRequest request;
            Features::RewardedAds::Integration::AdSandboxReply reply;
            if (RecordJson::TryReadObject(line, request)) {
                // Operations that Continuity does not claim go to Rounds, which also answers the
                // unknown ones.
                reply = AdSandbox::Continuity::Handles(request.op) ? continuity.Handle(request, NowMs())
                                                                   : rounds.Handle(request, NowMs());
            } else {
                reply.error = "malformed request";
            }
            if (!SendLine(client, RecordJson::Write(reply))) {
                ::close(client);
                client = -1;
                break;
            }
        }
    }
    // A later sandbox of the same game may have bound the path meanwhile: only our own socket goes.
    struct stat now {};
    // An inode number is unique only within its device, so both must match.
    if (::stat(socketPath.c_str(), &now) == 0 && now.st_ino == bound.st_ino && now.st_dev == bound.st_dev) {
        ::unlink(socketPath.c_str());
    }
    return 0;
}
