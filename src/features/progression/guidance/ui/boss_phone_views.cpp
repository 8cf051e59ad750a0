/*
 * Implements the scene side of the boss phone: the device turns a player's use into the bound
 * answer callback, and the views turn what they are handed into texts, visible buttons and sounds.
 * The panel switches between an offer and a typed-out speech, and each of the two sets up or hides
 * everything the other one may have left on the card. The icons rebuild their meshes from unit
 * coordinates scaled to their own rectangle. Scene references are looked up at each use and may be
 * empty.
 */
#include "features/progression/guidance/ui/boss_phone_views.hpp"

#include <cmath>
#include <numbers>

#include "engine/core/scene_object.hpp"
#include "engine/ui/rect_transform.hpp"
#include "presentation/audio/audio_services.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Client {
namespace {

using Engine::UiMesh;
using Engine::Vec2;
using Engine::Vec4;

// Unit (0, 0) is the lower left corner of the area. In a 100 by 100 area that starts at (-50,
// -50), the unit point (0.08, 0.68) lands on (-42, 18).
struct UnitSpace {
    Engine::UiRectArea Area;
    Vec2 Map(Vec2 unit) const { return {Area.X + Area.Width * unit.x, Area.Y + Area.Height * unit.y}; }
};

// Returns the new vertex's index, which the callers use to build triangles.
std::uint32_t Add(UiMesh& mesh, Vec2 at, Vec4 colour) {
    mesh.Vertices.push_back({Engine::Vec3(at, 0.0F), colour, Vec2(0.0F)});
    return static_cast<std::uint32_t>(mesh.Vertices.size() - 1);
}

// A fan from the mean of the points.
void Polygon(UiMesh& mesh, const UnitSpace& space, const std::vector<Vec2>& points, Vec4 colour) {
    // The points must not be empty, since the mean divides by their number. It is taken in unit
    // space and mapped like any other point.
    Vec2 mean(0.0F);
    for (const auto& point : points) {
        mean += point;
    }
    mean /= static_cast<float>(points.size());
    const std::uint32_t centre = Add(mesh, space.Map(mean), colour);
    for (const auto& point : points) {
        Add(mesh, space.Map(point), colour);
    }
    const auto count = static_cast<std::uint32_t>(points.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        // The modulo closes the fan: with three points the last triangle joins centre, centre + 3
        // and centre + 1.
        mesh.AddTriangle(centre, centre + 1 + i, centre + 1 + (i + 1) % count);
    }
}

}  // namespace

void BossPhoneDevice::Bind(std::function<bool()> ready, std::function<void()> answer) {
    _ready = std::move(ready);
    _answer = std::move(answer);
}

bool BossPhoneDevice::CanInteract(Interaction::PlayerCarrySlot*) {
    // An unbound device has an empty `_ready` and so is never usable; the test for it must come
    // before the call, because calling an empty std::function throws.
    return IsActiveAndEnabled() && _ready && _ready();
}

bool BossPhoneDevice::TryInteract(Interaction::PlayerCarrySlot* carrySlot) {
    // Readiness is asked again at the moment of use, as it can have changed since the prompt was
    // shown.
    if (!CanInteract(carrySlot)) {
        return false;
    }
    if (_answer) {
        _answer();
    }
    return true;
}

void BossPhoneHudView::Present(std::string_view subtitle) {
    if (auto* root = SubtitleRoot.Get()) {
        root->SetActive(!subtitle.empty());
    }
    if (auto* label = Subtitle.Get()) {
        label->SetText(subtitle);
    }
}

void BossPhonePanelView::OnInitialized() {
    // The handler reads `_primary` at the click, so Present can swap the action without binding
    // the button again. An empty action makes the click do nothing.
    BindButton(Primary.Get(), [this] {
        if (_primary) {
            _primary();
        }
    });
    BindButton(Secondary.Get(), [this] {
        if (_secondary) {
            _secondary();
        }
    });
    if (Exit.Get() != nullptr) {
        BindButton(Exit.Get(), [this] {
            if (_exitAction) {
                _exitAction();
            }
        });
    }
}

void BossPhonePanelView::OnDestroyed() {
    // Releases the offer's callbacks together with whatever they captured.
    _primary = nullptr;
    _secondary = nullptr;
}

void BossPhonePanelView::Show(Engine::Component* component, bool shown) {
    if (component != nullptr) {
        component->Object().SetActive(shown);
    }
}

// An empty action hides the button. Both Present and PresentSpeech hide it too, so call this after
// them for the button to stay visible.
void BossPhonePanelView::SetExit(std::function<void()> action) {
    _exitAction = std::move(action);
    Show(Exit.Get(), static_cast<bool>(_exitAction));
}

void BossPhonePanelView::Present(std::string_view body, std::string_view primaryText, std::string_view secondaryText,
                                 std::function<void()> accept, std::function<void()> decline, bool coupon) {
    _typewriter.Reset();
    if (auto* label = Body.Get()) {
        label->SetText(body);
    }
    Show(Primary.Get(), true);
    if (auto* primary = Primary.Get()) {
        // Has to read `accept` before it is moved into `_primary` below.
        primary->SetInteractable(static_cast<bool>(accept));
    }
    Show(Exit.Get(), false);
    if (auto* label = PrimaryLabel.Get()) {
        label->SetText(primaryText);
    }
    if (auto* label = SecondaryLabel.Get()) {
        label->SetText(secondaryText);
    }
    // The text alone decides whether the button shows. With a text but no decline action it is
    // visible, and a click has no effect.
    Show(Secondary.Get(), !secondaryText.empty());
    _primary = std::move(accept);
    _secondary = std::move(decline);
    if (auto* icon = CouponIcon.Get()) {
        icon->SetActive(coupon);
    }
}

