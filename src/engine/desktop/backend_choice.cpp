/*
 * Decides between the desktop and headless backends and checks which URLs may be opened.
 * ChooseBackend depends only on its arguments; the environment is read separately in
 * DisplayAvailable, whose result a caller can pass in.
 */
#include "engine/desktop/backend_choice.hpp"

#include <cctype>
#include <cstdlib>

namespace Quorvane::Pellowick::Engine::Desktop {

namespace {
constexpr std::string_view NoDisplay =
    "No display was found (DISPLAY and WAYLAND_DISPLAY are unset), so no window can open. "
    "Run the headless session instead: pellowick-headless, or pass --pwk-backend=headless.";
}

BackendChoice ChooseBackend(std::span<const std::string> arguments, bool displayAvailable) {
    std::optional<std::string_view> asked;
    for (const std::string& argument : arguments) {
        if (std::string_view(argument).starts_with(BackendSwitch)) {
            asked = std::string_view(argument).substr(BackendSwitch.size());
            // The first switch wins; later ones are ignored, even when they contradict it.
            break;
        }
    }
    if (asked && *asked == "headless") {
        return {BackendKind::Headless, {}, false};
    }
    if (asked && *asked != "desktop") {
        return {BackendKind::Headless,
                "Unknown backend '" + std::string(*asked) + "'; use --pwk-backend=desktop or --pwk-backend=headless.",
                true};
    }
    if (!displayAvailable) {
        // Only "desktop" or no switch gets this far, so Refused is true exactly when the desktop
        // was asked for by name. Without a switch this is a fallback with a message.
        return {BackendKind::Headless, std::string(NoDisplay), asked.has_value()};
    }
    return {BackendKind::Desktop, {}, false};
}

bool DisplayAvailable() noexcept {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        // A variable set to an empty string counts as unset.
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

bool IsOpenableUrl(std::string_view url) noexcept {
    std::string scheme;
    const auto colon = url.find("://");
    if (colon == std::string_view::npos) {
        return false;
    }
    for (char c : url.substr(0, colon)) {
        scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    // The 3 is the length of "://": a URL that ends right there names no host.
    if ((scheme != "http" && scheme != "https") || url.size() == colon + 3) {
        return false;
    }
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) {
            return false;
        }
    }
    return true;
}

}  // namespace Quorvane::Pellowick::Engine::Desktop
