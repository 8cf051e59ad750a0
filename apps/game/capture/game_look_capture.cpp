#include "capture/game_look_capture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/animation/animator.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "features/customers/motion/client/customer_ghost_appearance.hpp"
#include "features/customers/motion/client/customer_pumpkin_head.hpp"
#include "features/customers/scene/customer_bubble_view.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "capture/game_view_hold.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Engine::Vec3;

// A look this small on the screen is too far away to be seen; a pumpkin head is taken only near (within about 5 m:
// in the evening light a far head is barely told from the street behind it).
constexpr int SmallestArea = 600;
constexpr int PumpkinSmallestArea = 3000;
// A ghost's figure is taken within about 6 m (its box, 0.7 m wide and 1.85 m tall, at least this many pixels).
constexpr int GhostSmallestArea = 8000;
constexpr float LookFigureHalfWidth = 0.35F;
constexpr float LookFigureHeight = 1.85F;
// The street's figures are named "Pedestrian[<id>]"; a customer's figure takes another name once it comes in.
constexpr std::string_view PedestrianPrefix = "Pedestrian[";
// After a hidden look, the next try waits this long, and takes another look in view first for this long.
constexpr double WatchAgainSeconds = 1.0;
constexpr double OtherLookSeconds = 6.0;

}  // namespace

double GameLookCapture::SettleSeconds(GameLook look) noexcept {
    switch (look) {
        case GameLook::Bubble:
            return 0.3;
        case GameLook::Outline:
            return 0.0;
        case GameLook::Pumpkin:
        case GameLook::PasserBy:
        case GameLook::Ghost:  // its fade takes 1.2 s
            return 1.5;
    }
    return 0.0;
}

bool GameLookCapture::RindColoured(const std::uint8_t* rgba) noexcept {
    const int red = rgba[0];
    const int green = rgba[1];
    const int blue = rgba[2];
    // Not black; orange by the channels' order and ratios, so that a dark rind counts and the night's blue street,
    // a skin tone or a red shirt do not.
    return red >= 10 && red - blue >= 8 && red > green && green > blue && 2 * blue < red && 3 * green >= red;
}

long GameLookCapture::SeenFrom(GameLook look, long area) noexcept {
    if (IsPumpkin(look)) return std::max(HiddenBelow, area / 8);
    return look == GameLook::Ghost ? std::max(HiddenBelow, area / 10) : HiddenBelow;
}

std::string_view GameLookCapture::Name(GameLook look) {
    switch (look) {
        case GameLook::Bubble:
            return "bubble";
        case GameLook::Outline:
            return "outline";
        case GameLook::Pumpkin:
            return "pumpkin";
        case GameLook::PasserBy:
            return "passer-by";
        case GameLook::Ghost:
            return "ghost";
    }
    return "look";
}

GameLookCapture::GameLookCapture(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend,
                                 Rendering::ComicOutlineFeature& ink, GameLookShots shots)
    : _engine(engine),
      _backend(backend),
      _ink(ink),
      _shots(std::move(shots)),
      _pair(backend, _shots.Directory, "look", [this](bool drawn) { SetDrawn(drawn); }),
      _opaquePair(backend, _shots.Directory, "look-opaque", [this](bool translucent) { SetTranslucent(translucent); }) {
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::Render, [this] { OnFrame(); });
}

GameLookCapture::~GameLookCapture() { GameViewHold::Set(false); }

std::optional<GameScreenRegion> GameLookCapture::Project(const std::vector<Vec3>& points, int margin) const {
    Engine::Camera* camera = Engine::FindMainCamera(_engine);
    if (camera == nullptr || points.empty()) return std::nullopt;
    const int width = _backend.Width();
    const int height = _backend.Height();
    GameScreenRegion region{width, height, -1, -1};
    for (const Vec3 point : points) {
        const auto screen = camera->WorldToScreenPoint(point, static_cast<float>(width), static_cast<float>(height));
        if (!screen || screen->z <= 0.0F) return std::nullopt;
        region.Include(*screen, height, margin);
    }
    return region;
}

