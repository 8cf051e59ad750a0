/*
 * Runs the advert sandbox as a child process and talks to it over a Unix socket, one request line
 * and one reply line at a time. Call starts the process when there is no connection and drops both
 * after a failed exchange, so the next Call begins with a new process. Callers get token numbers
 * of the client's own, each stored with the sandbox's token and the generation of the process that
 * issued it. A token of an earlier generation is not sent to the present process, where the same
 * number may mean another advert.
 */
#include "features/rewarded_ads/integration/ad_sandbox_client.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

// Declared at global scope so that it names the C library's variable, which posix_spawn hands to
// the child as its environment.
extern char** environ;

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {

namespace {

namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
using Shared::IsolatedAdFlags;

constexpr int ReplyTimeoutMs = 2000;

AdSandboxRequest Op(const char* op, std::int32_t token = 0) {
    AdSandboxRequest request;
    request.op = op;
    request.token = token;
    return request;
}

int Connect(const std::string& path) {
    sockaddr_un address{};
    // The path needs room for its closing zero byte too: with the 108 bytes that sun_path has on
    // Linux, 107 characters still fit.
    if (path.size() >= sizeof address.sun_path) {
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

AdSandboxClient::AdSandboxClient(std::string executable, std::string directory, std::string scenario,
                                 std::int64_t videoMs)
    : Scenario(std::move(scenario)), VideoMs(videoMs), _executable(std::move(executable)),
      _directory(std::move(directory)) {}

AdSandboxClient::~AdSandboxClient() {
    Drop();
}

// Can be called in any state, since both handles are reset once dealt with. The check for a
// positive pid matters: kill with 0 would signal the game's own process group. waitpid blocks
// until the child has ended and leaves no zombie.
void AdSandboxClient::Drop() {
    if (_socket >= 0) {
        ::close(_socket);
        _socket = -1;
    }
    if (_pid > 0) {
        ::kill(_pid, SIGTERM);
        ::waitpid(_pid, nullptr, 0);
        _pid = 0;
    }
    // Half a reply from the old process must not be read as the start of the new one's first
    // answer.
    _buffer.clear();
}

// An open socket counts as running without a probe; a process that has died is noticed by the
// exchange in Call. Tokens are kept across a restart, and the raised generation marks them as
// lost.
bool AdSandboxClient::Ensure() {
    if (_socket >= 0) {
        return true;
    }
    Drop();
    // A socket file left by an earlier process would keep a new one from binding to the same path,
    // so it is removed before the spawn.
    const auto socketPath = _directory + "/sandbox.sock";
    ::unlink(socketPath.c_str());
    std::vector<std::string> args{_executable, "--socket", socketPath, "--receipts", _directory + "/receipts",
                                  "--parent", std::to_string(::getpid())};
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // The sandbox starts with no signal blocked and default dispositions: a game that waits for its signals with
    // them blocked must not hand that mask on, or the sandbox would never end on SIGTERM (and Drop would wait).
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, _executable.c_str(), nullptr, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself instead of setting errno, so anything but 0 is a
    // failure.
    if (spawned != 0) {
        return false;
    }
    _pid = pid;
    ++_generation;
    // The spawn returns before the child listens, so connecting is tried up to 200 times, 10 ms
    // apart, about 2 seconds in all.
    for (int attempt = 0; attempt < 200 && _socket < 0; ++attempt) {
        _socket = Connect(socketPath);
        if (_socket < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (_socket < 0) {
        Drop();
        return false;
    }
    return true;
}

// Any failure drops the process, because a reply that came late would otherwise be taken for the
// answer to the next request. The failed request is not repeated; the caller gets nullopt.
std::optional<AdSandboxReply> AdSandboxClient::Call(const AdSandboxRequest& request) {
    if (!Ensure()) {
        return std::nullopt;
    }
    const auto line = RecordJson::Write(request) + "\n";
    std::size_t sent = 0;
    // send may take only part of the line: if 4096 of 5000 bytes go out, the next pass sends the
    // remaining 904. MSG_NOSIGNAL turns a closed connection into an error return where SIGPIPE
    // could end the game.
    while (sent < line.size()) {
        const auto n = ::send(_socket, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            Drop();
            return std::nullopt;
        }
        sent += static_cast<std::size_t>(n);
    }
    // The timeout covers each wait for bytes, not the whole reply. A timeout counts as -1 and a
    // closed connection gives 0, and both drop the process. The size is checked before the append,
    // so the buffer can pass the limit by one chunk at most.
    while (_buffer.find('\n') == std::string::npos) {
        pollfd ready{_socket, POLLIN, 0};
        char chunk[4096];
        const auto n = ::poll(&ready, 1, ReplyTimeoutMs) == 1 ? ::recv(_socket, chunk, sizeof chunk, 0) : -1;
        if (n <= 0 || _buffer.size() > MaximumAdSandboxLineBytes) {
            Drop();
            return std::nullopt;
        }
        _buffer.append(chunk, static_cast<std::size_t>(n));
    }
    const auto end = _buffer.find('\n');
    const auto text = _buffer.substr(0, end);
    // Removes the line feed as well; bytes after it stay for the next call.
    _buffer.erase(0, end + 1);
    AdSandboxReply reply;
    if (!RecordJson::TryReadObject(text, reply)) {
        Drop();
        return std::nullopt;
    }
    return reply;
}

std::int32_t AdSandboxClient::Start(const MediationSettings& settings) {
    auto request = Op("start");
    request.scenario = Scenario;
    request.context = ReceiptContext;
    request.space = settings.RewardedSpaceId;
    request.videoMs = VideoMs;
    const auto reply = Call(request);
    if (!reply || !reply->ok || reply->token <= 0) {
        return 0;
    }
    // A restarted sandbox may give out the same numbers again, so callers get one from a counter
    // that runs on across restarts. The generation is read after Call, which may have just started
    // the process.
    const auto token = ++_nextToken;
    _tokens[token] = {_generation, reply->token};
    return token;
}

// An unknown or released token gives nullopt. A known one gets an answer in every case: the
// sandbox's state under the caller's number, or else a terminal failure, so that a caller waiting
// for the end does not wait forever.
std::optional<IsolatedAdState> AdSandboxClient::ReadState(std::int32_t token) {
    const auto issued = _tokens.find(token);
    if (issued == _tokens.end()) {
        return std::nullopt;
    }
    // Both checks are needed: after a drop the generation is still the same until the next start,
    // and after a restart the socket is open again.
    if (issued->second.Generation == _generation && _socket >= 0) {
        const auto reply = Call(Op("readState", issued->second.SandboxToken));
        if (reply && reply->state) {
            auto state = *reply->state;
            state.token = token;
            return state;
        }
    }
    // The process that served the request is gone.
    IsolatedAdState lost;
    lost.token = token;
    lost.flags = IsolatedAdFlags::Started | IsolatedAdFlags::Failed | IsolatedAdFlags::Terminal;
    lost.error = static_cast<std::int32_t>(Shared::IsolatedAdError::BinderDied);
    return lost;
}

// Without a live process there is nothing to cancel, and the socket check keeps Call from starting
// one just for this.
void AdSandboxClient::Cancel(std::int32_t token) {
    if (const auto it = _tokens.find(token);
        it != _tokens.end() && it->second.Generation == _generation && _socket >= 0) {
        Call(Op("cancel", it->second.SandboxToken));
    }
}

void AdSandboxClient::Release(std::int32_t token) {
    if (const auto it = _tokens.find(token); it != _tokens.end()) {
        if (it->second.Generation == _generation && _socket >= 0) {
            Call(Op("release", it->second.SandboxToken));
        }
        // Forgotten even when the process is gone or the call fails; from here on ReadState
        // answers nullopt for this token.
        _tokens.erase(it);
    }
}

void AdSandboxClient::Detach(std::int32_t token) {
    if (const auto it = _tokens.find(token);
        it != _tokens.end() && it->second.Generation == _generation && _socket >= 0) {
        Call(Op("detach", it->second.SandboxToken));
    }
}

// Gives the sandbox's own number only while the process that issued it is still connected; it
// serves both the advert and the continuity tokens.
std::optional<std::int32_t> AdSandboxClient::Live(const std::map<std::int32_t, Issued>& tokens,
                                                 std::int32_t token) const {
    const auto it = tokens.find(token);
    if (it == tokens.end() || it->second.Generation != _generation || _socket < 0) {
        return std::nullopt;
    }
    return it->second.SandboxToken;
}

// Continuity tokens have their own counter and map, so the same number can also stand for an
// advert from Start.
std::int32_t AdSandboxClient::BeginAd(bool hasMultiplayerRoom) {
    auto request = Op("beginAd");
    request.room = hasMultiplayerRoom;
    const auto reply = Call(request);
    if (!reply || !reply->ok || reply->token <= 0) {
        return 0;
    }
    const auto token = ++_nextContinuity;
    _continuities[token] = {_generation, reply->token};
    return token;
}

// An unknown token, a lost process and a refused call all give the same 2.
std::int32_t AdSandboxClient::AdState(std::int32_t token) {
    const auto live = Live(_continuities, token);
    if (!live) {
        return 2;
    }
    const auto reply = Call(Op("adState", *live));
    return reply && reply->ok ? reply->value : 2;
}

void AdSandboxClient::EndAd(std::int32_t token) {
    // Looked up before the erase, which removes the entry this needs. A known token whose process
    // is gone is just forgotten.
    const auto live = Live(_continuities, token);
    const bool known = _continuities.erase(token) > 0;
    if (known) {
        if (live) {
            Call(Op("endAd", *live));
        }
    } else if (_socket >= 0) {
        Call(Op("endAd", 0));  // a second end: the running sandbox counts it as gated
    }
}

// Needs no token, so unlike Cancel or Detach it starts the sandbox when none is running. The reply
// is ignored.
void AdSandboxClient::PrepareGameInput() {
    Call(Op("prepareGameInput"));
}

bool AdSandboxClient::ConsumeRoomTimeout() {
    const auto reply = Call(Op("consumeRoomTimeout"));
    return reply && reply->ok;
}

std::optional<AdVideoFrame> AdSandboxClient::ReadFrame(std::int32_t token) {
    const auto live = Live(_tokens, token);
    if (!live) {
        return std::nullopt;
    }
    const auto reply = Call(Op("frame", *live));
    if (!reply || !reply->frame) {
        return std::nullopt;
    }
    auto frame = *reply->frame;
    frame.token = token;
    return frame;
}

// Starts the sandbox if needed. A failed call gives an empty list, which the caller cannot tell
// from having no receipts.
std::vector<std::string> AdSandboxClient::ReadRewardReceipts(std::int64_t maxAgeMs) {
    auto request = Op("receipts");
    request.maxAgeMs = maxAgeMs;
    const auto reply = Call(request);
    return reply ? reply->lines : std::vector<std::string>{};
}

bool AdSandboxClient::AckRewardReceipt(const std::string& ticket, const std::string& accountHash,
                                       const std::string& storeKey) {
    auto request = Op("ack");
    request.ticket = ticket;
    request.accountHash = accountHash;
    request.storeKey = storeKey;
    const auto reply = Call(request);
    return reply && reply->ok;
}

std::optional<Shared::AdGapBatch> AdSandboxClient::ReadGapBatch(const std::string& stream) {
    // Any name but "surface" means the gap events; AdSandboxGapSource lets only "surface" and
    // "child" through.
    const auto reply = Call(Op(stream == "surface" ? "surfaceEvents" : "gapEvents"));
    return reply ? reply->batch : std::nullopt;
}

bool AdSandboxClient::AckGapBatch(const std::string& batchId, const std::string& stream) {
    auto request = Op(stream == "surface" ? "ackSurface" : "ackGap");
    request.batchId = batchId;
    const auto reply = Call(request);
    return reply && reply->ok;
}

std::optional<Shared::AdGapBatch> AdSandboxGapSource::ReadPending(const std::string& stream) {
    if (stream != "surface" && stream != "child") {
        throw Foundation::ArgumentError("stream", "stream");
    }
    return _client.ReadGapBatch(stream);
}

bool AdSandboxGapSource::Acknowledge(const std::string& stream, const std::string& batchId) {
    if (stream != "surface" && stream != "child") {
        throw Foundation::ArgumentError("stream", "stream");
    }
    return _client.AckGapBatch(batchId, stream);
}

Shared::AdRuntimeEnvironment AdSandboxGapSource::ReadEnvironment() {
    // Answered without asking the sandbox: the pid is that of the calling process, not of the
    // child.
    return {"ad-sandbox", "linux", "false", false, static_cast<std::int32_t>(::getpid())};
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
