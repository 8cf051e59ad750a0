#pragma once

// The sections of a store's capture: every feature's server module registers
// the source of its section while the session is built; the frozen registry
// then captures documents with the sections in ascending type id. A capture
// may be staged: the sources' state is taken at once, on the authority's
// thread, and the sources that can (CaptureForLater) write their JSON when the
// staged capture is finished, on any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
    // The state as it is now, written out later: a function owning a copy of the state that returns the text
    // CapturePayload would return now; it may run on any thread, once. None (the default): CapturePayload is
    // used. Called on the authority's thread during a capture.
    virtual std::function<std::string()> CaptureForLater() { return {}; }
};

// A capture whose sources' state has been taken; Finish writes the document.
class StagedSaveCapture {
public:
    // The document, each section's payload written now where its source put it off; raises
    // InvalidOperationError as SaveSectionRegistry::Capture does (empty payload, invalid document). Once.
    Documents::SaveDocument Finish();

private:
    friend class SaveSectionRegistry;
    struct Section {
        Documents::SaveSection Written;           // TypeId and SchemaVersion always; Payload unless Later
        std::function<std::string()> Later;      // the payload still to be written
    };
    Documents::SaveDocument _document;  // the header's fields, no sections yet
    std::vector<Section> _sections;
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
    // Every source's state taken now, the payloads of those that can put it off written by Finish; raises
    // InvalidOperationError (unfrozen, an empty payload captured at once) here, the rest from Finish.
    StagedSaveCapture Stage(const Documents::SaveDocumentHeader& header) const;

private:
    std::map<std::uint16_t, std::shared_ptr<ISaveSectionSource>> _sources;
    bool _frozen = false;
};

}  // namespace Quorvane::Pellowick::Persistence::Sections