std::vector<Vec3> GameLookCapture::RendererCorners(Engine::SceneObject& object) {
    std::vector<Vec3> corners;
    for (auto* renderer : object.GetComponentsInChildren<Engine::MeshRenderer>(false)) {
        if (!renderer->IsActiveAndEnabled() || renderer->SharedMesh() == nullptr) continue;
        const auto bounds = renderer->SharedMesh()->Bounds();
        const auto matrix = renderer->GetTransform().LocalToWorldMatrix();
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 local{(corner & 1) != 0 ? bounds.Max().x : bounds.Min().x,
                             (corner & 2) != 0 ? bounds.Max().y : bounds.Min().y,
                             (corner & 4) != 0 ? bounds.Max().z : bounds.Min().z};
            corners.push_back(Vec3(matrix * Engine::Vec4(local, 1.0F)));
        }
    }
    return corners;
}

std::optional<GameScreenRegion> GameLookCapture::PumpkinRegion(Engine::SceneObject& head) const {
    auto* pumpkin = head.GetComponent<Features::Customers::Client::CustomerPumpkinHead>();
    if (pumpkin == nullptr || pumpkin->Pumpkin() == nullptr) return std::nullopt;
    return Project(RendererCorners(*pumpkin->Pumpkin()), 4);
}

std::optional<GameScreenRegion> GameLookCapture::FigureRegion(Engine::SceneObject& figure) const {
    const Vec3 at = figure.GetTransform().Position();
    std::vector<Vec3> corners;
    for (int corner = 0; corner < 8; ++corner) {
        corners.push_back(at + Vec3((corner & 1) != 0 ? LookFigureHalfWidth : -LookFigureHalfWidth,
                                    (corner & 2) != 0 ? LookFigureHeight : 0.0F,
                                    (corner & 4) != 0 ? LookFigureHalfWidth : -LookFigureHalfWidth));
    }
    return Project(corners, 4);
}

bool GameLookCapture::FoundHidden(Engine::SceneObject& object) const {
    return _passingHidden && std::any_of(_hidden.begin(), _hidden.end(), [&](const auto& hidden) {
               return hidden.first.Get() == &object && _now < hidden.second;
           });
}

bool GameLookCapture::FindLook() {
    const int width = _backend.Width();
    const int height = _backend.Height();
    // Wholly on the screen and large enough to be seen.
    const auto fits = [&](const std::optional<GameScreenRegion>& region) {
        return region && region->Left >= 0 && region->Top >= 0 && region->Right < width && region->Bottom < height &&
               region->Area() >= SmallestArea;
    };
    switch (_shots.Look) {
        case GameLook::Bubble:
            for (auto* bubble : _engine.FindComponents<Features::Customers::Client::CustomerBubbleView>()) {
                auto* canvas = bubble->Object().GetComponent<Engine::Canvas>();
                auto* rect = bubble->Object().GetComponent<Engine::RectTransform>();
                if (!bubble->IsActiveAndEnabled() || canvas == nullptr || !canvas->IsActiveAndEnabled() ||
                    rect == nullptr || bubble->Text().empty() || bubble->Alpha() < 0.95F ||
                    FoundHidden(bubble->Object())) {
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
                    carryable->Kind() == Features::Interaction::CarryableKind::Tool || FoundHidden(target->Object())) {
                    continue;
                }
                // The box's own renderers (the target may sit on a child without any).
                auto corners = RendererCorners(carryable->Object());
                if (corners.empty()) corners = RendererCorners(target->Object());
                if (corners.empty()) {
                    // A box drawn elsewhere: the room a packaged box takes round its place.
                    const Vec3 at = carryable->GetTransform().Position();
                    for (int corner = 0; corner < 8; ++corner) {
                        corners.push_back(at + Vec3((corner & 1) != 0 ? 0.4F : -0.4F, (corner & 2) != 0 ? 0.6F : 0.0F,
                                                    (corner & 4) != 0 ? 0.4F : -0.4F));
                    }
                }
                const auto region = Project(corners, 8);
                if (!fits(region)) continue;
                _shown = Engine::ObjectRef<Engine::SceneObject>(&target->Object());
                _region = *region;
                _what = target->Object().Name();
                return true;
            }
            return false;
        case GameLook::Pumpkin:
        case GameLook::PasserBy:
            for (auto* head : _engine.FindComponents<Features::Customers::Client::CustomerPumpkinHead>()) {
                if (!head->IsActiveAndEnabled() || !head->IsVisible() || FoundHidden(head->Object())) continue;
                if (_shots.Look == GameLook::PasserBy && !head->Object().Name().starts_with(PedestrianPrefix)) continue;
                const auto region = PumpkinRegion(head->Object());
                if (!fits(region) || region->Area() < PumpkinSmallestArea) continue;
                _shown = Engine::ObjectRef<Engine::SceneObject>(&head->Object());
                _region = *region;
                _what = head->Object().Name();
                return true;
            }
            return false;
        case GameLook::Ghost:
            for (auto* ghost : _engine.FindComponents<Features::Customers::Client::CustomerGhostAppearance>()) {
                auto& figure = ghost->Object();
                if (!ghost->IsActiveAndEnabled() || ghost->Template() == nullptr || ghost->Materials().empty() ||
                    figure.Name().starts_with(PedestrianPrefix) || FoundHidden(figure)) {
                    continue;
                }
                const auto region = FigureRegion(figure);
                if (!fits(region) || region->Area() < GhostSmallestArea) continue;
                _shown = Engine::ObjectRef<Engine::SceneObject>(&figure);
                _region = *region;
                _what = figure.Name();
                return true;
            }
            return false;
    }
    return false;
}

