/*
 * Checks that a chosen look really reaches the screen, by capturing one frame with it hidden and
 * one with it drawn and counting the pixels that differ. A handler in the render slot moves
 * through the stages: it watches until one object has qualified for the settle time, hides it,
 * saves that frame, restores it, saves the second and compares. The object, its screen region and
 * its label are set while watching and used by the later stages, so the region is the one measured
 * just before hiding. A look that turns out to be covered sends the run back to watching; any
 * other result ends it.
 */
#include "game_look_capture.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "features/customers/motion/client/customer_pumpkin_head.hpp"
#include "features/customers/scene/customer_bubble_view.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/targets/interaction_target.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Engine::Vec3;

// A look this small on the screen is too far away to be seen.
constexpr int SmallestArea = 600;
// After a hidden look, the next try waits this long.
constexpr double WatchAgainSeconds = 1.0;

}  // namespace

// The match is exact and case-sensitive, and the words are those Name returns, so the two must
// change together.
std::optional<GameLook> GameLookCapture::Parse(std::string_view name) {
    if (name == "bubble") return GameLook::Bubble;
    if (name == "outline") return GameLook::Outline;
    if (name == "pumpkin") return GameLook::Pumpkin;
    return std::nullopt;
}

// How long the same object must keep qualifying before it is captured. Zero lets the outline be
// taken on the first frame it is found.
double GameLookCapture::SettleSeconds(GameLook look) noexcept {
    switch (look) {
        case GameLook::Bubble:
            return 0.3;
        case GameLook::Outline:
            return 0.0;
        case GameLook::Pumpkin:
            return 1.5;
    }
    return 0.0;
}

std::string_view GameLookCapture::Name(GameLook look) {
    switch (look) {
        case GameLook::Bubble:
            return "bubble";
        case GameLook::Outline:
            return "outline";
        case GameLook::Pumpkin:
            return "pumpkin";
    }
    return "look";
}

GameLookCapture::GameLookCapture(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend,
                                 Rendering::ComicOutlineFeature& ink, GameLookShots shots)
    : _engine(engine), _backend(backend), _ink(ink), _shots(std::move(shots)) {
    // The error-code overload keeps a directory that cannot be made from throwing out of the
    // constructor.
    std::error_code error;
    std::filesystem::create_directories(_shots.Directory, error);
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::Render, [this] { OnFrame(); });
}

// Gives the pixel rectangle round the points, widened by `margin` on each side. One point at or
// behind the camera voids the whole region, since its projection would put a side in the wrong
// place.
std::optional<GameLookCapture::Region> GameLookCapture::Project(const std::vector<Vec3>& points, int margin) const {
    Engine::Camera* camera = Engine::FindMainCamera(_engine);
    if (camera == nullptr || points.empty()) return std::nullopt;
    const int width = _backend.Width();
    const int height = _backend.Height();
    // Starts inside out, so the first point on the screen replaces all four sides.
    Region region{width, height, -1, -1};
    for (const Vec3 point : points) {
        const auto screen = camera->WorldToScreenPoint(point, static_cast<float>(width), static_cast<float>(height));
        if (!screen || screen->z <= 0.0F) return std::nullopt;
        const int x = static_cast<int>(screen->x);
        // Screen y counts up from the bottom, while the region counts rows from the top as Compare
        // does: at height 720, y 0 becomes row 719.
        const int y = height - 1 - static_cast<int>(screen->y);
        region.Left = std::min(region.Left, x - margin);
        region.Right = std::max(region.Right, x + margin);
        region.Top = std::min(region.Top, y - margin);
        region.Bottom = std::max(region.Bottom, y + margin);
    }
    return region;
}

// Collects the world positions of the eight corners of each drawn mesh's local bounds. Empty when
// nothing under the object has an active renderer with a mesh.
std::vector<Vec3> GameLookCapture::RendererCorners(Engine::SceneObject& object) {
    std::vector<Vec3> corners;
    for (auto* renderer : object.GetComponentsInChildren<Engine::MeshRenderer>(false)) {
        if (!renderer->IsActiveAndEnabled() || renderer->SharedMesh() == nullptr) continue;
        const auto bounds = renderer->SharedMesh()->Bounds();
        const auto matrix = renderer->GetTransform().LocalToWorldMatrix();
        for (int corner = 0; corner < 8; ++corner) {
            // Each bit of `corner` picks the maximum or minimum on one axis: corner 5 (binary 101)
            // takes the largest x, the smallest y and the largest z.
            const Vec3 local{(corner & 1) != 0 ? bounds.Max().x : bounds.Min().x,
                             (corner & 2) != 0 ? bounds.Max().y : bounds.Min().y,
                             (corner & 4) != 0 ? bounds.Max().z : bounds.Min().z};
            corners.push_back(Vec3(matrix * Engine::Vec4(local, 1.0F)));
        }
    }
    return corners;
}

