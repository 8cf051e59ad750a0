#pragma once

// --pwk-day-shots=DIR: the store day's light on the screen at two hours, each seen from one fixed spot on the
// pavement in front of the store (a camera of its own, drawn over the player's for that one frame), looking past
// the middle street lamp along the street and up at the sky: at noon (12:00) and after dusk (19:30), each at the
// first frame from then on with no figure (a customer, a passer-by) standing in front of the pavement it measures.
// Each frame goes to DIR (day-noon.png, day-dusk.png) and the game says what it sees: the sky's colour high above
// the street and, after dusk, the light of the pavement under the lamp and of the pavement beside it, so a test sees
// the day's sky and the street lamps where a player sees them. The window stays open until both are taken
// (GameCaptureDue), also when the input pilot's plan ends before dusk.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/desktop/desktop_backend.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameDayCapture {
public:
    // The day fractions of the two shots: 12:00 and 19:30 (the day runs from 08:00 to 20:00).
    static constexpr float NoonFraction = 4.0F / 12.0F;
    static constexpr float DuskFraction = 11.5F / 12.0F;
    // Where the shots are taken from and what they look at (the middle street lamp stands at x 0, z -11.2).
    static constexpr Engine::Vec3 Eye{-5.0F, 1.6F, -14.5F};
    static constexpr Engine::Vec3 Target{1.0F, 2.6F, -11.0F};

    // The mean colour of the `size` x `size` pixels round (x, y) of an RGBA frame (rows top to bottom), clamped
    // to the frame; none outside it.
    static std::optional<Engine::Vec3> MeanColour(const std::vector<std::uint8_t>& rgba, int width, int height,
                                                  int x, int y, int size);

    // Watches every rendered frame from now on.
    GameDayCapture(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend,
                   std::filesystem::path directory);
    GameDayCapture(const GameDayCapture&) = delete;
    GameDayCapture& operator=(const GameDayCapture&) = delete;
    ~GameDayCapture();

    bool Done() const noexcept { return _shots == 2; }

private:
    void OnFrame();
    // Reads and saves the frame just taken and says what it shows.
    void Report(const char* name);
    // Where a world point lands in the frame, from the top-left; none behind the camera.
    std::optional<std::pair<int, int>> Screen(Engine::Vec3 world) const;
    // The name of a figure standing in the line of sight from the eye to a pavement point measured; empty when none.
    std::string Blocker() const;

    Engine::EngineInstance& _engine;
    Engine::Desktop::DesktopBackend& _backend;
    std::filesystem::path _directory;
    Foundation::Subscription _frame;
    int _shots = 0;  // taken so far: noon, then dusk
    std::int64_t _requestedAt = -1;  // the rendered-frame count when the shot's camera was put up; -1: none up
    Engine::ObjectRef<Engine::SceneObject> _camera;
    double _waitingSince = -1.0;  // the engine's real time when the due shot began to wait for a clear view; -1: none
    std::string _blocker;         // who stood in the view when the shot was taken; empty: nobody
};

}  // namespace Quorvane::Pellowick::Apps::Game
