#pragma once

// Two frames of the window taken one after the other, the first with something hidden and the second with it drawn
// again, saved as PREFIX-without.png and PREFIX-with.png, and the pixels that differ between them counted inside a
// region of the screen and outside it (or the pixels that take on a look, such as a colour, in the second frame and
// did not have it in the first). The look and effect captures (--pwk-look-shots=, --pwk-effect-shots=) take
// their frames through it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/desktop/desktop_backend.hpp"

namespace Quorvane::Pellowick::Apps::Game {

// A rectangle of the screen, in pixels from the top-left corner (inclusive); empty while Right < Left.
struct GameScreenRegion {
    int Left = 0, Top = 0, Right = -1, Bottom = -1;

    int Width() const noexcept { return Right < Left ? 0 : Right - Left + 1; }
    int Height() const noexcept { return Bottom < Top ? 0 : Bottom - Top + 1; }
    int Area() const noexcept { return Width() * Height(); }
    // Widens it to hold `screen` (a point as the camera projects it, from the bottom-left of a frame
    // `frameHeight` pixels high) and `margin` pixels round it.
    void Include(const Engine::Vec3& screen, int frameHeight, int margin) noexcept;
};

// How many pixels of the two frames differ: inside the region and outside it.
struct GameFrameDifference {
    long Inside = 0;
    long Outside = 0;

    // Whether the region (`area` pixels of a frame of `frameArea`) changed far more densely than the rest of the
    // frame, as a look or an effect does when nothing else moved between the two frames: more than four times.
    bool DenserWithin(long area, long frameArea) const noexcept {
        return area > 0 && frameArea > area &&
               static_cast<double>(Inside) * static_cast<double>(frameArea - area) >
                   4.0 * static_cast<double>(Outside + 1) * static_cast<double>(area);
    }
};

class GameFramePair {
public:
    // `setDrawn` hides (false) and draws again (true) what the frames are taken without and with.
    GameFramePair(Engine::Desktop::DesktopBackend& backend, std::filesystem::path directory, std::string prefix,
                  std::function<void(bool)> setDrawn);

    // Hides it and asks for the next rendered frame; `frames` is the backend's rendered-frame count now.
    void Begin(std::int64_t frames);
    // Called on each rendered frame after Begin: keeps the frame without, draws it again and asks for one more;
    // true once the frame with it is taken too and both are saved.
    bool Advance(std::int64_t frames);

    // The pixels of the two frames whose colour channels moved by more than `threshold`; none when a frame is not
    // the window's size (not captured).
    std::optional<GameFrameDifference> Compare(const GameScreenRegion& region, int threshold) const;
    // The same over two RGBA frames `width` x `height`.
    static std::optional<GameFrameDifference> Compare(const std::vector<std::uint8_t>& without,
                                                      const std::vector<std::uint8_t>& with, int width, int height,
                                                      const GameScreenRegion& region, int threshold);

    // Tells whether one RGBA pixel has a look (a colour, say).
    using PixelTest = bool (*)(const std::uint8_t* rgba);
    // The pixels that pass `test` in the frame with it and did not in the frame without it: what it added, however
    // dark the light it is drawn in and however little else moved; none when a frame is not the window's size.
    std::optional<GameFrameDifference> CompareGained(const GameScreenRegion& region, PixelTest test) const;
    // The same over two RGBA frames `width` x `height`.
    static std::optional<GameFrameDifference> CompareGained(const std::vector<std::uint8_t>& without,
                                                            const std::vector<std::uint8_t>& with, int width,
                                                            int height, const GameScreenRegion& region, PixelTest test);

private:
    void Save(const char* suffix) const;

    Engine::Desktop::DesktopBackend& _backend;
    std::filesystem::path _directory;
    std::string _prefix;
    std::function<void(bool)> _setDrawn;
    std::int64_t _requestedAt = 0;
    bool _withoutTaken = false;
    std::vector<std::uint8_t> _without;
};

}  // namespace Quorvane::Pellowick::Apps::Game
