/*
 * Dresses a reward card according to its quality and its claimed or ready state, and runs its
 * motion. Each presentation sets the colours and visibility anew, but the endless loops restart
 * only when the state changed, and a burst plays only when a card already on show becomes claimed.
 * The art's resting position is captured once, so stopping the loops can put it back. Disabling
 * the component ends all motion and restores the frame's scale.
 */
#include "features/rewarded_ads/ui/coupon_reward_visual.hpp"

#include <cmath>
#include <numbers>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {

namespace {

using Engine::Vec2;
using Engine::Vec3;
using Engine::Vec4;

constexpr Vec4 Rgb(int r, int g, int b, int a = 255) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            static_cast<float>(a) / 255.0f};
}

// Moves each colour channel toward white by the given share and keeps the original alpha: a
// channel of 0.5 with amount 0.4 becomes 0.7.
Vec4 Lighter(Vec4 c, float amount) {
    const Vec4 mixed = c + (Vec4(1.0f) - c) * amount;
    return {mixed.r, mixed.g, mixed.b, c.a};
}

Vec4 WithAlpha(Vec4 c, float alpha) {
    c.a = alpha;
    return c;
}

// Parts are optional, so a missing one is skipped here and in Tint.
void Show(Engine::Graphic* graphic, bool shown) {
    if (graphic) graphic->Object().SetActive(shown);
}

void Tint(Engine::Graphic* graphic, Vec4 color) {
    if (graphic) graphic->SetColor(color);
}

// Fades the graphic's alpha to `alpha` over `seconds` and back, forever.
Engine::Tween Breathe(Engine::TweenSystem& tweens, Engine::Graphic& graphic, float alpha, double seconds) {
    // The tween reads the current alpha as its other end, so the graphic must be tinted before
    // this is called. Unscaled time keeps it moving while the game's time is slowed or stopped.
    return tweens
        .To([&graphic] { return graphic.Color().a; },
            [&graphic](float a) { graphic.SetColor(WithAlpha(graphic.Color(), a)); }, alpha, seconds)
        .SetLoops(-1, Engine::LoopType::Yoyo)
        .SetUnscaled()
        .SetLink(graphic);
}

}  // namespace

void CouponRewardVisual::Present(std::int32_t quality, const std::string& rarityText, Vec4 color, bool claimed,
                                 bool ready, bool animate) {
    const bool legendary = quality == 4;
    const bool epic = quality == 2;
    // Captured once, before any loop can move the art. Capturing again in the middle of a bob
    // would let the resting place drift.
    if (!_artCaptured && _parts.Art) {
        _artStart = _parts.Art->AnchoredPosition();
        _artCaptured = true;
    }
    // Both flags compare against the previous state, so they are worked out before the fields are
    // overwritten. Repeating the same state leaves running loops undisturbed.
    const bool change = !_presentedSinceEnable || quality != _quality || ready != _ready || claimed != _claimed;
    // Needs an earlier presentation, so a card that is first shown already claimed doesn't burst.
    const bool justClaimed = _presented && claimed && !_claimed && animate;
    _presentedSinceEnable = _presented = true;
    _quality = quality;
    _ready = ready;
    _claimed = claimed;

    if (_parts.Rarity) {
        _parts.Rarity->SetText(rarityText);
        _parts.Rarity->SetColor(color);
        // The label is given its text and colour but stays hidden.
        _parts.Rarity->Object().SetActive(false);
    }
    Tint(_parts.Name, legendary ? color : _parts.FinalCard ? Rgb(127, 92, 41) : Rgb(32, 58, 49));
    Show(_parts.Badge, claimed || ready);
    // Claimed outranks quality here, while the border and glow ignore it.
    Tint(_parts.Badge, claimed ? Rgb(49, 94, 70) : legendary ? color : Rgb(147, 98, 188));
    if (_parts.StatusIcon) {
        _parts.StatusIcon->SetSprite(claimed ? _parts.ClaimedIcon : _parts.ReadyIcon);
    }
    Tint(_parts.Border, legendary ? color : ready ? Rgb(165, 121, 207) : _parts.FinalCard ? Rgb(204, 172, 97) : Lighter(color, 0.4f));
    Tint(_parts.Face, Lighter(color, 0.88f));
    Tint(_parts.Dot, claimed || ready ? Rgb(105, 133, 94) : Rgb(210, 216, 200));
    // Resting alpha is about 0.27 when ready, 0.12 on a final card and 0.05 otherwise, each below
    // the peak that StartLoops breathes to.
    Tint(_parts.Glow, WithAlpha(legendary ? color : Rgb(181, 143, 211), (ready ? 70.0f : _parts.FinalCard ? 30.0f : 14.0f) / 255.0f));

    for (auto* star : _parts.CareerStars) Show(star, legendary);
    Show(_parts.Glow, ready || legendary || epic);
    if (_parts.Sweep) _parts.Sweep->Object().SetActive(legendary || epic);
    const auto starColor = legendary ? Lighter(color, 0.2f) : _parts.FinalCard ? Rgb(212, 178, 99, 210) : Lighter(color, 0.35f);
    for (auto* star : _parts.Stars) {
        Show(star, legendary || epic);
        Tint(star, starColor);
    }

    if (change) {
        // Old loops always stop on a change, even when no new ones may start because animation is
        // off or the component is inactive.
        StopLoops();
        if (animate && IsActiveAndEnabled()) {
            StartLoops(quality, ready);
        }
    }
    if (justClaimed) {
        Celebrate(quality, color);
    }
}

