/*
 * Builds a world snapshot in two phases: providers are registered first, then registrations are
 * frozen and captures may run. The frozen flag separates the phases, as Register refuses once it
 * is set and Capture refuses until it is. Capture copies the caller's header values into a new
 * document and asks each provider in the map for its payload. Serialize is independent of that
 * state and hands a finished document to the codec.
 */
#include "core/server/snapshots/authority_snapshot_composer.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Server::Snapshots {

using Foundation::ArgumentError;
using Foundation::ArgumentNullError;
using Foundation::ArgumentOutOfRangeError;
using Foundation::InvalidOperationError;

// Takes shared ownership of the provider. Every check runs before the map is touched, so a refused
// registration leaves the composer as it was and the same id can be tried again.
void AuthoritySnapshotComposer::Register(std::shared_ptr<IAuthoritySnapshotSectionProvider> provider) {
    // Must come first, since the checks below call into the provider.
    if (!provider) {
        throw ArgumentNullError("provider");
    }
    if (_frozen) {
        throw InvalidOperationError("Snapshot registrations are frozen.");
    }
    const auto sectionTypeId = provider->SectionTypeId();
    if (sectionTypeId == 0) {
        throw ArgumentError("Section type id zero is reserved.", "provider");
    }
    if (provider->SchemaVersion() == 0) {
        throw ArgumentError("Schema version zero is invalid.", "provider");
    }
    // Checked explicitly because emplace would silently keep the first provider and drop the new
    // one.
    if (_providers.contains(sectionTypeId)) {
        throw InvalidOperationError("Snapshot section " + std::to_string(sectionTypeId) + " is already registered.");
    }
    _providers.emplace(sectionTypeId, std::move(provider));
}

Protocol::WorldSnapshotDocument AuthoritySnapshotComposer::Capture(std::string_view sessionId,
                                                                   std::uint32_t authorityEpoch, std::int64_t revision,
                                                                   std::int64_t serverTick,
                                                                   std::string_view assetCatalogVersion,
                                                                   std::string_view assetCatalogHash) const {
    // Freezing first means that successive captures of one composer cover the same set of
    // sections.
    if (!_frozen) {
        throw InvalidOperationError("Freeze snapshot registrations before capture.");
    }
    if (Foundation::Text::IsNullOrWhiteSpace(sessionId)) {
        throw ArgumentError("A session id is required.", "sessionId");
    }
    // Zero is accepted for both the revision and the tick, so a world that has not yet advanced
    // can be captured.
    if (revision < 0) {
        throw ArgumentOutOfRangeError("revision", revision, "A snapshot revision cannot be negative.");
    }
    if (serverTick < 0) {
        throw ArgumentOutOfRangeError("serverTick", serverTick, "A snapshot server tick cannot be negative.");
    }
    Protocol::WorldSnapshotDocument document;
    document.SnapshotSchemaVersion = Protocol::WorldSnapshotSchema::CurrentVersion;
    document.SessionId = std::string(sessionId);
    document.AuthorityEpoch = authorityEpoch;
    document.Revision = revision;
    document.ServerTick = serverTick;
    document.AssetCatalogVersion = std::string(assetCatalogVersion);
    document.AssetCatalogHash = std::string(assetCatalogHash);
    document.Sections.reserve(_providers.size());
    // The map iterates in ascending key order, so the section order does not depend on the order
    // of registration.
    for (const auto& [sectionTypeId, provider] : _providers) {
        // The schema version is read again at capture. CapturePayload is not const, so a provider
        // may change its own state here although Capture itself is const.
        document.Sections.emplace_back(
            Protocol::WorldSnapshotSection{sectionTypeId, provider->SchemaVersion(), provider->CapturePayload()});
    }
    return document;
}

std::string AuthoritySnapshotComposer::Serialize(const Protocol::WorldSnapshotDocument& document,
                                                 const Protocol::IWireCodec& codec) {
    return codec.EncodePayload(document);
}

}  // namespace Quorvane::Pellowick::Server::Snapshots
