#pragma once

// Where the scene is heard from: the pose of its object. One listener is heard
// at a time (see AudioSystem::Listener).

#include "engine/core/component.hpp"

namespace Quorvane::Pellowick::Engine {

class AudioListener final : public Component {
protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Quorvane::Pellowick::Engine