// Takes the first object that qualifies and sets `_shown`, `_region` and `_what` together just
// before returning true; on false they keep their old values. It runs again on each watching
// frame, so the region follows a moving look.
bool GameLookCapture::FindLook() {
    const int width = _backend.Width();
    const int height = _backend.Height();
    // Wholly on the screen and large enough to be seen.
    const auto fits = [&](const std::optional<Region>& region) {
        // The margin counts too: with a margin of 8, a corner at x 7 gives a left side of -1 and
        // the look is refused.
        return region && region->Left >= 0 && region->Top >= 0 && region->Right < width && region->Bottom < height &&
               region->Area() >= SmallestArea;
    };
    switch (_shots.Look) {
        case GameLook::Bubble:
            for (auto* bubble : _engine.FindComponents<Features::Customers::Client::CustomerBubbleView>()) {
                auto* canvas = bubble->Object().GetComponent<Engine::Canvas>();
                auto* rect = bubble->Object().GetComponent<Engine::RectTransform>();
                // A bubble still fading in or out is passed over, as a faint one would change the
                // pixels too little to judge.
                if (!bubble->IsActiveAndEnabled() || canvas == nullptr || !canvas->IsActiveAndEnabled() ||
                    rect == nullptr || bubble->Text().empty() || bubble->Alpha() < 0.95F) {
                    continue;
                }
                const auto corners = rect->WorldCorners();
                const auto region = Project({corners.begin(), corners.end()}, 0);
                if (!fits(region)) continue;
                _shown = Engine::ObjectRef<Engine::SceneObject>(&bubble->Object());
                _region = *region;
                _what = bubble->Text();
                return true;
            }
            return false;
        case GameLook::Outline:
            for (auto* target : _engine.FindComponents<Features::Interaction::InteractionTarget>()) {
                // A box on the floor or a shelf: a carryable other than a tool.
                const auto* carryable = target->Carryable();
                if (!target->IsActiveAndEnabled() || !target->IsHighlighted() || carryable == nullptr ||
                    carryable->Kind() == Features::Interaction::CarryableKind::Tool) {
                    continue;
                }
                // The box's own renderers (the target may sit on a child without any).
                auto corners = RendererCorners(carryable->Object());
                if (corners.empty()) corners = RendererCorners(target->Object());
                if (corners.empty()) {
                    // A box drawn elsewhere: the room a packaged box takes round its place.
                    const Vec3 at = carryable->GetTransform().Position();
                    for (int corner = 0; corner < 8; ++corner) {
                        // A box 0.8 wide and deep and 0.6 high, standing on the position and
                        // aligned to the world axes whatever the carryable's rotation.
                        corners.push_back(at + Vec3((corner & 1) != 0 ? 0.4F : -0.4F, (corner & 2) != 0 ? 0.6F : 0.0F,
                                                    (corner & 4) != 0 ? 0.4F : -0.4F));
                    }
                }
                // The outline runs along the edge of the box, so the margin lets ink just beyond
                // the projected corners count as inside.
                const auto region = Project(corners, 8);
                if (!fits(region)) continue;
                // For the outline this reference only tells whether the same target is still
                // found; SetDrawn works on the ink instead.
                _shown = Engine::ObjectRef<Engine::SceneObject>(&target->Object());
                _region = *region;
                _what = target->Object().Name();
                return true;
            }
            return false;
        case GameLook::Pumpkin:
            for (auto* head : _engine.FindComponents<Features::Customers::Client::CustomerPumpkinHead>()) {
                if (!head->IsActiveAndEnabled() || !head->IsVisible() || head->Pumpkin() == nullptr) continue;
                const auto region = Project(RendererCorners(*head->Pumpkin()), 4);
                if (!fits(region)) continue;
                // The region is measured on the pumpkin, but the head's object is kept, because
                // SetDrawn looks there for the component that hides it.
                _shown = Engine::ObjectRef<Engine::SceneObject>(&head->Object());
                _region = *region;
                _what = head->Object().Name();
                return true;
            }
            return false;
    }
    return false;
}

// Hides or restores the look for the captures. An object that has gone in the meantime is skipped.
void GameLookCapture::SetDrawn(bool drawn) {
    auto* object = _shown.Get();
    switch (_shots.Look) {
        case GameLook::Bubble:
            if (object != nullptr) {
                if (auto* canvas = object->GetComponent<Engine::Canvas>()) canvas->SetEnabled(drawn);
            }
            return;
        case GameLook::Outline:
            // The ink colour belongs to the whole feature, not to one target. Only alpha goes to
            // zero, and the restored value is the one saved before hiding.
            _ink.SetColor(drawn ? _inkColor : Engine::Vec4(_inkColor.r, _inkColor.g, _inkColor.b, 0.0F));
            return;
        case GameLook::Pumpkin:
            if (object != nullptr) {
                if (auto* head = object->GetComponent<Features::Customers::Client::CustomerPumpkinHead>()) {
                    head->SetVisible(drawn, false);
                }
            }
            return;
    }
}

