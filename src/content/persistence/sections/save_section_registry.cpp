/*
 * Builds a save document in two stages from the registered sources. Stage collects from each
 * source either its finished text or a function that writes it later, and copies the header;
 * Finish runs those functions and validates the whole document. Capture is the two in a row, so
 * both routes give the same document and apply the same checks.
 */
#include "content/persistence/sections/save_section_registry.hpp"

#include <utility>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Persistence::Sections {

using Documents::SaveDocument;
using Documents::SaveSection;
using Foundation::ArgumentError;
using Foundation::InvalidOperationError;

void SaveSectionRegistry::Register(std::shared_ptr<ISaveSectionSource> source) {
    if (!source) {
        throw Foundation::ArgumentNullError("source");
    }
    if (_frozen) {
        throw InvalidOperationError("Save section registry is frozen.");
    }
    // Read before the pointer is moved into the map, where it serves as the key.
    const auto typeId = source->TypeId();
    if (typeId == 0 || source->SchemaVersion() == 0) {
        throw ArgumentError("Save section type and schema IDs must be non-zero.", "source");
    }
    if (_sources.contains(typeId)) {
        throw ArgumentError("Duplicate save section type ID " + std::to_string(typeId) + ".", "source");
    }
    _sources.emplace(typeId, std::move(source));
}

namespace {

// Applied in Stage to text captured at once and in Finish to text written later.
void RequirePayload(std::uint16_t typeId, const std::string& payload) {
    if (Foundation::Text::IsNullOrWhiteSpace(payload)) {
        throw InvalidOperationError("Save section " + std::to_string(typeId) + " returned an empty payload.");
    }
}

}  // namespace

SaveDocument SaveSectionRegistry::Capture(const Documents::SaveDocumentHeader& header) const {
    return Stage(header).Finish();
}

StagedSaveCapture SaveSectionRegistry::Stage(const Documents::SaveDocumentHeader& header) const {
    if (!_frozen) {
        throw InvalidOperationError("Freeze the save section registry before capture.");
    }
    StagedSaveCapture staged;
    staged._sections.reserve(_sources.size());
    // The map iterates in ascending type ID and Finish keeps this order, so the document does not
    // depend on the order of registration.
    for (const auto& [typeId, source] : _sources) {
        StagedSaveCapture::Section section;
        section.Written.TypeId = source->TypeId();
        section.Written.SchemaVersion = source->SchemaVersion();
        // Asked first; CapturePayload is called only when no function comes back, so a source's
        // state is taken one way or the other, not both.
        section.Later = source->CaptureForLater();
        if (!section.Later) {
            section.Written.Payload = source->CapturePayload();
            RequirePayload(typeId, section.Written.Payload);
        }
        staged._sections.push_back(std::move(section));
    }
    SaveDocument& document = staged._document;
    document.DocumentVersion = Documents::SaveDocumentSchema::CurrentVersion;
    document.Kind = header.Kind();
    document.SaveId = header.SaveId();
    document.OwnerPlayerId = header.OwnerPlayerId();
    document.Revision = header.Revision();
    document.SavedAtUnixMilliseconds = header.SavedAtUnixMilliseconds();
    document.ContentCatalogVersion = header.ContentCatalogVersion();
    document.ContentCatalogHash = header.ContentCatalogHash();
    return staged;
}

SaveDocument StagedSaveCapture::Finish() {
    // Moves the header out and the sections after it, which is why a staged capture can be
    // finished only once.
    SaveDocument document = std::move(_document);
    document.Sections.reserve(_sections.size());
    for (auto& section : _sections) {
        if (section.Later) {
            // Taking the function out of the section releases the state it owns when this
            // statement ends, instead of holding it while the other sections are written.
            section.Written.Payload = std::exchange(section.Later, {})();
            RequirePayload(section.Written.TypeId, section.Written.Payload);
        }
        document.Sections.push_back(std::move(section.Written));
    }
    _sections.clear();
    std::string error;
    // Stage does not check the header, so a negative revision, for example, is accepted there and
    // raises only here.
    if (!Documents::SaveDocumentValidation::TryValidate(document, error)) {
        throw InvalidOperationError(error);
    }
    return document;
}

}  // namespace Quorvane::Pellowick::Persistence::Sections
