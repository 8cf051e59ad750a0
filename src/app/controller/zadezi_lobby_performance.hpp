#pragma once

// The lobby's timing lines: "[LobbyPerformance] stage=<stage> module=<module> ms=<milliseconds, one decimal>",
// the module part only when one is named. The room start times its assembly and each binding, the gameplay scene
// load its activation and its binding; a step of 16 ms or more yields one presented frame before the next.

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::App::Controller {

// A step this long or longer yields one presented frame before the next, so that the overlay keeps moving.
inline constexpr double LobbyFrameBudgetMilliseconds = 16.0;

inline std::string LobbyPerformanceLine(std::string_view stage, std::string_view module, double milliseconds) {
    char number[32];
    std::snprintf(number, sizeof number, "%.1f", milliseconds);
    std::string line = "[LobbyPerformance] stage=";
    line += stage;
    if (!module.empty()) {
        line += " module=";
        line += module;
    }
    line += " ms=";
    line += number;
    return line;
}

inline double LobbyMillisecondsSince(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace Quorvane::Pellowick::App::Controller