// Each call handles one stage and returns, so hiding, restoring and comparing fall in separate
// frames. Once done, the handler stays subscribed but does nothing.
void GameLookCapture::OnFrame() {
    const std::int64_t frames = _backend.RenderedFrames();
    const double now = _engine.Time().RealtimeSinceStartup();
    switch (_stage) {
        case Stage::Watching: {
            // Read before FindLook replaces `_shown`, so that a change of object can be noticed.
            const auto* before = _shown.Get();
            if (now < _watchAgainAt || !FindLook()) {
                // Forgetting the object restarts the settle time. A bubble found at 10.0, lost at
                // 10.2 and found again at 10.3 is not captured before 10.6.
                _shown = {};
                return;
            }
            // The same look for a moment.
            if (_shown.Get() != before) _shownSince = now;
            if (now - _shownSince < SettleSeconds(_shots.Look)) return;
            // Must be read while the ink is still drawn; after hiding, its alpha would be zero and
            // restoring would bring back nothing.
            _inkColor = _ink.Color();
            SetDrawn(false);
            _backend.CaptureNextFrame();
            _requestedAt = frames;
            _stage = Stage::Without;
            return;
        }
        case Stage::Without:
            // The capture is ready only once the rendered count has passed the one noted at the
            // request: asked for at 120, it is read at 121 or later.
            if (frames <= _requestedAt) return;
            _without = _backend.CapturedFrame();
            _backend.SaveCapturedFrame((_shots.Directory / "look-without.png").string());
            // Restored before the second capture is requested, so the look is already visible
            // again however the comparison ends.
            SetDrawn(true);
            _backend.CaptureNextFrame();
            _requestedAt = frames;
            _stage = Stage::With;
            return;
        case Stage::With:
            if (frames <= _requestedAt) return;
            _backend.SaveCapturedFrame((_shots.Directory / "look-with.png").string());
            if (Compare()) {
                _stage = Stage::Done;
            } else {
                // The next find counts as new and must settle again, after a pause. A later try
                // saves under the same two file names.
                _shown = {};
                _watchAgainAt = now + WatchAgainSeconds;
                _stage = Stage::Watching;
            }
            return;
        case Stage::Done:
            return;
    }
}

// Returns true when the run is over, which includes frames that cannot be compared, and false only
// when the look was hidden from view.
bool GameLookCapture::Compare() {
    const int width = _backend.Width();
    const int height = _backend.Height();
    const auto& with = _backend.CapturedFrame();
    // Four bytes for each pixel, so 1280 by 720 needs 3,686,400. A window resized between the
    // captures fails the size check below and ends the run.
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    const std::string name(Name(_shots.Look));
    if (with.size() != pixels || _without.size() != pixels) {
        std::printf("pellowick-game: look %s: the frames could not be compared\n", name.c_str());
        std::fflush(stdout);
        return true;
    }
    long inside = 0;
    long outside = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
            int change = 0;
            for (int c = 0; c < 3; ++c) {
                // The largest difference among the first three channels decides, so changes of 3,
                // 40 and 12 count as 40; the fourth channel is ignored.
                change = std::max(change, std::abs(static_cast<int>(with[at + c]) - static_cast<int>(_without[at + c])));
            }
            if (change <= ChannelThreshold) continue;
            const bool within = x >= _region.Left && x <= _region.Right && y >= _region.Top && y <= _region.Bottom;
            // Other things may move between the two frames. Their pixels are reported as outside
            // but do not affect the result.
            ++(within ? inside : outside);
        }
    }
    // Both sides belong to the region, hence the added one: 100 to 149 is 50 pixels wide.
    const int regionWidth = _region.Right - _region.Left + 1;
    const int regionHeight = _region.Bottom - _region.Top + 1;
    // Projection does not know what stands in front of the look, so one behind a wall still passes
    // FindLook. Too few changed pixels inside the region reveal it here.
    if (inside < HiddenBelow) {
        std::printf("pellowick-game: look %s (%s) hidden from view at (%d,%d); watching again\n", name.c_str(),
                    _what.c_str(), _region.Left, _region.Top);
        std::fflush(stdout);
        return false;
    }
    std::printf("pellowick-game: look %s (%s) drawn: %ld pixels differ in its region of %dx%d at (%d,%d), %ld outside it\n",
                name.c_str(), _what.c_str(), inside, regionWidth, regionHeight, _region.Left, _region.Top, outside);
    std::fflush(stdout);
    return true;
}

}  // namespace Quorvane::Pellowick::Apps::Game
