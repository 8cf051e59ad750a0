#pragma once

// The platform's on-screen keyboard, as far as the UI needs it: whether it is up, the area the platform reports
// for it, or, where the platform reports none, the window's visible frame (what the keyboard and system bars
// leave of the window), and how the last edit on it ended. A desktop has none (NoSoftKeyboard, the UiWorld's
// default); tests install a FakeSoftKeyboard. Main thread only.

#include <memory>

#include "engine/core/screen_info.hpp"

namespace Quorvane::Pellowick::Engine {

enum class SoftKeyboardStatus {
    Hidden,    // no keyboard on screen
    Visible,   // up, being typed on
    Done,      // closed by its done key
    Canceled,  // closed by its cancel or back key
};

struct SoftKeyboardState {
    SoftKeyboardStatus Status = SoftKeyboardStatus::Hidden;
    // The keyboard's area in screen pixels (origin bottom-left); zero height: the platform reports none.
    PixelRect Area;
    // Where the platform reports no area: the window's height and the bottom of its visible frame, both in the
    // window's pixels counted from its top (0 height: unknown).
    float FrameHeight = 0.0f;
    float FrameVisibleBottom = 0.0f;

    bool IsVisible() const noexcept { return Status == SoftKeyboardStatus::Visible; }
};

class ISoftKeyboard {
public:
    virtual ~ISoftKeyboard() = default;
    virtual SoftKeyboardState State() const = 0;

protected:
    ISoftKeyboard() = default;
    ISoftKeyboard(const ISoftKeyboard&) = default;
    ISoftKeyboard& operator=(const ISoftKeyboard&) = default;
};

// No soft keyboard (desktops): always hidden.
class NoSoftKeyboard final : public ISoftKeyboard {
public:
    SoftKeyboardState State() const override { return {}; }
};

// A keyboard whose state the test sets.
class FakeSoftKeyboard final : public ISoftKeyboard {
public:
    SoftKeyboardState State() const override { return Current; }
    SoftKeyboardState Current;
};

}  // namespace Quorvane::Pellowick::Engine
