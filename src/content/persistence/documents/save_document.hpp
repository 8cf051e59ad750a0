#pragma once

// The save document: a header saying whose save it is and which revision it
// holds, then typed sections, each one feature's state as opaque JSON text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Persistence::Documents {

// Stored as its number; a document read from a file may hold any value, which
// validation then refuses.
enum class SaveKind : std::uint16_t {
    Unknown = 0,
    Store = 1,
    PlayerProfile = 2,
};

struct SaveDocumentSchema {
    // The only document version this build reads or writes.
    static constexpr std::uint16_t CurrentVersion = 1;
    // The only save file envelope version.
    static constexpr std::uint16_t EnvelopeVersion = 1;
    // The hard limit on an encoded save, before protection.
    static constexpr std::size_t MaxDocumentUtf8Bytes = 10'485'760;
    static constexpr std::size_t MaxSections = 256;
};

struct SaveSection {
    std::uint16_t TypeId = 0;
    std::uint16_t SchemaVersion = 0;
    std::string Payload;  // a complete JSON text of the feature's own

    friend bool operator==(const SaveSection&, const SaveSection&) = default;
};

struct SaveDocument {
    std::uint16_t DocumentVersion = SaveDocumentSchema::CurrentVersion;
    SaveKind Kind = SaveKind::Unknown;
    std::string SaveId;
    std::string OwnerPlayerId;
    std::int64_t Revision = 0;
    std::int64_t SavedAtUnixMilliseconds = 0;
    std::string ContentCatalogVersion;
    std::string ContentCatalogHash;
    std::vector<SaveSection> Sections;

    friend bool operator==(const SaveDocument&, const SaveDocument&) = default;
};

// What a caller hands to a capture; the capture copies it into the new document.
class SaveDocumentHeader {
public:
    SaveDocumentHeader(SaveKind kind, std::string saveId, std::string ownerPlayerId, std::int64_t revision,
                       std::int64_t savedAtUnixMilliseconds, std::string contentCatalogVersion = {},
                       std::string contentCatalogHash = {});

    SaveKind Kind() const noexcept { return _kind; }
    const std::string& SaveId() const noexcept { return _saveId; }
    const std::string& OwnerPlayerId() const noexcept { return _ownerPlayerId; }
    std::int64_t Revision() const noexcept { return _revision; }
    std::int64_t SavedAtUnixMilliseconds() const noexcept { return _savedAtUnixMilliseconds; }
    const std::string& ContentCatalogVersion() const noexcept { return _contentCatalogVersion; }
    const std::string& ContentCatalogHash() const noexcept { return _contentCatalogHash; }

    friend bool operator==(const SaveDocumentHeader&, const SaveDocumentHeader&) = default;

private:
    SaveKind _kind;
    std::string _saveId;
    std::string _ownerPlayerId;
    std::int64_t _revision;
    std::int64_t _savedAtUnixMilliseconds;
    std::string _contentCatalogVersion;
    std::string _contentCatalogHash;
};

// The versioned wrapper of a document inside a save file.
struct SaveFileEnvelope {
    std::uint16_t EnvelopeVersion = SaveDocumentSchema::EnvelopeVersion;
    std::string PayloadSha256;  // SHA-256 of PayloadJson's UTF-8 bytes, 64 lower-case hex digits
    std::string PayloadJson;    // the document's compact JSON text

    friend bool operator==(const SaveFileEnvelope&, const SaveFileEnvelope&) = default;
};

class SaveDocumentValidation {
public:
    // True with "" when the document is valid, else false with the message of
    // the first rule that fails. A null document fails the first rule.
    static bool TryValidate(const SaveDocument* document, std::string& error);
    static bool TryValidate(const SaveDocument& document, std::string& error) { return TryValidate(&document, error); }
};

}  // namespace Quorvane::Pellowick::Persistence::Documents