std::optional<GameLookCapture::View> GameLookCapture::CurrentView() const {
    Engine::Camera* camera = Engine::FindMainCamera(_engine);
    if (camera == nullptr) return std::nullopt;
    auto& transform = camera->GetTransform();
    return View{transform.Position(), transform.Forward()};
}

bool GameLookCapture::Moved(const std::optional<View>& from, const std::optional<View>& to, float& degrees,
                            float& metres) {
    degrees = 180.0F;
    metres = 0.0F;
    if (!from || !to) return true;
    const float cosine = std::clamp(glm::dot(glm::normalize(from->second), glm::normalize(to->second)), -1.0F, 1.0F);
    degrees = glm::degrees(std::acos(cosine));
    metres = glm::length(to->first - from->first);
    return degrees > SteadyDegrees || metres > SteadyMetres;
}

void GameLookCapture::NoteView(bool drawn) {
    // Called in the render slot just before the frame it is drawn for: the view now is that frame's.
    if (!drawn) {
        _viewWithout = CurrentView();
    } else {
        _viewMoved = Moved(_viewWithout, CurrentView(), _viewTurnedDegrees, _viewMovedMetres);
    }
}

void GameLookCapture::SetTranslucent(bool translucent) {
    NoteView(translucent);
    auto* object = _shown.Get();
    auto* ghost =
        object != nullptr ? object->GetComponent<Features::Customers::Client::CustomerGhostAppearance>() : nullptr;
    if (!translucent) {
        _opacities.clear();
        _figureAt.reset();
        if (ghost == nullptr) return;
        // The figure held still for the two frames (its place kept, its animation paused), so that only its
        // opacity differs between them.
        _figureAt = object->GetTransform().Position();
        _figureTurn = object->GetTransform().Rotation();
        auto* animator = object->GetComponentInChildren<Engine::Animation::Animator>(false);
        _pausedAnimator = animator != nullptr && animator->Enabled() ? animator : nullptr;
        if (_pausedAnimator) _pausedAnimator->SetEnabled(false);
        for (const auto& material : ghost->Materials()) {
            _opacities.emplace_back(material, material->GetFloat("_Opacity").value_or(1.0F));
            material->SetFloat("_Opacity", 1.0F);
        }
        return;
    }
    for (const auto& [material, opacity] : _opacities) material->SetFloat("_Opacity", opacity);
    _opacities.clear();
    if (object == nullptr || !_figureAt) {
        _viewMoved = true;  // the figure went: taken again
        return;
    }
    object->GetTransform().SetPositionAndRotation(*_figureAt, _figureTurn);
    // Its animation moves on from the next frame (the pose drawn now is the paused one).
    if (auto* animator = _pausedAnimator.Get()) animator->SetEnabled(true);
    _pausedAnimator = {};
}

