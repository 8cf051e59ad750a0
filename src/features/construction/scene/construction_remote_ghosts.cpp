/*
 * Keeps a map of ghost objects in step with the remote preview state, keyed by builder id. The
 * constructor subscribes to changes and replays the previews already present; both paths end in
 * Refresh, which compares the current state with the map and then removes, rebuilds or updates one
 * ghost. The engine, parent, previews and catalog are held without ownership and must outlive this
 * object.
 */
#include "features/construction/scene/construction_remote_ghosts.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Construction::Scene {
namespace {

constexpr Engine::Vec4 ValidGhostTint{0.55f, 0.8f, 0.95f, 0.5f};
constexpr Engine::Vec4 InvalidGhostTint{0.95f, 0.5f, 0.45f, 0.5f};

}  // namespace

ConstructionRemoteGhosts::ConstructionRemoteGhosts(Engine::EngineInstance& engine, Engine::Transform* parent,
                                                   Mode::ConstructionLivePreviewState* previews,
                                                   Shared::BuildableCatalog* catalog, TemplateResolver templates,
                                                   ConstructionSceneSettings settings)
    : _engine(engine),
      _parent(parent),
      _previews(previews),
      _catalog(catalog),
      _templates(std::move(templates)),
      _settings(settings) {
    if (!parent) {
        throw Foundation::ArgumentNullError("parent");
    }
    if (!previews) {
        throw Foundation::ArgumentNullError("previews");
    }
    if (!catalog) {
        throw Foundation::ArgumentNullError("catalog");
    }
    _changed = previews->Changed().Subscribe([this](const std::string& builder) { Refresh(builder); });
    // Previews that were active before the subscription raise no event here, so they are refreshed
    // by hand.
    for (const auto& [builder, state] : previews->Remote()) {
        Refresh(builder);
    }
}

ConstructionRemoteGhosts::~ConstructionRemoteGhosts() {
    // The subscription is dropped first so that no change can call Refresh while the ghosts are
    // being destroyed.
    _changed = {};
    for (auto& [builder, ghost] : _ghosts) {
        ghost.Copy.Destroy();
    }
}

Engine::SceneObject* ConstructionRemoteGhosts::GhostOf(std::string_view builderPlayerId) const {
    const auto found = _ghosts.find(builderPlayerId);
    return found == _ghosts.end() ? nullptr : found->second.Copy.Root.Get();
}

void ConstructionRemoteGhosts::Refresh(const std::string& builderPlayerId) {
    const auto& remote = _previews->Remote();
    const auto state = remote.find(builderPlayerId);
    auto ghost = _ghosts.find(builderPlayerId);
    if (state == remote.end() || !state->second.Active) {
        if (ghost != _ghosts.end()) {
            ghost->second.Copy.Destroy();
            _ghosts.erase(ghost);
        }
        return;
    }
    const auto& preview = state->second;
    // A missing root means the scene object went away by itself; the entry is then stale and is
    // rebuilt like one with another definition.
    if (ghost != _ghosts.end() && (ghost->second.DefinitionId != preview.DefinitionId || !ghost->second.Copy.Root)) {
        ghost->second.Copy.Destroy();
        _ghosts.erase(ghost);
        ghost = _ghosts.end();
    }
    if (ghost == _ghosts.end()) {
        std::shared_ptr<Shared::BuildableDefinition> definition;
        if (!_catalog->TryGet(preview.DefinitionId, definition) || !definition) {
            return;
        }
        const auto objectTemplate = _templates ? _templates(*definition) : nullptr;
        Ghost made{preview.DefinitionId,
                   ConstructionPreviewCopy::Create(_engine, objectTemplate.get(), *_parent,
                                                   "ConstructionGhost[" + builderPlayerId + "]")};
        // Nothing is stored on failure, so the next change from this builder tries again.
        if (!made.Copy.Root) {
            return;
        }
        ghost = _ghosts.emplace(builderPlayerId, std::move(made)).first;
    }
    auto& transform = ghost->second.Copy.Root->GetTransform();
    // The cell is scaled and then offset by the grid origin: with origin X 1, cell size 0.5 and
    // CellX 10, X becomes 6. Height stays at the origin's Y.
    transform.SetPosition({_settings.GridOrigin.X + _settings.CellSize * static_cast<float>(preview.Pose.CellX),
                           _settings.GridOrigin.Y,
                           _settings.GridOrigin.Z + _settings.CellSize * static_cast<float>(preview.Pose.CellZ)});
    transform.SetEulerAngles({0.0f, preview.VisualYawDegrees, 0.0f});
    ghost->second.Copy.Tint(preview.IsValid ? ValidGhostTint : InvalidGhostTint);
}

}  // namespace Quorvane::Pellowick::Construction::Scene
