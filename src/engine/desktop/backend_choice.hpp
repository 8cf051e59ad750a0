#pragma once

// Which backend a game process runs: "--pwk-backend=desktop" or
// "--pwk-backend=headless" on the command line, otherwise the desktop backend
// when a display is there and the headless one when not. Tests always build
// their engines headless and never ask.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Engine::Desktop {

enum class BackendKind { Headless, Desktop };

struct BackendChoice {
    BackendKind Kind = BackendKind::Headless;
    // Set when the choice could not be honoured or was made for the user.
    std::string Message;
    bool Refused = false;  // desktop asked for without a display, or an unknown value
    friend bool operator==(const BackendChoice&, const BackendChoice&) = default;
};

inline constexpr std::string_view BackendSwitch = "--pwk-backend=";

BackendChoice ChooseBackend(std::span<const std::string> arguments, bool displayAvailable);
// DISPLAY or WAYLAND_DISPLAY is set and not empty.
bool DisplayAvailable() noexcept;

// Only http and https addresses without spaces or control characters are opened.
bool IsOpenableUrl(std::string_view url) noexcept;

}  // namespace Quorvane::Pellowick::Engine::Desktop
