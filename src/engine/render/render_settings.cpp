/*
 * Stores global shader vectors by name and finds or creates the component that holds them.
 */
#include "engine/render/render_settings.hpp"

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Engine {

Vec4 RenderSettings::GlobalVector(std::string_view name) const {
    // The map's transparent comparator looks up a string_view directly, without building a string.
    const auto found = _globals.find(name);
    return found != _globals.end() ? found->second : Vec4(0.0f);
}

void RenderSettings::SetGlobalVector(std::string_view name, Vec4 value) {
    const auto found = _globals.find(name);
    if (found != _globals.end()) {
        found->second = value;
    } else {
        // Only a new name costs a string copy; later writes overwrite in place.
        _globals.emplace(std::string(name), value);
    }
}

// Tells a vector set to zero from one never set, which GlobalVector cannot.
bool RenderSettings::HasGlobalVector(std::string_view name) const { return _globals.find(name) != _globals.end(); }

RenderSettings* FindRenderSettings(const EngineInstance& engine) { return engine.FindFirstComponent<RenderSettings>(); }

// An existing component wins, so repeated calls do not pile up objects.
RenderSettings& EnsureRenderSettings(EngineInstance& engine) {
    if (RenderSettings* found = FindRenderSettings(engine)) {
        return *found;
    }
    return engine.CreateObject("[RenderSettings]").AddComponent<RenderSettings>();
}

}  // namespace Quorvane::Pellowick::Engine