void GameLookCapture::SetDrawn(bool drawn) {
    NoteView(drawn);
    auto* object = _shown.Get();
    switch (_shots.Look) {
        case GameLook::Bubble:
            if (object != nullptr) {
                if (auto* canvas = object->GetComponent<Engine::Canvas>()) canvas->SetEnabled(drawn);
            }
            return;
        case GameLook::Outline:
            _ink.SetColor(drawn ? _inkColor : Engine::Vec4(_inkColor.r, _inkColor.g, _inkColor.b, 0.0F));
            return;
        case GameLook::Ghost:
            // Without it: the figure's renderers off for the frame.
            if (!drawn && object != nullptr) {
                _switchedOff.clear();
                for (auto* renderer : object->GetComponentsInChildren<Engine::Renderer>(false)) {
                    if (!renderer->Enabled()) continue;
                    renderer->SetEnabled(false);
                    _switchedOff.emplace_back(renderer);
                }
            } else if (drawn) {
                for (auto& renderer : _switchedOff) {
                    if (auto* alive = renderer.Get()) alive->SetEnabled(true);
                }
                _switchedOff.clear();
                // The frame with it is drawn from here: its region is where the figure is now.
                if (const auto region = object != nullptr ? FigureRegion(*object) : std::nullopt) {
                    _region = GameScreenRegion{std::max(region->Left, 0), std::max(region->Top, 0),
                                               std::min(region->Right, _backend.Width() - 1),
                                               std::min(region->Bottom, _backend.Height() - 1)};
                }
            }
            return;
        case GameLook::Pumpkin:
        case GameLook::PasserBy:
            if (object != nullptr) {
                if (auto* head = object->GetComponent<Features::Customers::Client::CustomerPumpkinHead>()) {
                    head->SetVisible(drawn, false);
                }
                // The frame with it is drawn from here: its region is where the head is now (a customer walking up
                // moves a good way in a frame), on the screen.
                if (const auto region = drawn ? PumpkinRegion(*object) : std::nullopt) {
                    _region = GameScreenRegion{std::max(region->Left, 0), std::max(region->Top, 0),
                                               std::min(region->Right, _backend.Width() - 1),
                                               std::min(region->Bottom, _backend.Height() - 1)};
                }
            }
            return;
    }
}

void GameLookCapture::OnFrame() {
    const std::int64_t frames = _backend.RenderedFrames();
    const double now = _engine.Time().RealtimeSinceStartup();
    _now = now;
    switch (_stage) {
        case Stage::Watching: {
            // The view as this frame is drawn, and how long it has stood still.
            const auto view = CurrentView();
            float degrees = 0.0F;
            float metres = 0.0F;
            if (Moved(_lastView, view, degrees, metres)) _steadySince = now;
            _lastView = view;
            const auto* before = _shown.Get();
            // Another look in view before one found hidden a moment ago.
            _passingHidden = true;
            bool found = now >= _watchAgainAt && FindLook();
            _passingHidden = false;
            if (!found && now >= _watchAgainAt) found = FindLook();
            if (!found) {
                _shown = {};
                GameViewHold::Set(false);
                return;
            }
            // The same look for a moment, seen from a view that stands still: once it has settled the view is held
            // until its frames are taken.
            if (_shown.Get() != before) _shownSince = now;
            const bool settled = now - _shownSince >= SettleSeconds(_shots.Look);
            GameViewHold::Set(settled);
            if (!settled || (NeedsSteadyView(_shots.Look) && now - _steadySince < SteadySeconds)) {
                return;
            }
            _inkColor = _ink.Color();
            _pair.Begin(frames);
            _stage = Stage::Taking;
            return;
        }
        case Stage::Taking:
            if (!_pair.Advance(frames)) return;
            switch (Compare()) {
                case Verdict::Drawn:
                    if (_shots.Look == GameLook::Ghost) {
                        _opaquePair.Begin(frames);
                        _stage = Stage::TakingOpaque;
                        return;
                    }
                    _stage = Stage::Done;
                    GameViewHold::Set(false);
                    return;
                case Verdict::Hidden:
                    std::erase_if(_hidden, [&](const auto& hidden) { return hidden.first.Get() == nullptr ||
                                                                            now >= hidden.second; });
                    _hidden.emplace_back(_shown, now + OtherLookSeconds);
                    _shown = {};
                    _watchAgainAt = now + WatchAgainSeconds;
                    GameViewHold::Set(false);
                    break;
                case Verdict::ViewMoved:
                    // The same look is taken again as soon as the view stands still.
                    _lastView.reset();
                    break;
            }
            _stage = Stage::Watching;
            return;
        case Stage::TakingOpaque: {
            if (!_opaquePair.Advance(frames)) return;
            const auto seeThrough = _opaquePair.Compare(_region, GhostChannelThreshold);
            if (_viewMoved || !seeThrough) {
                std::printf("pellowick-game: look ghost (%s): the view or the figure moved, or the frames were lost, "
                            "between the opaque and the translucent frame; taken again\n", _what.c_str());
                std::fflush(stdout);
                _lastView.reset();
                _stage = Stage::Watching;
                return;
            }
            Report(_drawnDifference, seeThrough->Inside);
            _stage = Stage::Done;
            GameViewHold::Set(false);
            return;
        }
        case Stage::Done:
            return;
    }
}

