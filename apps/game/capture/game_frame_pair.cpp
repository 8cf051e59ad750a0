/*
 * Captures the window once with something hidden and once with it shown, saves both frames and
 * counts the pixels that differ inside and outside a screen region. The owner calls Begin, then
 * Advance with the rendered-frame count until it returns true, then a comparison. The first frame
 * is kept here as a copy while the second is read from the backend, so the comparison must come
 * before another capture replaces it.
 */
#include "capture/game_frame_pair.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace Quorvane::Pellowick::Apps::Game {

// Screen y grows upwards but frame rows run downwards, so y is flipped. In a frame 720 high with
// margin 24, the point (100, 700) lands on row 19 and widens the region to columns 76 to 124 and
// rows -5 to 43; cutting it to the frame is left to the caller.
void GameScreenRegion::Include(const Engine::Vec3& screen, int frameHeight, int margin) noexcept {
    const int x = static_cast<int>(screen.x);
    const int y = frameHeight - 1 - static_cast<int>(screen.y);
    Left = std::min(Left, x - margin);
    Right = std::max(Right, x + margin);
    Top = std::min(Top, y - margin);
    Bottom = std::max(Bottom, y + margin);
}

GameFramePair::GameFramePair(Engine::Desktop::DesktopBackend& backend, std::filesystem::path directory,
                             std::string prefix, std::function<void(bool)> setDrawn)
    : _backend(backend), _directory(std::move(directory)), _prefix(std::move(prefix)), _setDrawn(std::move(setDrawn)) {
    // With the error code a directory that cannot be made does not throw; the comparison works
    // from memory and needs no files.
    std::error_code error;
    std::filesystem::create_directories(_directory, error);
}

// Resets the whole sequence, so the same object can take a pair again; the new frames go to the
// same two paths.
void GameFramePair::Begin(std::int64_t frames) {
    _setDrawn(false);
    _backend.CaptureNextFrame();
    _requestedAt = frames;
    _withoutTaken = false;
}

bool GameFramePair::Advance(std::int64_t frames) {
    // Until the count passes the one noted at the request, the requested frame has not been
    // rendered.
    if (frames <= _requestedAt) return false;
    if (!_withoutTaken) {
        // Copied and saved before the next request, because the backend's captured frame is about
        // to be replaced.
        _without = _backend.CapturedFrame();
        Save("-without.png");
        _setDrawn(true);
        _backend.CaptureNextFrame();
        _requestedAt = frames;
        _withoutTaken = true;
        return false;
    }
    Save("-with.png");
    return true;
}

void GameFramePair::Save(const char* suffix) const {
    _backend.SaveCapturedFrame((_directory / (_prefix + suffix)).string());
}

namespace {

// Counts the pixels `differ` (over the two frames' pixel at the same place) tells apart, inside the region and out.
template <typename Differ>
std::optional<GameFrameDifference> CountDiffering(const std::vector<std::uint8_t>& without,
                                                  const std::vector<std::uint8_t>& with, int width, int height,
                                                  const GameScreenRegion& region, Differ differ) {
    // Four bytes a pixel. Negative sizes become 0 before the cast, which would otherwise turn them
    // into huge counts. A window resized between the captures leaves a buffer of the wrong length,
    // and the check keeps the loop from reading past its end.
    const auto pixels =
        static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)) * 4;
    if (with.size() != pixels || without.size() != pixels) return std::nullopt;
    GameFrameDifference difference;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
            if (!differ(&without[at], &with[at])) continue;
            // All four sides belong to the region, so one with left 76 and right 124 is 49 columns
            // wide.
            const bool within = x >= region.Left && x <= region.Right && y >= region.Top && y <= region.Bottom;
            ++(within ? difference.Inside : difference.Outside);
        }
    }
    return difference;
}

}  // namespace

std::optional<GameFrameDifference> GameFramePair::Compare(const GameScreenRegion& region, int threshold) const {
    return Compare(_without, _backend.CapturedFrame(), _backend.Width(), _backend.Height(), region, threshold);
}

std::optional<GameFrameDifference> GameFramePair::Compare(const std::vector<std::uint8_t>& without,
                                                          const std::vector<std::uint8_t>& with, int width, int height,
                                                          const GameScreenRegion& region, int threshold) {
    return CountDiffering(without, with, width, height, region,
                          [threshold](const std::uint8_t* a, const std::uint8_t* b) {
                              // The largest change of a single channel decides, not their sum, and
                              // alpha is left out. With a threshold of 40, a red going from 100 to
                              // 140 does not count, but 141 does.
                              int change = 0;
                              for (int c = 0; c < 3; ++c) {
                                  change = std::max(change, std::abs(static_cast<int>(b[c]) - static_cast<int>(a[c])));
                              }
                              return change > threshold;
                          });
}

std::optional<GameFrameDifference> GameFramePair::CompareGained(const GameScreenRegion& region, PixelTest test) const {
    return CompareGained(_without, _backend.CapturedFrame(), _backend.Width(), _backend.Height(), region, test);
}

std::optional<GameFrameDifference> GameFramePair::CompareGained(const std::vector<std::uint8_t>& without,
                                                                const std::vector<std::uint8_t>& with, int width,
                                                                int height, const GameScreenRegion& region,
                                                                PixelTest test) {
    if (test == nullptr) return std::nullopt;
    // Counts one direction only: a pixel that passes the test in the second frame but not in the
    // first. One that passes in both, or stops passing, is ignored.
    return CountDiffering(without, with, width, height, region,
                          [test](const std::uint8_t* a, const std::uint8_t* b) { return test(b) && !test(a); });
}

}  // namespace Quorvane::Pellowick::Apps::Game
