#pragma once

// --pwk-effect-shots=DIR: the first particle effect the window shows (a disposal puff over the bin, cleaned
// litter, a hit) is drawn twice, once with its particles' renderers off and on the next frame with them on; both
// frames go to DIR (effect-without.png, effect-with.png) and the game says how many pixels differ inside the
// effect's region on the screen and outside it, so a test sees the effect on the screen a player looks at. From
// the burst's start until its frames are taken the capture holds the view (game_view_hold.hpp): the pilot stands. A
// pair whose rest of the frame changed about as densely as the effect's region is taken again.

#include <filesystem>
#include <string>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "capture/game_frame_pair.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameEffectCapture {
public:
    // A pixel differs when one of its channels moved by more than this.
    static constexpr int ChannelThreshold = 40;
    // The effect waits this long into its burst, so its particles have spread.
    static constexpr double SpreadSeconds = 0.12;

    GameEffectCapture(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend,
                      std::filesystem::path directory);
    GameEffectCapture(const GameEffectCapture&) = delete;
    GameEffectCapture& operator=(const GameEffectCapture&) = delete;
    // Lets go of the view if it holds it (game_view_hold.hpp).
    ~GameEffectCapture();

    bool Done() const noexcept { return _stage == Stage::Done; }

private:
    enum class Stage { Watching, Taking, Done };

    void OnFrame();
    bool FindEffect();
    void SetDrawn(bool drawn);
    // Says what the pair showed; false when it is no picture of the effect alone and is to be taken again.
    bool Compare();

    Engine::EngineInstance& _engine;
    Engine::Desktop::DesktopBackend& _backend;
    GameFramePair _pair;
    Foundation::Subscription _frame;
    Stage _stage = Stage::Watching;
    std::string _effect;
    std::vector<Engine::ObjectRef<Engine::MeshRenderer>> _particles;
};

}  // namespace Quorvane::Pellowick::Apps::Game