void BossPhonePanelView::PresentSpeech(std::string_view key, std::string_view text, std::int32_t elapsed,
                                       double now) {
    const auto frame = _typewriter.Present(key, text, elapsed, now);
    if (auto* label = Body.Get()) {
        // The label gets a fresh prefix of the full text each frame, counted in characters and not
        // bytes, so a multi-byte character is never cut.
        label->SetText(FirstCharacters(text, frame.Visible));
    }
    // The list is public and may be emptied, and the modulo below would then divide by zero. With
    // three sounds, pops 0, 1, 2 and 3 play the first, second, third and first again.
    if (frame.Pop && !SpeechPops.empty() && AudioPlayback() != nullptr) {
        const auto index = static_cast<std::size_t>(*frame.Pop) % SpeechPops.size();
        AudioPlayback()->PlayLocal(Audio::AudioPlaybackRequest::Sfx2D(SpeechPops[index], 0.5F));
    }
    Show(Primary.Get(), false);
    Show(Secondary.Get(), false);
    Show(Exit.Get(), false);
    if (auto* icon = CouponIcon.Get()) {
        icon->SetActive(false);
    }
}

void BossSilhouetteGraphic::OnPopulateMesh(UiMesh& mesh) {
    // Cleared before the rectangle is checked, so a graphic without one draws nothing rather than
    // its old mesh.
    mesh.Clear();
    if (Rect() == nullptr) {
        return;
    }
    const UnitSpace space{Rect()->Rect()};
    const Vec4 colour = Color();
    Polygon(mesh, space,
            {{0.05F, 0.0F}, {0.12F, 0.32F}, {0.36F, 0.43F}, {0.40F, 0.52F}, {0.64F, 0.52F}, {0.68F, 0.43F},
             {0.90F, 0.30F}, {0.98F, 0.0F}},
            colour);
    std::vector<Vec2> head;
    for (int i = 0; i < 32; ++i) {
        // An ellipse of 32 points around (0.52, 0.70) with radii 0.22 and 0.27: i = 0 gives (0.74,
        // 0.70) and i = 8 gives (0.52, 0.97).
        const float a = 2.0F * std::numbers::pi_v<float> * static_cast<float>(i) / 32.0F;
        head.emplace_back(0.52F + 0.22F * std::cos(a), 0.70F + 0.27F * std::sin(a));
    }
    Polygon(mesh, space, head, colour);
    Polygon(mesh, space,
            {{0.27F, 0.81F}, {0.20F, 0.78F}, {0.20F, 0.50F}, {0.30F, 0.45F}, {0.34F, 0.51F}, {0.29F, 0.57F},
             {0.29F, 0.72F}, {0.33F, 0.76F}},
            colour);
    // The collar has its own fixed colour and ignores the graphic's; it is added last so that it
    // lies over the body.
    const Vec4 collar(0.52F, 0.56F, 0.52F, 1.0F);
    Polygon(mesh, space, {{0.36F, 0.43F}, {0.49F, 0.32F}, {0.43F, 0.21F}}, collar);
    Polygon(mesh, space, {{0.64F, 0.43F}, {0.52F, 0.32F}, {0.59F, 0.21F}}, collar);
}

void BowlBuffIcon::OnPopulateMesh(UiMesh& mesh) {
    mesh.Clear();
    if (Rect() == nullptr) {
        return;
    }
    const UnitSpace space{Rect()->Rect()};
    // Two triangles for each side of the bowl, with a gap left between the sides, and two for the
    // foot. Vertices are not shared, which makes 18 in all.
    static constexpr Vec2 Triangles[6][3] = {
        {{0.08F, 0.68F}, {0.43F, 0.68F}, {0.50F, 0.44F}}, {{0.08F, 0.68F}, {0.50F, 0.44F}, {0.32F, 0.18F}},
        {{0.49F, 0.68F}, {0.92F, 0.68F}, {0.68F, 0.18F}}, {{0.55F, 0.43F}, {0.49F, 0.68F}, {0.68F, 0.18F}},
        {{0.36F, 0.12F}, {0.64F, 0.12F}, {0.64F, 0.20F}}, {{0.36F, 0.12F}, {0.64F, 0.20F}, {0.36F, 0.20F}},
    };
    for (const auto& triangle : Triangles) {
        const std::uint32_t first = Add(mesh, space.Map(triangle[0]), Color());
        Add(mesh, space.Map(triangle[1]), Color());
        Add(mesh, space.Map(triangle[2]), Color());
        mesh.AddTriangle(first, first + 1, first + 2);
    }
}

void ClawOpeningGate::Present(std::int32_t day, std::int32_t unlockDay) {
    if (auto* barrier = Barrier.Get()) {
        // Barrier and notice are worked out from the same two days, so they have to be presented
        // together to agree.
        barrier->SetActive(ClawBarrierShown(day, unlockDay));
    }
    if (auto* notice = Notice.Get()) {
        notice->SetText(ClawOpeningNotice(day, unlockDay));
    }
}

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
