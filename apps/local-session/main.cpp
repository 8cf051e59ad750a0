// pellowick-local-session: a store room of separate processes on one machine,
// a host and up to three guests over TCP on 127.0.0.1, or one host or guest of
// a local-network room. See local_session_arguments.hpp.

#include <csignal>
#include <optional>
#include <cstdio>
#include <string>
#include <vector>

#include "local_session_arguments.hpp"
#include "local_session_process.hpp"
#include "zadezi_session_arguments.hpp"

int main(int argc, char** argv) {
    using namespace Quorvane::Pellowick::Apps::LocalSession;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    // A ZadEzi room process (zadezi_session_arguments.hpp) takes the store switches too.
    std::optional<ZadEziSessionArguments> room;
    if (IsZadEziSessionCommandLine(arguments)) {
        room = ParseZadEziSessionArguments(arguments, error);
        if (!room) {
            std::fprintf(stderr, "pellowick-local-session: %s\n", error.c_str());
            return 2;
        }
    }
    const auto parsed = room ? std::optional(room->Store) : ParseLocalSessionArguments(arguments, error);
    if (!parsed) {
        std::fprintf(stderr, "pellowick-local-session: %s\n", error.c_str());
        return 2;
    }
    // Termination requests are taken by sigtimedwait on a watcher thread, never by a handler. A background
    // job starts with SIGINT ignored, which would discard it, so both get their default action back first.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    if (room) {
        return RunZadEziSessionProcess(*room);
    }
    if (parsed->Role == LocalSessionRole::WholeSession) {
        return RunWholeLocalSession(*parsed, "/proc/self/exe");
    }
    if (parsed->Store) {
        return RunStoreSessionProcess(*parsed);
    }
    const bool lan = parsed->Role == LocalSessionRole::LanHost || parsed->Role == LocalSessionRole::LanGuest;
    return lan ? RunLanSessionProcess(*parsed) : RunLocalSessionProcess(*parsed);
}
