#pragma once

// The screen of one engine instance: its size in pixels and its safe area (the
// part not covered by notches and rounded corners). The backend reports them;
// the headless backend starts at 1920 x 1080 with the whole screen safe.

#include <cstdint>

#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Engine {

// A rectangle in pixels, origin at the bottom-left corner of the screen.
struct PixelRect {
    float X = 0.0f;
    float Y = 0.0f;
    float Width = 0.0f;
    float Height = 0.0f;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

class ScreenInfo {
public:
    ScreenInfo() = default;
    ScreenInfo(const ScreenInfo&) = delete;
    ScreenInfo& operator=(const ScreenInfo&) = delete;

    std::int32_t Width() const noexcept { return _width; }
    std::int32_t Height() const noexcept { return _height; }
    const PixelRect& SafeArea() const noexcept { return _safeArea; }

    // Sets the size (negative values count as 0) and makes the whole screen
    // safe; raises Changed when anything changed.
    void SetResolution(std::int32_t width, std::int32_t height);
    void SetSafeArea(PixelRect safeArea);

    Foundation::Event<>& Changed() noexcept { return _changed; }

private:
    std::int32_t _width = 1920;
    std::int32_t _height = 1080;
    PixelRect _safeArea{0.0f, 0.0f, 1920.0f, 1080.0f};
    Foundation::Event<> _changed;
};

}  // namespace Quorvane::Pellowick::Engine
