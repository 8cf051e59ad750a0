#pragma once

// Hands a loaded store checkpoint to the store session section by section. A
// reader exists only for a document that holds exactly the manifest's sections
// at exactly its versions.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/foundation/errors.hpp"
#include "content/persistence/documents/save_document.hpp"
#include "content/persistence/serialization/persistence_json_codec.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {

class StoreCheckpointReader {
public:
    // `requiredTypeAndVersionPairs`: type id, schema version, repeated. Every
    // mismatch with the document raises an ArgumentError.
    StoreCheckpointReader(const Documents::SaveDocument& document, std::string_view slotId,
                          std::string_view ownerPlayerId,
                          std::shared_ptr<const Serialization::PersistenceJsonCodec> codec,
                          std::span<const std::uint16_t> requiredTypeAndVersionPairs);

    std::int64_t Revision() const noexcept { return _revision; }

    // The section's payload parsed as T; ArgumentError when the section is not
    // part of the checkpoint or does not parse.
    template <class T>
    T Read(std::uint16_t typeId) const {
        const auto found = _sections.find(typeId);
        if (found == _sections.end()) {
            throw Foundation::ArgumentError("Section is not part of this checkpoint.", "typeId");
        }
        T value{};
        std::string error;
        if (!_codec->TryDeserializeSection(found->second.Payload, value, error)) {
            throw Foundation::ArgumentError("Invalid checkpoint section " + std::to_string(typeId) + ": " + error,
                                            "typeId");
        }
        return value;
    }

private:
    std::shared_ptr<const Serialization::PersistenceJsonCodec> _codec;
    std::unordered_map<std::uint16_t, Documents::SaveSection> _sections;
    std::int64_t _revision = 0;
};

}  // namespace Quorvane::Pellowick::Persistence::Storage
