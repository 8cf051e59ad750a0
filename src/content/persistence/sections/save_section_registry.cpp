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
    const auto typeId = source->TypeId();
    if (typeId == 0 || source->SchemaVersion() == 0) {
        throw ArgumentError("Save section type and schema IDs must be non-zero.", "source");
    }
    if (_sources.contains(typeId)) {
        throw ArgumentError("Duplicate save section type ID " + std::to_string(typeId) + ".", "source");
    }
    _sources.emplace(typeId, std::move(source));
}

SaveDocument SaveSectionRegistry::Capture(const Documents::SaveDocumentHeader& header) const {
    if (!_frozen) {
        throw InvalidOperationError("Freeze the save section registry before capture.");
    }
    std::vector<SaveSection> sections;
    sections.reserve(_sources.size());
    for (const auto& [typeId, source] : _sources) {
        auto payload = source->CapturePayload();
        if (Foundation::Text::IsNullOrWhiteSpace(payload)) {
            throw InvalidOperationError("Save section " + std::to_string(typeId) + " returned an empty payload.");
        }
        sections.push_back({source->TypeId(), source->SchemaVersion(), std::move(payload)});
    }
    SaveDocument document;
    document.DocumentVersion = Documents::SaveDocumentSchema::CurrentVersion;
    document.Kind = header.Kind();
    document.SaveId = header.SaveId();
    document.OwnerPlayerId = header.OwnerPlayerId();
    document.Revision = header.Revision();
    document.SavedAtUnixMilliseconds = header.SavedAtUnixMilliseconds();
    document.ContentCatalogVersion = header.ContentCatalogVersion();
    document.ContentCatalogHash = header.ContentCatalogHash();
    document.Sections = std::move(sections);
    std::string error;
    if (!Documents::SaveDocumentValidation::TryValidate(document, error)) {
        throw InvalidOperationError(error);
    }
    return document;
}

}  // namespace Quorvane::Pellowick::Persistence::Sections
