/*
 * Stores reported sizes and safe areas, and raises the change event only when a stored value
 * differs.
 */
#include "engine/core/screen_info.hpp"

#include <algorithm>

namespace Quorvane::Pellowick::Engine {

void ScreenInfo::SetResolution(std::int32_t width, std::int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    const PixelRect whole{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
    // The safe area is compared as well, so repeating the same size still resets a narrowed safe
    // area.
    if (width == _width && height == _height && _safeArea == whole) {
        return;
    }
    _width = width;
    _height = height;
    _safeArea = whole;
    _changed.Raise();
}

void ScreenInfo::SetSafeArea(PixelRect safeArea) {
    if (safeArea == _safeArea) {
        return;
    }
    _safeArea = safeArea;
    _changed.Raise();
}

}  // namespace Quorvane::Pellowick::Engine
