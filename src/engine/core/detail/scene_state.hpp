/*
 * Holds the mutable record of one scene: its identity, its lifecycle flags and its root objects,
 * which Scene handles reach by locking a weak pointer.
 */
#pragma once

// Engine-internal: the data behind a Scene handle.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Engine {
class EngineInstance;
}

namespace Quorvane::Pellowick::Engine::detail {

struct SceneState : std::enable_shared_from_this<SceneState> {
    SceneState(EngineInstance& engine, std::int32_t handle, std::string name, bool persistent)
        : Engine(&engine), Handle(handle), Name(std::move(name)), Persistent(persistent) {}

    EngineInstance* Engine;
    std::int32_t Handle;
    std::string Name;
    bool Persistent;
    bool Building = false;
    bool Loaded = false;
    bool Unloading = false;
    // Owning pointers: erasing an entry deletes that root object, so moving a root means moving
    // its pointer.
    std::vector<std::unique_ptr<SceneObject>> Roots;
};

}  // namespace Quorvane::Pellowick::Engine::detail
