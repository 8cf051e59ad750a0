#include "game_platform_standin.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// Both the writer and the search in AccountToken use this exact text, including the space after
// the colon; a file laid out without that space counts as having no token.
constexpr std::string_view TokenKey = "\"token\": \"";

// Sixteen random bytes become 32 hex digits, high half first: byte 0xA7 gives "a7". Hex needs no
// JSON escaping and cannot contain the quote that ends the token when it is read back.
std::string RandomToken() {
    std::array<unsigned char, 16> bytes{};
    std::ifstream random("/dev/urandom", std::ios::binary);
    random.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short read also fails the stream, so a partly filled array never becomes a token.
    if (!random) throw Foundation::IoError("No random source for the platform account.");
    static constexpr char Digits[] = "0123456789abcdef";
    std::string token;
    for (const unsigned char byte : bytes) {
        token.push_back(Digits[byte >> 4]);
        token.push_back(Digits[byte & 15]);
    }
    return token;
}

}  // namespace

GamePlatformStandin::GamePlatformStandin(std::filesystem::path executable, std::filesystem::path state,
                                         std::string account)
    : _executable(std::move(executable)), _state(std::move(state)), _account(std::move(account)) {}

GamePlatformStandin::~GamePlatformStandin() {
    if (_pid > 0) {
        ::kill(_pid, SIGTERM);
        // Waiting after the signal reaps the child, so no zombie remains; the destructor blocks
        // until it has exited.
        int status = 0;
        ::waitpid(_pid, &status, 0);
    }
}

// A relative XDG_DATA_HOME is ignored and HOME is tried next. The empty result is what Connect
// later rejects.
std::filesystem::path GamePlatformStandin::DefaultState(const std::string& account) {
    std::filesystem::path root;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && std::filesystem::path(data).is_absolute()) {
        root = data;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        root = std::filesystem::path(home) / ".local" / "share";
    } else {
        return {};
    }
    return root / "pellowick" / "platform-standin" / account;
}

std::string GamePlatformStandin::AccountToken() {
    const auto accounts = _state / "accounts.json";
    {
        // A missing file reads as empty text and falls through to creation. The inner scope closes
        // the reader before the same file is truncated.
        std::ifstream file(accounts);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (const auto at = text.find(TokenKey); at != std::string::npos) {
            const auto begin = at + TokenKey.size();
            const auto end = text.find('"', begin);
            // An empty or unterminated token is not accepted; a new file then replaces the old
            // one.
            if (end != std::string::npos && end > begin) return text.substr(begin, end - begin);
        }
    }
    std::filesystem::create_directories(_state);
    const std::string token = RandomToken();
    {
        std::ofstream file(accounts, std::ios::trunc);
        file << "{\"accounts\": [{\"id\": \"" << _account << "\", " << TokenKey << token << "\", \"name\": \""
             << _account << "\"}]}\n";
        if (!file) throw Foundation::IoError("The platform stand-in's accounts could not be written.");
    }
    // Replace sets exactly owner read and write, whatever mode the umask gave the new file.
    std::filesystem::permissions(accounts, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
    return token;
}

int GamePlatformStandin::Start() {
    int fds[2];
    if (::pipe(fds) != 0) throw Foundation::IoError("The platform stand-in could not be started.");
    std::vector<std::string> arguments{_executable.string(), "--state", _state.string(), "--port", "0"};
    // Made before the fork: the child of a threaded process only execs.
    std::vector<char*> argv;
    // These pointers refer into the strings of `arguments`, which must stay unchanged until execv.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Taken before the fork so the child has a value to compare with its own parent id.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw Foundation::IoError("The platform stand-in could not be started.");
    }
    if (pid == 0) {
        // The stand-in ends with the game, also when the game is killed outright.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent id reveals that case.
        if (::getppid() != parent) ::_exit(127);
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Stored before the child has answered, so the destructor also ends a child whose start is
    // reported as failed below.
    _pid = pid;
    ::close(fds[1]);
    std::string line;
    pollfd entry{fds[0], POLLIN, 0};
    // With the parent's write end closed, a child that exits early gives end of file instead of a
    // full wait. The ten seconds apply to each wait, not to the whole line; timeout, error and end
    // of file all leave the verdict to the prefix check.
    while (line.find('\n') == std::string::npos && ::poll(&entry, 1, 10000) > 0) {
        char buffer[64];
        const auto got = ::read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        line.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    if (line.rfind("listening ", 0) != 0) throw Foundation::IoError("The platform stand-in did not start.");
    // The prefix is 10 characters long, so "listening 40123" followed by a newline yields 40123.
    return std::atoi(line.c_str() + 10);
}

App::Services::GamePlatformKit GamePlatformStandin::Connect() {
    if (std::getenv("PELLOWICK_STANDIN_PORT") != nullptr) {
        try {
            return App::Services::ConnectStandinKit();
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "pellowick-game: no platform stand-in answers (%s); starting one\n", failure.what());
        }
    }
    if (_state.empty()) throw Foundation::IoError("No folder for the platform stand-in.");
    Networking::Kit::StandinKitOptions options;
    options.Account = _account;
    // The account file has to be in the state folder before the child is started over it.
    options.Token = AccountToken();
    if (_pid <= 0) _port = Start();
    options.Port = _port;
    std::printf("pellowick-game: the platform stand-in listens on 127.0.0.1:%d\n", options.Port);
    std::fflush(stdout);
    return App::Services::ConnectStandinKit(std::move(options));
}

}  // namespace Quorvane::Pellowick::Apps::Game
