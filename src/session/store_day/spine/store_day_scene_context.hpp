#pragma once

// The gameplay scene the session is bound to, as the wirings see it while they bind.

#include <string>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDaySceneContext {
public:
    StoreDaySceneContext(Engine::EngineInstance& engine, Engine::Scene scene) : _engine(engine), _scene(scene) {}

    Engine::EngineInstance& EngineInstance() const noexcept { return _engine; }
    Engine::Scene GameplayScene() const noexcept { return _scene; }

private:
    Engine::EngineInstance& _engine;
    Engine::Scene _scene;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
