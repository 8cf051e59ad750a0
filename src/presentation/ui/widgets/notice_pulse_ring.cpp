/*
 * Builds a flat ring mesh and pulses it by changing the local scale and render alpha, not the
 * vertices. OnEnable starts an endless tween loop that feeds SetProgress, and OnDisable kills it.
 * Outside play mode no loop starts, so the ring keeps the scale and alpha it last had.
 */
#include "presentation/ui/widgets/notice_pulse_ring.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/engine_instance.hpp"
#include "engine/ui/rect_transform.hpp"

namespace Quorvane::Pellowick::Ui {

void NoticePulseRing::SetProgress(float progress) {
    _progress = progress;
    // NaN is tested first because std::clamp would pass it through to the scale. Progress() still
    // returns the raw value. A progress of 0.5 gives scale 1.575 and alpha 0.45.
    const float p = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
    GetTransform().SetLocalScale(Engine::Vec3(1.05f * (1.0f + p)));
    SetRenderAlpha((1.0f - p) * 0.9f);
}

void NoticePulseRing::OnPopulateMesh(Engine::UiMesh& mesh) {
    const Engine::RectTransform* rect = Rect();
    if (rect == nullptr) {
        return;
    }
    const Engine::UiRectArea area = rect->Rect();
    const Engine::Vec2 centre = area.Center();
    const float outer = std::min(area.Width, area.Height) * 0.5f;
    const float inner = outer * 0.82f;
    const Engine::Vec4 colour = Color();
    for (int i = 0; i < Segments; ++i) {
        const double angle = static_cast<double>(i) * 2.0 * std::numbers::pi / Segments;
        const Engine::Vec2 direction(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
        mesh.Vertices.push_back({Engine::Vec3(centre + direction * outer, 0.0f), colour, Engine::Vec2(0.0f)});
        mesh.Vertices.push_back({Engine::Vec3(centre + direction * inner, 0.0f), colour, Engine::Vec2(0.0f)});
    }
    for (std::uint32_t i = 0; i < Segments; ++i) {
        // Vertices come in pairs, outer at 2i and inner at 2i + 1. The last segment wraps to the
        // first pair: i = 39 gives next = 0 and triangles (78, 1, 0) and (78, 79, 1).
        const std::uint32_t next = i + 1 < Segments ? 2 * (i + 1) : 0;
        mesh.AddTriangle(2 * i, next + 1, next);
        mesh.AddTriangle(2 * i, 2 * i + 1, next + 1);
    }
}

void NoticePulseRing::OnEnable() {
    Engine::Graphic::OnEnable();
    if (!GetEngine().App().IsPlaying()) {
        return;
    }
    auto& tweens = GetEngine().Tweens();
    Engine::ObjectRef<NoticePulseRing> self(this);
    auto grow = tweens.FromTo(0.0f, 1.0f, 0.85, [self](float progress) {
        if (NoticePulseRing* ring = self.Get()) {
            ring->SetProgress(progress);
        }
    });
    grow.SetEase(Engine::Ease::OutQuad);
    auto loop = tweens.CreateSequence();
    // Progress stays at 1 during the rest, so alpha is 0 and the ring is invisible until the next
    // round.
    loop.Append(grow).AppendInterval(2.15);
    loop.SetLoops(-1).SetUnscaled(true).SetLink(*this, Engine::LinkBehaviour::KillOnDisable);
    _pulse = loop;
    SetProgress(0.0f);
}

void NoticePulseRing::OnDisable() {
    auto pulse = std::exchange(_pulse, {});
    pulse.Kill();
}

}  // namespace Quorvane::Pellowick::Ui