GameLookCapture::Verdict GameLookCapture::Compare() {
    const std::string name(Name(_shots.Look));
    const bool pumpkin = IsPumpkin(_shots.Look);
    const auto difference =
        pumpkin ? _pair.CompareGained(_region, &RindColoured)
                : _pair.Compare(_region, _shots.Look == GameLook::Ghost ? GhostChannelThreshold : ChannelThreshold);
    if (!difference) {
        std::printf("pellowick-game: look %s: the frames could not be compared\n", name.c_str());
        std::fflush(stdout);
        return Verdict::Drawn;
    }
    if (_viewMoved && NeedsSteadyView(_shots.Look)) {
        std::printf("pellowick-game: look %s (%s): the view turned %.1f degrees and moved %.2f m between the frames; "
                    "taken again\n",
                    name.c_str(), _what.c_str(), _viewTurnedDegrees, _viewMovedMetres);
        std::fflush(stdout);
        return Verdict::ViewMoved;
    }
    if (difference->Inside < SeenFrom(_shots.Look, _region.Area())) {
        std::printf("pellowick-game: look %s (%s) hidden from view at (%d,%d) (%ld of %d pixels); watching again\n",
                    name.c_str(), _what.c_str(), _region.Left, _region.Top, difference->Inside, _region.Area());
        std::fflush(stdout);
        return Verdict::Hidden;
    }
    // Other characters walk on between the two frames, the farther the longer a frame takes: a pair in which the
    // rest of the frame changed about as densely as the look's region is no picture of the look alone.
    if (_shots.Look != GameLook::Outline &&
        !difference->DenserWithin(_region.Area(), static_cast<long>(_backend.Width()) * _backend.Height())) {
        std::printf("pellowick-game: look %s (%s): %ld pixels outside its region changed between the frames, about "
                    "as densely as its %ld inside (the scene moved on); taken again\n",
                    name.c_str(), _what.c_str(), difference->Outside, difference->Inside);
        std::fflush(stdout);
        return Verdict::ViewMoved;
    }
    if (_shots.Look == GameLook::Ghost) {
        _drawnDifference = *difference;  // said with what shows through it, after the opaque pair
    } else {
        Report(*difference, std::nullopt);
    }
    return Verdict::Drawn;
}

void GameLookCapture::Report(const GameFrameDifference& difference, std::optional<long> seeThrough) const {
    const std::string name(Name(_shots.Look));
    std::string through;
    if (seeThrough) through = "; " + std::to_string(*seeThrough) + " of its region's pixels change drawn opaque";
    std::printf(
        "pellowick-game: look %s (%s) drawn: %ld pixels %s in its region of %dx%d at (%d,%d), %ld outside it%s\n",
        name.c_str(), _what.c_str(), difference.Inside, IsPumpkin(_shots.Look) ? "turn rind-coloured" : "differ",
        _region.Width(), _region.Height(), _region.Left, _region.Top, difference.Outside, through.c_str());
    std::fflush(stdout);
}

}  // namespace Quorvane::Pellowick::Apps::Game
