#pragma once

// Ghost copies of other builders' live previews: one copy per remote builder, made from the buildable's template
// when its preview appears, moved and turned with every sample, re-made when the builder picks another buildable,
// tinted by the preview's validity, and destroyed when the preview ends or the builder leaves.

#include <map>
#include <string>

#include "core/foundation/event.hpp"
#include "features/construction/mode/construction_live_preview.hpp"
#include "features/construction/scene/construction_mode_scene.hpp"

namespace Quorvane::Pellowick::Construction::Scene {

class ConstructionRemoteGhosts {
public:
    // ArgumentNullError "parent", "previews", "catalog".
    ConstructionRemoteGhosts(Engine::EngineInstance& engine, Engine::Transform* parent,
                             Mode::ConstructionLivePreviewState* previews, Shared::BuildableCatalog* catalog,
                             TemplateResolver templates, ConstructionSceneSettings settings = {});
    ~ConstructionRemoteGhosts();
    ConstructionRemoteGhosts(const ConstructionRemoteGhosts&) = delete;
    ConstructionRemoteGhosts& operator=(const ConstructionRemoteGhosts&) = delete;

    // The ghost of a builder, null without one.
    Engine::SceneObject* GhostOf(std::string_view builderPlayerId) const;
    std::size_t Count() const noexcept { return _ghosts.size(); }

private:
    struct Ghost {
        std::string DefinitionId;
        ConstructionPreviewCopy Copy;
    };
    void Refresh(const std::string& builderPlayerId);

    Engine::EngineInstance& _engine;
    Engine::Transform* _parent;
    Mode::ConstructionLivePreviewState* _previews;
    Shared::BuildableCatalog* _catalog;
    TemplateResolver _templates;
    ConstructionSceneSettings _settings;
    std::map<std::string, Ghost, std::less<>> _ghosts;
    Foundation::Subscription _changed;
};

}  // namespace Quorvane::Pellowick::Construction::Scene
