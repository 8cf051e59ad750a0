#pragma once

// A ring that pulses outwards to draw the eye: a flat ring of 40 segments
// (inner radius 0.82 of the outer, the outer half the smaller side of its
// rectangle); while enabled in play mode it grows from 1.05 to 2.1 times its
// size over 0.85 s and fades out, then rests for 2.15 s, on real time, forever.

#include "engine/core/tween.hpp"
#include "engine/ui/graphic.hpp"

namespace Quorvane::Pellowick::Ui {

class NoticePulseRing : public Engine::Graphic {
public:
    static constexpr int Segments = 40;

    NoticePulseRing() = default;

    // Scale 1.05 x (1 + p) with p within 0..1, and alpha (1 - p) x 0.9.
    void SetProgress(float progress);
    float Progress() const noexcept { return _progress; }
    bool IsPulsing() const noexcept { return _pulse.IsActive(); }

protected:
    void OnPopulateMesh(Engine::UiMesh& mesh) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Engine::Tween _pulse;
    float _progress = 0.0f;
};

}  // namespace Quorvane::Pellowick::Ui
