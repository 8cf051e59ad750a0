// The real headless host's frame (LiveHeadlessHost): one store day of pellowick-local-session, a host and three
// bot guests as processes of their own, over the crowded content of bench/crowded_store.sh (60 customers in the
// store at once). The host runs its own loop as it does for a player: paced at 60 Hz by the real-time loop, with
// its bot driver, the delivery trucks, the checkpoint capture, the personal-progress save and its log lines. The
// row reports the frame line the host prints of itself once the day has closed, read back with the reader of the
// code that writes it: its main thread's thread-CPU p50 and p99 a frame while the store was open, its heap
// allocations a frame and the bytes a guest a second, beside LiveStoreDayRoom's figures for the same store measured
// in process. So the row and `bash bench/crowded_store.sh program PATH` are one measurement: the same program, the
// same frames, the same statistics. PWK_LIVE_HOST_PROGRAM=PATH runs the program at PATH (a copy of a build, so that
// a rebuild during the day changes nothing) instead of the build's own. Beside the figures: the machine's 1-minute
// load average when the day started and when it ended. About three minutes a repetition.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/foundation/diagnostics/frame_figures.hpp"

extern char** environ;

namespace {

// The program the day runs: PWK_LIVE_HOST_PROGRAM when set, else the build's. Empty when the one given is no
// executable file (it is handed to the script as one argument, never through a shell).
std::string HostProgram() {
    const char* given = std::getenv("PWK_LIVE_HOST_PROGRAM");
    const std::string program = given != nullptr && *given != '\0' ? given : PWK_LOCAL_SESSION_PROGRAM;
    std::error_code error;
    if (!std::filesystem::is_regular_file(program, error) || ::access(program.c_str(), X_OK) != 0) {
        return {};
    }
    return program;
}

double LoadAverage() {
    double load = -1.0;
    return ::getloadavg(&load, 1) == 1 ? load : -1.0;
}

// Plays the crowded day with `program` and returns the host's last frame line (empty if it printed none);
// `status` gets the script's exit status (-1 when it could not be started or did not exit).
std::string PlayDay(const std::string& program, int& status) {
    status = -1;
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string bash = "bash";
    std::string script = PWK_CROWDED_STORE_SCRIPT;
    std::string mode = "program";
    std::string path = program;
    char* arguments[] = {bash.data(), script.data(), mode.data(), path.data(), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, "bash", &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(output[0]);
        return {};
    }
    std::string frameLine;
    if (std::FILE* run = ::fdopen(output[0], "r"); run != nullptr) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, run) != nullptr) {
            const std::string line = buffer;
            if (line.rfind("[Session] frame host day ", 0) == 0) {
                frameLine = line;
            }
        }
        std::fclose(run);
    } else {
        ::close(output[0]);
    }
    int waited = 0;
    while (::waitpid(child, &waited, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(waited)) {
        status = WEXITSTATUS(waited);
    }
    return frameLine;
}

void LiveHeadlessHost(benchmark::State& state) {
    const std::string program = HostProgram();
    if (program.empty()) {
        state.SkipWithError("PWK_LIVE_HOST_PROGRAM names no executable file");
        return;
    }
    std::string frameLine;
    int status = -1;
    double loadAtStart = 0.0;
    double loadAtEnd = 0.0;
    for (auto _ : state) {
        loadAtStart = LoadAverage();
        frameLine = PlayDay(program, status);
        loadAtEnd = LoadAverage();
    }
    if (frameLine.empty()) {
        state.SkipWithError("the host printed no frame line");
        return;
    }
    if (status != 0) {
        state.SkipWithError("the store day failed (bench/crowded_store.sh program PATH shows how)");
        return;
    }
    const auto fields = Quorvane::Pellowick::Foundation::Diagnostics::FrameFiguresFields(frameLine);
    for (const char* name : {"frames", "cpu_p50_us", "cpu_p99_us", "cpu_max_us", "allocations_per_frame",
                             "B_per_guest_s", "customers_most"}) {
        if (const auto found = fields.find(name); found != fields.end()) {
            state.counters[name] = found->second;
        }
    }
    state.counters["load_1m_start"] = loadAtStart;
    state.counters["load_1m_end"] = loadAtEnd;
}
BENCHMARK(LiveHeadlessHost)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
