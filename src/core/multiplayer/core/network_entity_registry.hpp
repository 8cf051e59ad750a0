#pragma once

// The map from stable entity id to a registered object and its identity. The
// registry owns only the map, never the objects.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/errors.hpp"
#include "core/multiplayer/core/network_entity_identity.hpp"

namespace Quorvane::Pellowick::Multiplayer::Core {

template <class T>
class NetworkEntityRegistry {
public:
    struct Entry {
        NetworkEntityIdentity Identity;
        T* Value;
    };

    std::size_t Count() const noexcept { return _entries.size(); }

    // Raises ArgumentNullError ("value") and InvalidOperationError "Network
    // entity ID '<id>' is already registered.".
    void Register(const NetworkEntityIdentity& identity, T* value) {
        if (value == nullptr) {
            throw Foundation::ArgumentNullError("value");
        }
        if (_entries.contains(identity.EntityId())) {
            throw Foundation::InvalidOperationError("Network entity ID '" + identity.EntityId() +
                                                    "' is already registered.");
        }
        _entries.emplace(identity.EntityId(), Entry{identity, value});
    }

    bool TryGet(std::string_view entityId, T*& value) const {
        const auto found = _entries.find(entityId);
        value = found == _entries.end() ? nullptr : found->second.Value;
        return value != nullptr;
    }

    bool TryGetIdentity(std::string_view entityId, std::optional<NetworkEntityIdentity>& identity) const {
        const auto found = _entries.find(entityId);
        if (found == _entries.end()) {
            identity.reset();
            return false;
        }
        identity = found->second.Identity;
        return true;
    }

    // Removes the entry only when it holds `expectedValue` itself.
    bool Unregister(std::string_view entityId, const T* expectedValue) {
        const auto found = _entries.find(entityId);
        if (found == _entries.end() || found->second.Value != expectedValue) {
            return false;
        }
        _entries.erase(found);
        return true;
    }

private:
    std::map<std::string, Entry, std::less<>> _entries;
};

}  // namespace Quorvane::Pellowick::Multiplayer::Core
