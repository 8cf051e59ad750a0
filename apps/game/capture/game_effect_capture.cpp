/*
 * Waits for a particle burst in the scene, captures it with and without its particles, and prints
 * how many pixels they changed. OnFrame runs in the render slot as a small state machine:
 * FindEffect picks a burst and collects its renderers, the frame pair calls back into SetDrawn to
 * hide and show them, and Compare judges the two frames. A rejected pair leads back to watching.
 * The view hold is set through static calls and outlasts a frame, so it has to be cleared when the
 * work ends.
 */
#include "capture/game_effect_capture.hpp"

#include <algorithm>
#include <cstdio>

#include "capture/game_view_hold.hpp"
#include "engine/core/transform.hpp"
#include "engine/particles/particle_system.hpp"
#include "engine/render/camera.hpp"
#include "presentation/visual_effects/particle_burst_view.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// Pixels round the projected particles that still belong to the effect (their boxes' own size).
constexpr int RegionMargin = 24;

}  // namespace

// The callback captures `this`, which stays valid because the class cannot be copied. The pair
// only stores it while being built, so SetDrawn does not run before `_particles`, declared later,
// exists.
GameEffectCapture::GameEffectCapture(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend,
                                     std::filesystem::path directory)
    : _engine(engine),
      _backend(backend),
      _pair(backend, std::move(directory), "effect", [this](bool drawn) { SetDrawn(drawn); }) {
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::Render, [this] { OnFrame(); });
}

GameEffectCapture::~GameEffectCapture() { GameViewHold::Set(false); }

// True once a burst is old enough and has renderers, with `_effect` and `_particles` filled for
// the pair. On false the hold follows whether a young burst was seen, so a hold left from a
// rejected pair is dropped here when no burst is spreading.
bool GameEffectCapture::FindEffect() {
    bool bursting = false;
    for (auto* view : _engine.FindComponents<VisualEffects::ParticleBurstView>()) {
        const auto* system = view->Object().GetComponent<Engine::ParticleSystem>();
        if (!view->IsActiveAndEnabled() || system == nullptr || !system->HasParticles()) {
            continue;
        }
        // A burst at 0.05 s is only noted and the search goes on, since another view may have one
        // that is ready.
        if (system->Time() < SpreadSeconds) {
            bursting = true;
            continue;
        }
        _effect = view->Object().Name();
        _particles.clear();
        for (auto* renderer : view->Object().GetComponentsInChildren<Engine::MeshRenderer>(false)) {
            _particles.emplace_back(renderer);
        }
        if (!_particles.empty()) return true;
    }
    // A burst still spreading: the view is held from its start, so that it stands still for both frames.
    GameViewHold::Set(bursting);
    return false;
}

void GameEffectCapture::SetDrawn(bool drawn) {
    for (const auto& particle : _particles) {
        // The renderer may be gone by the time the pair switches it, so a null reference is passed
        // over.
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
            // FindEffect skips its own hold update when it succeeds, so a burst first seen past
            // the spreading time is held from here.
            GameViewHold::Set(true);
            _pair.Begin(frames);
            _stage = Stage::Taking;
            return;
        case Stage::Taking:
            if (!_pair.Advance(frames)) {
                return;
            }
            if (!Compare()) {
                _stage = Stage::Watching;  // the same burst, or the next effect, is taken again
                return;
            }
            _stage = Stage::Done;
            GameViewHold::Set(false);
            return;
        case Stage::Done:
            return;
    }
}

bool GameEffectCapture::Compare() {
    const int width = _backend.Width();
    const int height = _backend.Height();
    // The region: the particles as the main camera sees them on the frame with the effect.
    GameScreenRegion region{width, height, -1, -1};
    // The region starts inside out, left at the width and right at -1, so the first particle on
    // the screen sets all four sides. Without a camera or a remaining particle no pixel lies
    // within it, and each change counts as outside.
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
            region.Include(*point, height, RegionMargin);
        }
    }
    // Cut to the frame so that the area covers real pixels only: a particle at x 10 reaches from
    // -14 to 34, and the left side becomes 0.
    region.Left = std::max(region.Left, 0);
    region.Top = std::max(region.Top, 0);
    region.Right = std::min(region.Right, width - 1);
    region.Bottom = std::min(region.Bottom, height - 1);
    const auto difference = _pair.Compare(region, ChannelThreshold);
    if (!difference) {
        std::printf("pellowick-game: effect %s: the frames could not be compared\n", _effect.c_str());
        std::fflush(stdout);
        // True ends the capture: a pair that cannot be compared is reported, not taken again.
        return true;
    }
    // The scene round the effect moved on between the two frames (a slow window's frames lie far apart): no
    // picture of the effect alone.
    if (!difference->DenserWithin(region.Area(), static_cast<long>(width) * height)) {
        std::printf("pellowick-game: effect %s: %ld pixels outside its region changed between the frames, about as "
                    "densely as its %ld inside (the scene moved on); taken again\n",
                    _effect.c_str(), difference->Outside, difference->Inside);
        std::fflush(stdout);
        return false;
    }
    std::printf(
        "pellowick-game: effect %s drawn: %ld pixels differ in its region of %dx%d at (%d,%d), %ld outside it\n",
        _effect.c_str(), difference->Inside, region.Width(), region.Height(), region.Left, region.Top,
        difference->Outside);
    std::fflush(stdout);
    return true;
}

}  // namespace Quorvane::Pellowick::Apps::Game
