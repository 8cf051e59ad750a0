#pragma once

// The sections of a store's capture: every feature's server module registers
// the source of its section while the session is built; the frozen registry
// then captures documents with the sections in ascending type id.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "content/persistence/documents/save_document.hpp"

namespace Quorvane::Pellowick::Persistence::Sections {

class ISaveSectionSource {
public:
    virtual ~ISaveSectionSource() = default;
    // Non-zero and unique in the registry.
    virtual std::uint16_t TypeId() const = 0;
    // The layout version of the payload written now; non-zero.
    virtual std::uint16_t SchemaVersion() const = 0;
    // The feature's current state as JSON text; never empty or white space.
    // Called on the authority's thread during a capture.
    virtual std::string CapturePayload() = 0;
};

class SaveSectionRegistry {
public:
    SaveSectionRegistry() = default;
    SaveSectionRegistry(const SaveSectionRegistry&) = delete;
    SaveSectionRegistry& operator=(const SaveSectionRegistry&) = delete;

    void Register(std::shared_ptr<ISaveSectionSource> source);
    void Freeze() noexcept { _frozen = true; }
    bool IsFrozen() const noexcept { return _frozen; }

    // A new, valid document of every source's payload; raises
    // InvalidOperationError (unfrozen, empty payload, invalid header).
    Documents::SaveDocument Capture(const Documents::SaveDocumentHeader& header) const;

private:
    std::map<std::uint16_t, std::shared_ptr<ISaveSectionSource>> _sources;
    bool _frozen = false;
};

}  // namespace Quorvane::Pellowick::Persistence::Sections
