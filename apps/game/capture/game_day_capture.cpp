#include "capture/game_day_capture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "capture/game_view_hold.hpp"
#include "engine/animation/animator.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"
#include "features/store_day/lighting/store_day_lighting.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Engine::Vec3;

// The pavement 0.8 m in front of the middle lamp's pole, and 4 m on along the street from there, half way to the
// next lamp; the sky 33 degrees up (clear of the HUD) in the direction the camera faces, within its far plane.
const Vec3 UnderLamp{0.0F, 0.02F, -12.0F};
const Vec3 BesideLamp{4.0F, 0.02F, -12.0F};
constexpr float SkyMetres = 150.0F;
constexpr int Patch = 9;
// A figure (anything drawn with a skin: a customer, a passer-by, staff, a player) counts as an upright body this
// wide round its feet and this tall; its body in the line of sight hides the pavement behind it.
constexpr float FigureRadius = 0.5F;
constexpr float FigureHeight = 2.0F;
// How long a shot waits for a figure to leave the view before it is taken all the same (saying so).
constexpr double LongestWaitSeconds = 15.0;

// The shortest distance between the segments p0-p1 and q0-q1.
float SegmentDistance(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1) {
    const Vec3 d1 = p1 - p0;
    const Vec3 d2 = q1 - q0;
    const Vec3 r = p0 - q0;
    const float a = glm::dot(d1, d1);
    const float e = glm::dot(d2, d2);
    const float f = glm::dot(d2, r);
    const float c = glm::dot(d1, r);
    const float b = glm::dot(d1, d2);
    const float denominator = a * e - b * b;
    float s = denominator > 1e-8F ? std::clamp((b * f - c * e) / denominator, 0.0F, 1.0F) : 0.0F;
    float t = e > 1e-8F ? (b * s + f) / e : 0.0F;
    if (t < 0.0F || t > 1.0F) {
        t = std::clamp(t, 0.0F, 1.0F);
        s = a > 1e-8F ? std::clamp((b * t - c) / a, 0.0F, 1.0F) : 0.0F;
    }
    return glm::length((p0 + d1 * s) - (q0 + d2 * t));
}

int Luma(const Vec3& colour) { return static_cast<int>(std::lround(0.299F * colour.r + 0.587F * colour.g + 0.114F * colour.b)); }

std::string Rgb(const Vec3& colour) {
    char text[48];
    std::snprintf(text, sizeof text, "rgb(%d,%d,%d)", static_cast<int>(std::lround(colour.r)),
                  static_cast<int>(std::lround(colour.g)), static_cast<int>(std::lround(colour.b)));
    return text;
}

}  // namespace

std::optional<Vec3> GameDayCapture::MeanColour(const std::vector<std::uint8_t>& rgba, int width, int height, int x,
                                               int y, int size) {
    if (x < 0 || y < 0 || x >= width || y >= height ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return std::nullopt;
    }
    Vec3 sum{0.0F};
    int count = 0;
    for (int j = std::max(0, y - size / 2); j <= std::min(height - 1, y + size / 2); ++j) {
        for (int i = std::max(0, x - size / 2); i <= std::min(width - 1, x + size / 2); ++i) {
            const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(j) * width + i) * 4;
            sum += Vec3(p[0], p[1], p[2]);
            ++count;
        }
    }
    return sum / static_cast<float>(count);
}

GameDayCapture::GameDayCapture(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend,
                               std::filesystem::path directory)
    : _engine(engine), _backend(backend), _directory(std::move(directory)) {
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::Render, [this] { OnFrame(); });
    GameCaptureDue::Set(true);
}

GameDayCapture::~GameDayCapture() {
    GameCaptureDue::Set(false);
    if (Engine::SceneObject* camera = _camera.Get()) {
        camera->Destroy();
    }
}

std::optional<std::pair<int, int>> GameDayCapture::Screen(Vec3 world) const {
    Engine::SceneObject* object = _camera.Get();
    Engine::Camera* camera = object != nullptr ? object->GetComponent<Engine::Camera>() : nullptr;
    if (camera == nullptr) return std::nullopt;
    const auto screen = camera->WorldToScreenPoint(world, static_cast<float>(_backend.Width()),
                                                   static_cast<float>(_backend.Height()));
    if (!screen || screen->z <= 0.0F) return std::nullopt;
    return std::pair<int, int>{static_cast<int>(screen->x), _backend.Height() - 1 - static_cast<int>(screen->y)};
}

