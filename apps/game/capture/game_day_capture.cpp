#include "capture/game_day_capture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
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
}

GameDayCapture::~GameDayCapture() {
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
    if (Done()) return;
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
    std::printf("pellowick-game: day shot %s: sky %s at (%d,%d), under the lamp luma %d at (%d,%d), beside it luma %d "
                "at (%d,%d), saved %s\n",
                name, Rgb(*sky).c_str(), skyAt->first, skyAt->second, Luma(*pool), under->first, under->second,
                Luma(*street), beside->first, beside->second, path.c_str());
    std::fflush(stdout);
}

}  // namespace Quorvane::Pellowick::Apps::Game
