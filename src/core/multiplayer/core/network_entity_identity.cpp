/*
 * Checks an entity's id, spawn kind and template id once, on construction, and hashes the same
 * three fields that equality compares, so equal identities hash alike.
 */
#include "core/multiplayer/core/network_entity_identity.hpp"

#include <utility>

#include "core/foundation/errors.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Multiplayer::Core {

NetworkEntityIdentity::NetworkEntityIdentity(std::string entityId, NetworkEntitySpawnKind spawnKind,
                                             std::string prefabId)
    : _entityId(std::move(entityId)), _spawnKind(spawnKind), _prefabId(std::move(prefabId)) {
    // The check reads the member because the parameter was moved from in the initializer list and
    // no longer holds the id.
    if (!NetworkIdentityRules::IsValidStableId(_entityId)) {
        throw Foundation::ArgumentError("A bounded stable network entity ID is required.", "entityId");
    }
    if (spawnKind != NetworkEntitySpawnKind::Scene && spawnKind != NetworkEntitySpawnKind::Dynamic) {
        throw Foundation::ArgumentOutOfRangeError("spawnKind", spawnKind, "The spawn kind must be Scene or Dynamic.");
    }
    if (spawnKind == NetworkEntitySpawnKind::Dynamic && !NetworkIdentityRules::IsValidStableId(_prefabId)) {
        throw Foundation::ArgumentError("Dynamic network entities require a stable prefab ID.", "prefabId");
    }
}

std::size_t NetworkEntityIdentity::Hash() const noexcept {
    const std::hash<std::string_view> text;
    // Each part is cut to 32 bits, and the unsigned products wrap, so a hash above 32 bits cannot
    // occur even where size_t is wider.
    auto hash = static_cast<std::uint32_t>(text(_entityId));
    hash = (hash * 397u) ^ static_cast<std::uint32_t>(_spawnKind);
    hash = (hash * 397u) ^ static_cast<std::uint32_t>(text(_prefabId));
    return hash;
}

}  // namespace Quorvane::Pellowick::Multiplayer::Core
