/*
 * The constructor does all the checking and throws at the first mismatch, so reads later need only
 * a lookup and a parse. The flat list of pairs becomes a map from type id to version, the
 * document's sections are compared with it, and then they are indexed by type id.
 */
#include "content/persistence/storage/store_checkpoint_reader.hpp"

#include <utility>

namespace Quorvane::Pellowick::Persistence::Storage {

using Foundation::ArgumentError;

StoreCheckpointReader::StoreCheckpointReader(const Documents::SaveDocument& document, std::string_view slotId,
                                             std::string_view ownerPlayerId,
                                             std::shared_ptr<const Serialization::PersistenceJsonCodec> codec,
                                             std::span<const std::uint16_t> requiredTypeAndVersionPairs)
    : _codec(std::move(codec)) {
    if (!_codec) {
        throw Foundation::ArgumentNullError("codec");
    }
    std::string error;
    if (!Documents::SaveDocumentValidation::TryValidate(document, error)) {
        throw ArgumentError(error, "document");
    }
    if (document.Kind != Documents::SaveKind::Store || document.SaveId != slotId ||
        document.OwnerPlayerId != ownerPlayerId) {
        throw ArgumentError("Checkpoint does not belong to this store and owner.", "document");
    }
    const auto pairs = requiredTypeAndVersionPairs;
    if (pairs.empty() || pairs.size() % 2 != 0) {
        throw ArgumentError("A complete section manifest is required.", "requiredTypeAndVersionPairs");
    }
    // Equal counts plus the lookup of each section below make the match exact: {100, 4, 101, 3}
    // asks for two sections. This rests on the document's type ids being distinct.
    if (document.Sections.size() != pairs.size() / 2) {
        throw ArgumentError("Checkpoint has missing or unsupported sections.", "document");
    }
    std::unordered_map<std::uint16_t, std::uint16_t> manifest;
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
        // Zero is refused as an id or a version, and emplace reports false for a repeated id, as
        // in {100, 4, 100, 2}.
        if (pairs[i] == 0 || pairs[i + 1] == 0 || !manifest.emplace(pairs[i], pairs[i + 1]).second) {
            throw ArgumentError("Section manifest is invalid.", "requiredTypeAndVersionPairs");
        }
    }
    for (const auto& section : document.Sections) {
        const auto found = manifest.find(section.TypeId);
        // Versions must be equal, so an older and a newer section are both refused.
        if (found == manifest.end() || found->second != section.SchemaVersion) {
            throw ArgumentError("Checkpoint section requires an explicit migration.", "document");
        }
    }
    for (const auto& section : document.Sections) {
        // Sections are copied, so the reader does not depend on the document's lifetime.
        _sections.emplace(section.TypeId, section);
    }
    _revision = document.Revision;
}

}  // namespace Quorvane::Pellowick::Persistence::Storage
