#pragma once

// Fixed build switches: filming is off, the online platform is ZadEzi; whether
// this is a development build is the build's CMake option (the development
// console's scene hook is app/controller/development_console_bootstrap.hpp).

#include <cstdint>

namespace Quorvane::Pellowick::Runtime::BuildModes {

class FilmingBuild final {
public:
    static constexpr bool Enabled = false;
    // A capacity as a filming build would change it; here unchanged.
    static constexpr std::int32_t Capacity(std::int32_t normal) noexcept { return normal; }
    // Appended to the content identity; empty outside filming builds.
    static constexpr const char* CompatibilityTag() noexcept { return ""; }
};

enum class OnlinePlatform : std::int32_t {
    ZadEzi = 0,
    Steam = 1,
};

class OnlinePlatformSelection final {
public:
    static constexpr OnlinePlatform Current = OnlinePlatform::ZadEzi;
    static constexpr bool IsSteam = Current == OnlinePlatform::Steam;
};

// A development build (the CMake option PWK_DEVELOPMENT_ACTIONS: on in the dev,
// ci and asan presets, off in the packaged game) carries the game-master tools
// and the development start-up modes; a packaged build has neither.
class DevelopmentBuild final {
public:
    static bool Enabled() noexcept;
};

}  // namespace Quorvane::Pellowick::Runtime::BuildModes