// A ready card of ordinary quality gets only the breathing glow; the sweep, stars and art motion
// are for qualities 4 and 2.
void CouponRewardVisual::StartLoops(std::int32_t quality, bool ready) {
    auto& tweens = GetEngine().Tweens();
    const bool rare = quality == 4 || quality == 2;
    if (_parts.Glow && (ready || rare)) {
        Loop(Breathe(tweens, *_parts.Glow, ready ? 0.38f : _parts.FinalCard ? 0.22f : 0.12f, 1.8));
    }
    if (!rare) {
        return;
    }
    if (_parts.Sweep && _parts.Frame) {
        auto* sweep = _parts.Sweep;
        sweep->SetAnchoredPosition({-70.0f, -5.0f});
        // The sweep runs from -70 to 60 past the frame's width, so a 200-wide frame gives 260 and
        // the streak leaves it fully before restarting.
        const float end = _parts.Frame->SizeDelta().x + 60.0f;
        auto move = tweens.To([sweep] { return sweep->AnchoredPosition().x; },
                              [sweep](float x) { sweep->SetAnchoredPosition({x, sweep->AnchoredPosition().y}); }, end, 1.6)
                        .SetEase(Engine::Ease::InOutSine);
        auto pass = tweens.CreateSequence();
        // One cycle lasts 1.4 + 1.6 + 1.3 = 4.3 seconds, mostly waiting.
        pass.AppendInterval(1.4).Append(move).AppendInterval(1.3);
        pass.SetLoops(-1, Engine::LoopType::Restart).SetUnscaled().SetLink(*this);
        Loop(pass);
    }
    for (std::size_t i = 0; i < _parts.Stars.size(); ++i) {
        // Each star takes 0.2 s longer than the one before, so they drift out of step.
        Loop(Breathe(tweens, *_parts.Stars[i], 0.12f, 1.2 + 0.2 * static_cast<double>(i)));
    }
    if (_parts.FinalCard && _parts.Art) {
        auto* art = _parts.Art;
        // The art of a final card rises 6 units above its captured position and returns, 2 seconds
        // each way.
        const float top = _artStart.y + 6.0f;
        Loop(tweens.To([art] { return art->AnchoredPosition().y; },
                       [art](float y) { art->SetAnchoredPosition({art->AnchoredPosition().x, y}); }, top, 2.0)
                 .SetEase(Engine::Ease::InOutSine)
                 .SetLoops(-1, Engine::LoopType::Yoyo)
                 .SetUnscaled()
                 .SetLink(*this));
    }
}

