#include "platform/game_platform_standin.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"
#include "features/social/shared/room_player_rules.hpp"
#include "platform/game_standin_accounts.hpp"
#include "online/standin/standin_client.hpp"
#include "online/standin/standin_wire.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using namespace std::chrono_literals;

// Seconds the started stand-in stays after its last connection.
constexpr const char* IdleExitSeconds = "60";

struct RuntimeRecord {
    pid_t Pid = 0;
    int Port = 0;
};

// "daemon.json" when it is this user's own regular file naming a process and a port.
std::optional<RuntimeRecord> ReadRuntime(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    std::string text;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::getuid() && status.st_size < 4096) {
        char buffer[4096];
        const auto got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) text.assign(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    const auto parsed = Json::Read(text);
    if (!parsed.Root) return std::nullopt;
    const auto pid = Online::Standin::IntegerMember(*parsed.Root, "pid");
    const auto port = Online::Standin::IntegerMember(*parsed.Root, "port");
    if (!pid || !port || *pid <= 1 || *port <= 0 || *port > 65535) return std::nullopt;
    return RuntimeRecord{static_cast<pid_t>(*pid), static_cast<int>(*port)};
}

// Whether 127.0.0.1:port is a listening socket of this user (the kernel's socket table): a port another user took
// over after the stand-in ended is not trusted with the account's token.
bool ListensForThisUser(int port) {
    std::ifstream table("/proc/net/tcp");
    char local[32];
    std::snprintf(local, sizeof local, "%08X:%04X", static_cast<unsigned>(htonl(INADDR_LOOPBACK)),
                  static_cast<unsigned>(port));
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state, queues, timer, retransmits;
        unsigned long uid = 0;
        if (!(fields >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
        if (address == local && state == "0A") return uid == ::getuid();
    }
    return false;
}

// The stand-in answers a log-in without an account as it answers every unknown one.
bool AnswersAsStandin(int port) {
    try {
        Online::Standin::StandinClient probe(port);
        const auto answer = probe.Call("login", {}, 3s);
        probe.Close();
        return !answer.Ok && answer.Code == Online::Standin::StandinCode::Authentication;
    } catch (const std::exception&) {
        return false;
    }
}

// Earlier games ran a stand-in of their own per profile, over "<state>/<profile>": that profile's cloud archives
// move into the shared folder's cloud (an account's folder already there is left as it is).
void MoveEarlierCloud(const std::filesystem::path& state, const std::string& account) {
    std::error_code failed;
    const auto earlier = state / account / "cloud";
    if (account == "cloud" || !std::filesystem::is_directory(earlier, failed)) return;
    std::filesystem::create_directories(state / "cloud", failed);
    for (const auto& entry : std::filesystem::directory_iterator(earlier, failed)) {
        const auto target = state / "cloud" / entry.path().filename();
        if (std::filesystem::exists(target, failed)) continue;
        std::filesystem::rename(entry.path(), target, failed);
        if (failed) {
            std::fprintf(stderr, "pellowick-game: the cloud archives in %s stay there: %s\n",
                         entry.path().c_str(), failed.message().c_str());
        }
    }
}

}  // namespace

GamePlatformStandin::GamePlatformStandin(std::filesystem::path executable, std::filesystem::path state,
                                         std::string account)
    : _executable(std::move(executable)), _state(std::move(state)), _account(std::move(account)) {}

std::filesystem::path GamePlatformStandin::DefaultState() {
    std::filesystem::path root;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && std::filesystem::path(data).is_absolute()) {
        root = data;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        root = std::filesystem::path(home) / ".local" / "share";
    } else {
        return {};
    }
    return root / "pellowick" / "platform-standin";
}

