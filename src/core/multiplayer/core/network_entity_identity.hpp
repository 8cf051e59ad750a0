#pragma once

// The stable identity every device of a room knows a network entity by. Ids
// follow NetworkIdentityRules::IsValidStableId (protocol/network_identity_rules.hpp).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Multiplayer::Core {

enum class NetworkEntitySpawnKind : std::uint8_t {
    Scene = 1,    // part of the loaded scene on every device
    Dynamic = 2,  // instantiated at run time from a registered template
};

class NetworkEntityIdentity {
public:
    // Raises ArgumentError "A bounded stable network entity ID is required."
    // ("entityId"), ArgumentOutOfRangeError ("spawnKind") for a kind other than
    // Scene or Dynamic, and for Dynamic ArgumentError "Dynamic network entities
    // require a stable prefab ID." ("prefabId"). A scene entity keeps whatever
    // template id it is given.
    NetworkEntityIdentity(std::string entityId, NetworkEntitySpawnKind spawnKind, std::string prefabId = {});

    const std::string& EntityId() const noexcept { return _entityId; }
    NetworkEntitySpawnKind SpawnKind() const noexcept { return _spawnKind; }
    const std::string& PrefabId() const noexcept { return _prefabId; }

    std::size_t Hash() const noexcept;
    friend bool operator==(const NetworkEntityIdentity&, const NetworkEntityIdentity&) = default;

private:
    std::string _entityId;
    NetworkEntitySpawnKind _spawnKind;
    std::string _prefabId;
};

}  // namespace Quorvane::Pellowick::Multiplayer::Core

template <>
struct std::hash<Quorvane::Pellowick::Multiplayer::Core::NetworkEntityIdentity> {
    std::size_t operator()(
        const Quorvane::Pellowick::Multiplayer::Core::NetworkEntityIdentity& identity) const noexcept {
        return identity.Hash();
    }
};
