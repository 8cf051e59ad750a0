#pragma once

// Collects the state of every feature into one world snapshot for a joining
// or resynchronising client: one section per registered provider, in
// ascending section type id.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/protocol/snapshot_messages.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Server::Snapshots {

namespace Protocol = Networking::Protocol;

class IAuthoritySnapshotSectionProvider {
public:
    virtual ~IAuthoritySnapshotSectionProvider() = default;

    virtual std::uint16_t SectionTypeId() const = 0;
    virtual std::uint16_t SchemaVersion() const = 0;
    // The section's JSON text.
    virtual std::string CapturePayload() = 0;
};

class AuthoritySnapshotComposer {
public:
    // Raises for an absent provider, frozen registrations, section type id or
    // schema version 0 and a section type id already taken.
    void Register(std::shared_ptr<IAuthoritySnapshotSectionProvider> provider);
    void FreezeRegistrations() noexcept { _frozen = true; }
    bool IsFrozen() const noexcept { return _frozen; }
    std::size_t Count() const noexcept { return _providers.size(); }

    // A provider's error ends the capture with that error.
    Protocol::WorldSnapshotDocument Capture(std::string_view sessionId, std::uint32_t authorityEpoch,
                                            std::int64_t revision, std::int64_t serverTick,
                                            std::string_view assetCatalogVersion,
                                            std::string_view assetCatalogHash) const;

    // The codec's payload encoding of the document.
    static std::string Serialize(const Protocol::WorldSnapshotDocument& document, const Protocol::IWireCodec& codec);

private:
    std::map<std::uint16_t, std::shared_ptr<IAuthoritySnapshotSectionProvider>> _providers;
    bool _frozen = false;
};

}  // namespace Quorvane::Pellowick::Server::Snapshots