int GamePlatformStandin::Start() {
    const auto log = _state / "daemon.log";
    const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int fds[2] = {-1, -1};
    if (output < 0 || input < 0 || ::pipe2(fds, O_CLOEXEC) != 0) {
        for (const int fd : {output, input, fds[0], fds[1]}) {
            if (fd >= 0) ::close(fd);
        }
        throw Foundation::IoError("The platform stand-in could not be started.");
    }
    const std::string runtime = (_state / "daemon.json").string();
    std::vector<std::string> arguments{_executable.string(), "--state",     _state.string(), "--port",
                                       "0",                  "--runtime-file", runtime,       "--idle-exit",
                                       IdleExitSeconds};
    // Made before the fork: the children of a threaded process only call what is safe there.
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // A session of its own, and a grandchild of the game: it outlives the game, whose end does not signal it.
        ::setsid();
        const pid_t daemon = ::fork();
        if (daemon != 0) ::_exit(daemon < 0 ? 127 : 0);
        ::dup2(input, STDIN_FILENO);
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        ::close_range(3, ~0U, 0);  // nothing of the game's (a test's pipes among them) is held open
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    ::close(output);
    ::close(input);
    if (child < 0) {
        ::close(fds[0]);
        throw Foundation::IoError("The platform stand-in could not be started.");
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::string line;
    pollfd entry{fds[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && ::poll(&entry, 1, 10000) > 0) {
        char buffer[64];
        const auto got = ::read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        line.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    if (line.rfind("listening ", 0) != 0) {
        throw Foundation::IoError("The platform stand-in did not start (see " + log.string() + ").");
    }
    return std::atoi(line.c_str() + 10);
}

int GamePlatformStandin::FindOrStart() {
    // Under the lock: a game starting at the same moment waits, then finds the one started here.
    StandinFileLock lock(_state / "daemon.lock");
    if (const auto running = ReadRuntime(_state / "daemon.json");
        running && ::kill(running->Pid, 0) == 0 && ListensForThisUser(running->Port) &&
        AnswersAsStandin(running->Port)) {
        _started = false;
        return running->Port;
    }
    const int port = Start();
    _started = true;
    return port;
}

App::Services::GamePlatformKit GamePlatformStandin::Connect() {
    // The kit hands the cards it shows to the window, which draws them and tells the kit when one closes.
    const auto connect = [cards = _cards](Networking::Kit::StandinKitOptions options) {
        options.ProfileShown = [cards](const Networking::Kit::StandinProfileCard& card) { cards->Shown(card); };
        options.InvitationArrived = [](const std::string& from, const std::string& roomId) {
            std::printf("pellowick-game: the platform stand-in delivered an invitation from %s to room %s\n",
                        from.c_str(), roomId.empty() ? "-" : roomId.c_str());
            std::fflush(stdout);
        };
        const char* named = std::getenv("PELLOWICK_STANDIN_PORT");
        const int port = options.Port > 0 ? options.Port : named != nullptr ? std::atoi(named) : 0;
        auto kit = std::make_shared<Networking::Kit::StandinKit>(std::move(options));
        // The stand-in's pictures of its accounts are the room's avatars (its own port only, see the rule).
        if (port > 0 && port <= 65535) {
            Features::RoomPlayers::Shared::RoomPlayerAvatarUrl::AdmitLocalImageHost(static_cast<std::uint16_t>(port));
        }
        cards->SetKit(kit);
        auto* raw = kit.get();
        return App::Services::GamePlatformKit{raw->Services(), kit, [raw] { raw->DetachCallbacks(); }};
    };
    if (std::getenv("PELLOWICK_STANDIN_PORT") != nullptr) {
        try {
            return connect({});
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "pellowick-game: no platform stand-in answers (%s); using the machine's\n",
                         failure.what());
        }
    }
    if (_state.empty()) throw Foundation::IoError("No folder for the platform stand-in.");
    std::filesystem::create_directories(_state);
    std::filesystem::permissions(_state, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    Networking::Kit::StandinKitOptions options;
    options.Account = _account;
    options.Token = StandinAccountToken(_state / "accounts.json", _account);
    MoveEarlierCloud(_state, _account);
    options.Port = FindOrStart();
    std::printf("pellowick-game: the platform stand-in listens on 127.0.0.1:%d (%s)\n", options.Port,
                _started ? "started by this game" : "already running");
    std::fflush(stdout);
    return connect(std::move(options));
}

}  // namespace Quorvane::Pellowick::Apps::Game
