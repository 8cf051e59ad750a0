#pragma once

// Fixed build switches: filming is off, the online platform is ZadEzi, the
// development console does nothing.

#include <cstdint>

namespace Quorvane::Pellowick::Runtime::BuildModes {

class RecordingMode;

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

// The hook where a development console would attach to recording mode.
class DevelopmentConsoleBootstrap final {
public:
    void Bind(RecordingMode&) noexcept {}
    void Release() noexcept {}
};

}  // namespace Quorvane::Pellowick::Runtime::BuildModes
