/*
 * Switches the street between its ordinary and its seasonal look, using the two saved lists as the
 * record of what to undo. Render is meant to be polled: the first call of an event saves, hides,
 * shows and starts the growth, and later calls return early while the scale list is held.
 * ResetPresentation puts things back from those lists and then drops them, so it may run
 * repeatedly or before any render. SetEvent resets when the id changes, which makes the next
 * Render save and grow again.
 */
#include "features/store_day/lighting/store_day_seasonal_decor.hpp"

#include <utility>

#include "engine/core/engine_instance.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

void StoreDaySeasonalDecor::SetEvent(std::string_view runId, float /*streetHour*/) {
    if (runId.empty() || runId != _runId) {
        ResetPresentation();
    }
    _runId = std::string(runId);
}

bool StoreDaySeasonalDecor::EventActive() const noexcept {
    return !_runId.empty() && IsActiveAndEnabled() && _profile && _profile->EventEnabled;
}

void StoreDaySeasonalDecor::Render(float /*hour*/) {
    if (!EventActive()) {
        ResetPresentation();
        return;
    }
    // Saved once for the whole list (missing entries included), so a shown event is left alone.
    if (_savedScales && _savedScales->size() == _decorations.size()) {
        return;
    }
    // The scales must be read before StartGrowth shrinks the decorations, or the tiny starting
    // size would be saved as the real one.
    std::vector<std::optional<Engine::Vec3>> scales(_decorations.size());
    for (std::size_t i = 0; i < _decorations.size(); ++i) {
        if (Engine::SceneObject* decoration = _decorations[i].Get()) {
            scales[i] = decoration->GetTransform().LocalScale();
        }
    }
    _savedScales = std::move(scales);
    // If the decoration list changed size while shown, the flags are still held here. They are
    // kept, because the visuals are already hidden and would now be saved as disabled.
    if (!_savedVisualFlags) {
        std::vector<std::optional<bool>> flags(_ordinaryVisuals.size());
        for (std::size_t i = 0; i < _ordinaryVisuals.size(); ++i) {
            if (Engine::Renderer* visual = _ordinaryVisuals[i].Get()) {
                flags[i] = visual->Enabled();
            }
        }
        _savedVisualFlags = std::move(flags);
    }
    for (const auto& visual : _ordinaryVisuals) {
        if (visual) {
            visual->SetEnabled(false);
        }
    }
    for (const auto& decoration : _decorations) {
        if (decoration) {
            decoration->SetActive(true);
        }
    }
    const bool playing = GetEngine().App().IsPlaying();
    if (playing) {
        StartGrowth();
    }
    if (Engine::ParticleSystem* mist = _streetMist.Get()) {
        mist->Object().SetActive(true);
        if (playing) {
            mist->Play(true);
        }
    }
}

// Needs _savedScales and _profile, which Render has made sure of. A missing entry still uses up
// its turn: with a stagger of 0.5, index 3 starts at 1.5 seconds whether or not index 1 exists.
void StoreDaySeasonalDecor::StartGrowth() {
    KillGrowth();
    Engine::TweenSystem& tweens = GetEngine().Tweens();
    Engine::Sequence sequence = tweens.CreateSequence();
    const double grow = _profile->StreetGrowSeconds;
    const double stagger = _profile->StreetGrowStaggerSeconds;
    for (std::size_t i = 0; i < _decorations.size(); ++i) {
        Engine::SceneObject* decoration = _decorations[i].Get();
        if (decoration == nullptr || !(*_savedScales)[i]) {
            continue;
        }
        const Engine::Vec3 target = *(*_savedScales)[i];
        Engine::Transform& transform = decoration->GetTransform();
        // Shrunk at once rather than when its tween begins, so a decoration waiting its turn is
        // not seen at full size.
        transform.SetLocalScale(target * 0.001f);
        sequence.Insert(static_cast<double>(i) * stagger,
                        tweens.LocalScale(transform, target, grow).SetEase(Engine::Ease::InOutSine));
    }
    sequence.SetUnscaled().SetLink(Object()).OnComplete([this] { _growth = {}; });
    _growth = sequence;
}

void StoreDaySeasonalDecor::KillGrowth() {
    // Moved out first: killing runs callbacks that may touch the handle.
    Engine::Sequence growth = std::exchange(_growth, {});
    growth.Kill();
}

void StoreDaySeasonalDecor::ResetPresentation() {
    // The growth ends first, since a running tween would overwrite the scales put back below.
    KillGrowth();
    if (Engine::ParticleSystem* mist = _streetMist.Get()) {
        mist->Stop(true, true);
        mist->Object().SetActive(false);
    }
    for (std::size_t i = 0; i < _decorations.size(); ++i) {
        Engine::SceneObject* decoration = _decorations[i].Get();
        if (decoration == nullptr) {
            continue;
        }
        decoration->SetActive(false);
        // The bound matters when a longer decoration list was set after the save: the extra
        // entries are hidden but keep their scale.
        if (_savedScales && i < _savedScales->size() && (*_savedScales)[i]) {
            decoration->GetTransform().SetLocalScale(*(*_savedScales)[i]);
        }
    }
    if (_savedVisualFlags) {
        for (std::size_t i = 0; i < _ordinaryVisuals.size() && i < _savedVisualFlags->size(); ++i) {
            Engine::Renderer* visual = _ordinaryVisuals[i].Get();
            if (visual != nullptr && (*_savedVisualFlags)[i]) {
                visual->SetEnabled(*(*_savedVisualFlags)[i]);
            }
        }
    }
    _savedScales.reset();
    _savedVisualFlags.reset();
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
