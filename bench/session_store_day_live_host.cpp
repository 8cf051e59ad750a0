// The real headless host's frame (LiveHeadlessHost): one store day of pellowick-local-session, a host and three
// bot guests as processes of their own, over the crowded content of bench/crowded_store.sh (60 customers in the
// store at once). The host runs its own loop as it does for a player: paced at 60 Hz by the real-time loop, with
// its bot driver, the delivery trucks, the checkpoint capture, the personal-progress save and its log lines. The
// row reports the frame line the host prints of itself once the day has closed: its main thread's thread-CPU p50
// and p99 a frame while the store was open, its heap allocations a frame and the bytes a guest a second, beside
// LiveStoreDayRoom's figures for the same store measured in process. About three minutes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace {

// The fields of "[Session] frame host day D: name=value ..." (values that are not numbers left out).
std::map<std::string, double> FrameFields(const std::string& line) {
    std::map<std::string, double> fields;
    std::istringstream words(line.substr(line.find(':') + 1));
    std::string word;
    while (words >> word) {
        const auto equals = word.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        char* end = nullptr;
        const std::string value = word.substr(equals + 1);
        const double number = std::strtod(value.c_str(), &end);
        if (end != value.c_str() && *end == '\0') {
            fields[word.substr(0, equals)] = number;
        }
    }
    return fields;
}

void LiveHeadlessHost(benchmark::State& state) {
    const std::string command = std::string("bash '") + PWK_CROWDED_STORE_SCRIPT + "' program '" +
                                PWK_LOCAL_SESSION_PROGRAM + "' 2>/dev/null";
    std::string frameLine;
    for (auto _ : state) {
        std::FILE* run = popen(command.c_str(), "r");
        if (run == nullptr) {
            state.SkipWithError("the store day could not be started");
            return;
        }
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, run) != nullptr) {
            const std::string line = buffer;
            if (line.rfind("[Session] frame host day ", 0) == 0) {
                frameLine = line;
            }
        }
        pclose(run);
    }
    if (frameLine.empty()) {
        state.SkipWithError("the host printed no frame line");
        return;
    }
    const auto fields = FrameFields(frameLine);
    for (const char* name : {"frames", "cpu_p50_us", "cpu_p99_us", "cpu_max_us", "allocations_per_frame",
                             "B_per_guest_s", "customers_most"}) {
        if (const auto found = fields.find(name); found != fields.end()) {
            state.counters[name] = found->second;
        }
    }
}
BENCHMARK(LiveHeadlessHost)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