void GameDayCapture::OnFrame() {
    if (Done()) {
        GameCaptureDue::Set(false);
        return;
    }
    if (_requestedAt >= 0) {
        if (_backend.RenderedFrames() > _requestedAt) {
            Report(_shots == 0 ? "noon" : "dusk");
            if (Engine::SceneObject* camera = _camera.Get()) camera->SetActive(false);
            _requestedAt = -1;
            ++_shots;
        }
        return;
    }
    const Features::StoreDay::Client::StoreDayLighting* bound = nullptr;
    for (auto* lighting : _engine.FindComponents<Features::StoreDay::Client::StoreDayLighting>()) {
        if (lighting->IsBound()) bound = lighting;
    }
    // The fraction last rendered: the lighting renders the day's clock every frame.
    const float fraction = bound != nullptr ? bound->LastRenderedFraction() : -1.0F;
    if (fraction < (_shots == 0 ? NoonFraction : DuskFraction)) return;
    if (_shots == 0 && fraction >= DuskFraction) {
        std::printf("pellowick-game: day shots: the day was past dusk before noon was taken\n");
        std::fflush(stdout);
        _shots = 2;
        return;
    }
    // The pavement is measured with nobody standing in front of it: the shot waits until no figure stands in the
    // line of sight to either point (at most LongestWaitSeconds, then it is taken and says who stood there).
    const double now = _engine.Time().RealtimeSinceStartup();
    _blocker = Blocker();
    if (_waitingSince < 0.0) {
        _waitingSince = now;
        if (!_blocker.empty()) {
            std::printf("pellowick-game: day shots wait for a clear view at %s: %s stands in it\n",
                        _shots == 0 ? "noon" : "dusk", _blocker.c_str());
            std::fflush(stdout);
        }
    }
    if (!_blocker.empty() && now - _waitingSince < LongestWaitSeconds) {
        return;
    }
    _waitingSince = -1.0;
    if (_camera.Get() == nullptr) {
        auto& object = _engine.CreateObject("DayShotCamera");
        auto& camera = object.AddComponent<Engine::Camera>();
        camera.SetDepth(1000.0F);  // over the player's view, for its one frame
        object.GetTransform().SetPosition(Eye);
        object.GetTransform().SetRotation(Engine::LookRotation(Target - Eye));
        _camera = object;
    }
    _camera.Get()->SetActive(true);
    _backend.CaptureNextFrame();
    _requestedAt = _backend.RenderedFrames();
}

std::string GameDayCapture::Blocker() const {
    for (const auto* skin : _engine.FindComponents<Engine::SkinnedMeshRenderer>()) {
        if (!skin->IsActiveAndEnabled()) continue;
        // A figure stands on the feet of its animated root (its skin's object when it has none).
        const auto* animator = skin->Object().GetComponentInParent<Engine::Animation::Animator>();
        const Engine::SceneObject& figure = animator != nullptr ? animator->Object() : skin->Object();
        const Vec3 feet = figure.GetTransform().Position();
        const Vec3 head = feet + Vec3(0.0F, FigureHeight, 0.0F);
        for (const Vec3& point : {UnderLamp, BesideLamp}) {
            if (SegmentDistance(Eye, point, feet, head) < FigureRadius) {
                // Named by the object that holds it (a customer's or a passer-by's), else by its own.
                const auto* holder = figure.GetTransform().Parent();
                return holder != nullptr ? holder->Object().Name() : figure.Name();
            }
        }
    }
    return {};
}

void GameDayCapture::Report(const char* name) {
    const auto& frame = _backend.CapturedFrame();
    const int width = _backend.Width();
    const int height = _backend.Height();
    std::error_code ignored;
    std::filesystem::create_directories(_directory, ignored);
    const std::string path = (_directory / (std::string("day-") + name + ".png")).string();
    const bool saved = _backend.SaveCapturedFrame(path);
    // The sky 33 degrees above the horizon, in the direction the camera faces.
    Vec3 facing = Target - Eye;
    facing.y = 0.0F;
    facing = glm::normalize(facing);
    const float up = std::tan(glm::radians(33.0F));
    const auto skyAt = Screen(Eye + glm::normalize(facing + Vec3(0.0F, up, 0.0F)) * SkyMetres);
    const auto under = Screen(UnderLamp);
    const auto beside = Screen(BesideLamp);
    const auto sky = skyAt ? MeanColour(frame, width, height, skyAt->first, skyAt->second, Patch) : std::nullopt;
    const auto pool = under ? MeanColour(frame, width, height, under->first, under->second, Patch) : std::nullopt;
    const auto street = beside ? MeanColour(frame, width, height, beside->first, beside->second, Patch) : std::nullopt;
    if (!saved || !sky || !pool || !street) {
        std::printf("pellowick-game: day shot %s failed: %s (sky %s, under the lamp %s, beside it %s)\n", name,
                    saved ? "a point is off the frame" : "not saved", sky ? "seen" : "unseen", pool ? "seen" : "unseen",
                    street ? "seen" : "unseen");
        std::fflush(stdout);
        return;
    }
    const std::string standing = _blocker.empty() ? std::string() : " (" + _blocker + " stood in the view)";
    std::printf("pellowick-game: day shot %s: sky %s at (%d,%d), under the lamp luma %d at (%d,%d), beside it luma %d "
                "at (%d,%d), saved %s%s\n",
                name, Rgb(*sky).c_str(), skyAt->first, skyAt->second, Luma(*pool), under->first, under->second,
                Luma(*street), beside->first, beside->second, path.c_str(), standing.c_str());
    std::fflush(stdout);
}

}  // namespace Quorvane::Pellowick::Apps::Game
