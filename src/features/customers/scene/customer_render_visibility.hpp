#pragma once

// Forcing a renderer's drawing off and on again: a skinned renderer through its ForceRenderingOff option, any
// other renderer by switching the component off (and on again only from here).

#include "engine/render/renderer.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

inline void SetRenderingForcedOff(Engine::Renderer& renderer, bool off) {
    if (auto* skinned = dynamic_cast<Engine::SkinnedMeshRenderer*>(&renderer)) {
        auto options = skinned->Options();
        options.ForceRenderingOff = off;
        skinned->SetOptions(options);
        return;
    }
    renderer.SetEnabled(!off);
}

inline bool IsRenderingForcedOff(const Engine::Renderer& renderer) {
    if (const auto* skinned = dynamic_cast<const Engine::SkinnedMeshRenderer*>(&renderer)) {
        return skinned->Options().ForceRenderingOff;
    }
    return !renderer.Enabled();
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
