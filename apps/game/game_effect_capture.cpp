/*
 * Takes two pictures of the rendered window, one with a particle effect hidden and one with it
 * drawn, and prints how many pixels differ between them. A small state machine, advanced once per
 * Render callback, waits for a suitable effect, hides its renderers, keeps the first picture,
 * shows them again and takes the second. The comparison then projects the particles through the
 * main camera to get a screen rectangle and counts the changed pixels inside and outside it. It
 * runs once per object: after the comparison the callback does nothing more.
 */
#include "game_effect_capture.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "engine/core/transform.hpp"
#include "engine/particles/particle_system.hpp"
#include "engine/render/camera.hpp"
#include "presentation/visual_effects/particle_burst_view.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// Pixels round the projected particles that still belong to the effect (their boxes' own size).
constexpr int RegionMargin = 24;

}  // namespace

GameEffectCapture::GameEffectCapture(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend,
                                     std::filesystem::path directory)
    : _engine(engine), _backend(backend), _directory(std::move(directory)) {
    // The error-code overload reports a directory that cannot be made through the variable instead
    // of throwing out of the constructor.
    std::error_code error;
    std::filesystem::create_directories(_directory, error);
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::Render, [this] { OnFrame(); });
}

// Takes the first active burst that has particles and has played for at least SpreadSeconds, so
// they have had time to move apart. That first match decides: if it has no mesh renderers, the
// result is false and the search starts afresh on the next frame.
bool GameEffectCapture::FindEffect() {
    for (auto* view : _engine.FindComponents<VisualEffects::ParticleBurstView>()) {
        const auto* system = view->Object().GetComponent<Engine::ParticleSystem>();
        if (!view->IsActiveAndEnabled() || system == nullptr || !system->HasParticles() ||
            system->Time() < SpreadSeconds) {
            continue;
        }
        _effect = view->Object().Name();
        _particles.clear();
        for (auto* renderer : view->Object().GetComponentsInChildren<Engine::MeshRenderer>(false)) {
            _particles.emplace_back(renderer);
        }
        return !_particles.empty();
    }
    return false;
}

void GameEffectCapture::SetDrawn(bool drawn) {
    for (const auto& particle : _particles) {
        // A particle's renderer may be gone by the time it is switched, so each reference is
        // resolved again and an empty one is skipped.
        if (auto* renderer = particle.Get()) {
            renderer->SetEnabled(drawn);
        }
    }
}

void GameEffectCapture::OnFrame() {
    const std::int64_t frames = _backend.RenderedFrames();
    switch (_stage) {
        case Stage::Watching:
            if (!FindEffect()) {
                return;
            }
            // Hiding comes before the capture request, so the next rendered frame is the one
            // without the effect.
            SetDrawn(false);
            _backend.CaptureNextFrame();
            _requestedAt = frames;
            _stage = Stage::Without;
            return;
        case Stage::Without:
            // The picture is ready once the frame count has passed the value noted at the request:
            // asked for at 120, it is read when the count is 121 or more.
            if (frames <= _requestedAt) {
                return;
            }
            // Kept in a member because the second capture is read back through the same
            // CapturedFrame call.
            _without = _backend.CapturedFrame();
            _backend.SaveCapturedFrame((_directory / "effect-without.png").string());
            SetDrawn(true);
            _backend.CaptureNextFrame();
            _requestedAt = frames;
            _stage = Stage::With;
            return;
        case Stage::With:
            if (frames <= _requestedAt) {
                return;
            }
            _backend.SaveCapturedFrame((_directory / "effect-with.png").string());
            Compare();
            _stage = Stage::Done;
            return;
        case Stage::Done:
            return;
    }
}

void GameEffectCapture::Compare() {
    const int width = _backend.Width();
    const int height = _backend.Height();
    const auto& with = _backend.CapturedFrame();
    // Four bytes per pixel. Both pictures must match the window's present size, so a resize
    // between the captures ends in the message below instead of reads past a buffer.
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (with.size() != pixels || _without.size() != pixels) {
        std::printf("pellowick-game: effect %s: the frames could not be compared\n", _effect.c_str());
        std::fflush(stdout);
        return;
    }
    // The region: the particles as the main camera sees them on the frame with the effect.
    _left = width;
    _top = height;
    if (Engine::Camera* camera = Engine::FindMainCamera(_engine)) {
        for (const auto& particle : _particles) {
            auto* renderer = particle.Get();
            if (renderer == nullptr) {
                continue;
            }
            const auto point = camera->WorldToScreenPoint(renderer->GetTransform().Position(),
                                                          static_cast<float>(width), static_cast<float>(height));
            if (!point) {
                continue;
            }
            const int x = static_cast<int>(point->x);
            // Camera points count upwards from the bottom while picture rows count down from the
            // top: with a height of 720, a point at y 100 lands on row 619.
            const int y = height - 1 - static_cast<int>(point->y);
            _left = std::min(_left, x - RegionMargin);
            _right = std::max(_right, x + RegionMargin);
            _top = std::min(_top, y - RegionMargin);
            _bottom = std::max(_bottom, y + RegionMargin);
        }
    }
    _left = std::max(_left, 0);
    _top = std::max(_top, 0);
    _right = std::min(_right, width - 1);
    _bottom = std::min(_bottom, height - 1);
    long inside = 0;
    long outside = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
            int change = 0;
            // The three colour channels are compared and alpha is left out; the largest single
            // change decides, and it must exceed the threshold, not just reach it.
            for (int c = 0; c < 3; ++c) {
                change = std::max(change, std::abs(static_cast<int>(with[at + c]) - static_cast<int>(_without[at + c])));
            }
            if (change <= ChannelThreshold) {
                continue;
            }
            const bool within = x >= _left && x <= _right && y >= _top && y <= _bottom;
            ++(within ? inside : outside);
        }
    }
    // Both edges belong to the region, hence the added one: columns 8 to 22 are 15 wide. A region
    // turned inside out counts as zero.
    const int regionWidth = std::max(0, _right - _left + 1);
    const int regionHeight = std::max(0, _bottom - _top + 1);
    std::printf("pellowick-game: effect %s drawn: %ld pixels differ in its region of %dx%d at (%d,%d), %ld outside it\n",
                _effect.c_str(), inside, regionWidth, regionHeight, _left, _top, outside);
    std::fflush(stdout);
}

}  // namespace Quorvane::Pellowick::Apps::Game
