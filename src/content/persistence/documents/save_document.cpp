/*
 * Checks a save document against a fixed sequence of rules and stops at the first one broken, so
 * the order of the checks decides which message a caller sees. TryValidate goes from the whole
 * document to its sections in list order and replaces the error text on success as well as on
 * failure. The header constructor checks nothing: a blank id or a negative revision is stored as
 * given.
 */
#include "content/persistence/documents/save_document.hpp"

#include <unordered_set>
#include <utility>

#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Persistence::Documents {

SaveDocumentHeader::SaveDocumentHeader(SaveKind kind, std::string saveId, std::string ownerPlayerId,
                                       std::int64_t revision, std::int64_t savedAtUnixMilliseconds,
                                       std::string contentCatalogVersion, std::string contentCatalogHash)
    : _kind(kind),
      _saveId(std::move(saveId)),
      _ownerPlayerId(std::move(ownerPlayerId)),
      _revision(revision),
      _savedAtUnixMilliseconds(savedAtUnixMilliseconds),
      _contentCatalogVersion(std::move(contentCatalogVersion)),
      _contentCatalogHash(std::move(contentCatalogHash)) {}

bool SaveDocumentValidation::TryValidate(const SaveDocument* document, std::string& error) {
    using Foundation::Text::IsNullOrWhiteSpace;
    auto fail = [&error](std::string message) {
        error = std::move(message);
        return false;
    };
    if (document == nullptr) {
        return fail("Save document is null.");
    }
    if (document->DocumentVersion != SaveDocumentSchema::CurrentVersion) {
        return fail("Unsupported save document version " + std::to_string(document->DocumentVersion) + ".");
    }
    // The enum can hold any 16-bit number, so the two real kinds are listed instead of just
    // refusing Unknown.
    if (document->Kind != SaveKind::Store && document->Kind != SaveKind::PlayerProfile) {
        return fail("Save kind is invalid.");
    }
    if (IsNullOrWhiteSpace(document->SaveId) || IsNullOrWhiteSpace(document->OwnerPlayerId)) {
        return fail("SaveId and OwnerPlayerId are required.");
    }
    if (document->Revision < 0 || document->SavedAtUnixMilliseconds < 0) {
        return fail("Revision and save time cannot be negative.");
    }
    // 256 sections pass and 257 fail, before the loop walks them; an empty list is valid.
    if (document->Sections.size() > SaveDocumentSchema::MaxSections) {
        return fail("Save section count is invalid.");
    }
    std::unordered_set<std::uint16_t> seen;
    for (std::size_t i = 0; i < document->Sections.size(); ++i) {
        const auto& section = document->Sections[i];
        if (section.TypeId == 0 || section.SchemaVersion == 0 || IsNullOrWhiteSpace(section.Payload)) {
            return fail("Save section at index " + std::to_string(i) + " is invalid.");
        }
        // For ids 1, 2, 1 the set reports a duplicate, where the order check below would say
        // unsorted.
        if (!seen.insert(section.TypeId).second) {
            return fail("Duplicate save section type ID " + std::to_string(section.TypeId) + ".");
        }
        // Repeats are already refused, so this catches a smaller id, such as 100 after 110.
        if (i > 0 && section.TypeId <= document->Sections[i - 1].TypeId) {
            return fail("Save sections must be sorted by stable type ID.");
        }
    }
    error.clear();
    return true;
}

}  // namespace Quorvane::Pellowick::Persistence::Documents