// The frame's pop takes 0.18 + 0.3 = 0.48 s, one part after the other, while the particles fly
// from time 0 alongside it and finish at 0.8 s.
void CouponRewardVisual::Celebrate(std::int32_t quality, Vec4 color) {
    auto& tweens = GetEngine().Tweens();
    auto sequence = tweens.CreateSequence();
    if (_parts.Frame) {
        auto& frame = _parts.Frame->GetTransform();
        sequence.Append(tweens.LocalScale(frame, Vec3(1.09f), 0.18).SetEase(Engine::Ease::OutQuad));
        sequence.Append(tweens.LocalScale(frame, Vec3(1.0f), 0.3).SetEase(Engine::Ease::OutBack));
    }
    const auto n = _parts.Particles.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto* particle = _parts.Particles[i];
        auto* rect = particle->Object().GetComponent<Engine::RectTransform>();
        particle->Object().SetActive(true);
        // Setting the colour also brings back the alpha that an earlier burst faded to 0. Odd
        // particles take the fixed second colour except at quality 4.
        particle->SetColor(i % 2 == 1 && quality != 4 ? Rgb(216, 181, 101) : color);
        rect->SetAnchoredPosition({0.0f, 0.0f});
        rect->GetTransform().SetLocalRotation(Engine::IdentityRotation());
        // Spreads the particles evenly over an ellipse shifted down by 20: with four of them, the
        // first ends at (115, -20) and the second at (0, 65). With none the loop never runs, so n
        // is not divided by.
        const double angle = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
        const Vec2 end(static_cast<float>(std::cos(angle) * 115.0), static_cast<float>(std::sin(angle) * 85.0 - 20.0));
        sequence.Insert(0.0, tweens.To([rect] { return rect->AnchoredPosition(); },
                                       [rect](Vec2 p) { rect->SetAnchoredPosition(p); }, end, 0.8)
                                 .SetEase(Engine::Ease::OutCubic));
        const auto turn = Engine::AngleAxis(47.0f * static_cast<float>(i), Vec3(0.0f, 0.0f, 1.0f));
        sequence.Insert(0.0, tweens.LocalRotate(rect->GetTransform(), turn, 0.8).SetEase(Engine::Ease::OutCubic));
        // Starts at 0.25 and lasts 0.55, so the fade ends together with the flight at 0.8.
        sequence.Insert(0.25, tweens.To([particle] { return particle->Color().a; },
                                        [particle](float a) { particle->SetColor(WithAlpha(particle->Color(), a)); }, 0.0f,
                                        0.55));
    }
    // The closure holds its own copy of the pointers, so it doesn't depend on the member list when
    // the burst ends.
    auto particles = _parts.Particles;
    sequence.OnComplete([particles] {
        for (auto* particle : particles) particle->Object().SetActive(false);
    });
    sequence.SetUnscaled().SetLink(*this);
    _celebration = sequence;
}

// Counts the claim burst as well as the loops.
bool CouponRewardVisual::HasActiveMotion() const noexcept {
    if (_celebration.IsActive()) {
        return true;
    }
    for (const auto& loop : _loops) {
        if (loop.IsActive()) return true;
    }
    return false;
}

void CouponRewardVisual::StopLoops() {
    for (auto& loop : _loops) {
        loop.Kill();
    }
    _loops.clear();
    // Killing the bob leaves the art wherever it was, up to 6 units high, so it is put back.
    // Without a capture there is no position to restore.
    if (_parts.Art && _artCaptured) {
        _parts.Art->SetAnchoredPosition(_artStart);
    }
}

// A burst cut short may leave the frame enlarged and particles showing, so both are reset here and
// not left to the sequence's end.
void CouponRewardVisual::OnDisable() {
    StopLoops();
    _celebration.Kill();
    _celebration = {};
    if (_parts.Frame) {
        _parts.Frame->GetTransform().SetLocalScale(Vec3(1.0f));
    }
    for (auto* particle : _parts.Particles) {
        particle->Object().SetActive(false);
    }
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
