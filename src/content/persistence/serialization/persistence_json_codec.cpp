/*
 * Turns a save document into checksummed envelope bytes and back. Encode validates, writes the
 * document JSON, hashes that text, wraps both and checks the size; sealing is a separate step that
 * callers take through Protection(). TryDecode goes the other way and opens the protection itself.
 * Its stages run from size to protection, envelope, checksum, document and validation, and the
 * first one that fails decides the SaveDecodeError.
 */
#include "content/persistence/serialization/persistence_json_codec.hpp"

#include <utility>

#include "core/foundation/errors.hpp"
#include "content/persistence/serialization/save_crypto.hpp"

namespace Quorvane::Pellowick::Persistence::Serialization {

using Documents::SaveDocument;
using Documents::SaveDocumentSchema;
using Documents::SaveDocumentValidation;
using Documents::SaveFileEnvelope;

// There is no default case, so a compiler that checks enum switches can point out an enumerator
// without a name. A value outside the enum reaches "Unknown".
const char* ToString(SaveDecodeError error) noexcept {
    switch (error) {
        case SaveDecodeError::None:
            return "None";
        case SaveDecodeError::EmptyInput:
            return "EmptyInput";
        case SaveDecodeError::SizeLimitExceeded:
            return "SizeLimitExceeded";
        case SaveDecodeError::MalformedEnvelope:
            return "MalformedEnvelope";
        case SaveDecodeError::UnsupportedEnvelopeVersion:
            return "UnsupportedEnvelopeVersion";
        case SaveDecodeError::ChecksumMismatch:
            return "ChecksumMismatch";
        case SaveDecodeError::MalformedDocument:
            return "MalformedDocument";
        case SaveDecodeError::InvalidDocument:
            return "InvalidDocument";
    }
    return "Unknown";
}

PersistenceJsonCodec::PersistenceJsonCodec(int maxJsonDepth, std::shared_ptr<const ISavePayloadProtection> protection)
    : _maxJsonDepth(maxJsonDepth), _protection(std::move(protection)) {
    if (maxJsonDepth < 1) {
        throw Foundation::ArgumentOutOfRangeError("maxJsonDepth", maxJsonDepth,
                                                  "The JSON depth limit must be at least 1.");
    }
    // Tests the member because the parameter was already moved from in the initializer list.
    // Protection() and TryDecode dereference the pointer without a check.
    if (!_protection) {
        _protection = PlainSavePayloadProtection::Instance();
    }
}

std::vector<std::uint8_t> PersistenceJsonCodec::Encode(const SaveDocument& document) const {
    std::string error;
    if (!SaveDocumentValidation::TryValidate(document, error)) {
        throw Foundation::ArgumentError(error, "document");
    }
    SaveFileEnvelope envelope;
    envelope.EnvelopeVersion = SaveDocumentSchema::EnvelopeVersion;
    envelope.PayloadJson = SaveJson::WriteDocument(document);
    // The digest covers the payload text before WriteEnvelope escapes it, which is the same text
    // TryDecode gets back after parsing.
    envelope.PayloadSha256 = ComputeSha256(envelope.PayloadJson);
    const auto text = SaveJson::WriteEnvelope(envelope);
    // The limit counts the whole envelope, and escaping makes a payload grow twice. The section
    // payload {"cash":1} has 10 characters, 12 inside the document and 16 inside the envelope.
    if (text.size() > SaveDocumentSchema::MaxDocumentUtf8Bytes) {
        throw Foundation::InvalidOperationError("Encoded save exceeds the hard size limit.");
    }
    return {text.begin(), text.end()};
}

SaveDecodeResult PersistenceJsonCodec::TryDecode(std::span<const std::uint8_t> stored,
                                                 std::optional<SaveDocument>& document) const {
    document.reset();
    constexpr auto limit = SaveDocumentSchema::MaxDocumentUtf8Bytes;
    if (stored.empty()) {
        return SaveDecodeResult::Fail(SaveDecodeError::EmptyInput);
    }
    // A sealed file may be longer than its plain text, so the protection says how many stored
    // bytes can still hold `limit` plain ones. Testing this first refuses oversized input before
    // it is opened.
    if (stored.size() > _protection->MaximumEncodedBytes(limit)) {
        return SaveDecodeResult::Fail(SaveDecodeError::SizeLimitExceeded);
    }
    std::vector<std::uint8_t> plain;
    try {
        bool legacy = false;
        plain = _protection->UnprotectOrLegacy(stored, limit, legacy);
    } catch (const Foundation::InvalidDataError&) {
        return SaveDecodeResult::Fail(SaveDecodeError::ChecksumMismatch, ProtectionFailedDetail);
    }
    if (plain.empty() || plain.size() > limit) {
        return SaveDecodeResult::Fail(SaveDecodeError::SizeLimitExceeded);
    }

    // The view borrows from `plain`, which must stay alive and unchanged while the text is read.
    const std::string_view text(reinterpret_cast<const char*>(plain.data()), plain.size());
    auto envelopeJson = Json::Read(text, {_maxJsonDepth});
    if (!envelopeJson.Ok()) {
        return SaveDecodeResult::Fail(SaveDecodeError::MalformedEnvelope, envelopeJson.Detail);
    }
    std::optional<SaveFileEnvelope> envelope;
    try {
        envelope = SaveJson::ReadEnvelope(*envelopeJson.Root);
    } catch (const SaveJsonError& error) {
        return SaveDecodeResult::Fail(SaveDecodeError::MalformedEnvelope, error.what());
    }
    // ReadEnvelope gives no envelope for a JSON null. Blank fields are refused before the version
    // is looked at, so MalformedEnvelope wins over UnsupportedEnvelopeVersion.
    if (!envelope || Foundation::Text::IsNullOrWhiteSpace(envelope->PayloadJson) ||
        Foundation::Text::IsNullOrWhiteSpace(envelope->PayloadSha256)) {
        return SaveDecodeResult::Fail(SaveDecodeError::MalformedEnvelope);
    }
    if (envelope->EnvelopeVersion != SaveDocumentSchema::EnvelopeVersion) {
        return SaveDecodeResult::Fail(SaveDecodeError::UnsupportedEnvelopeVersion);
    }
    // The comparison is on hexadecimal text, so a correct digest in upper case is still a
    // mismatch.
    if (!FixedTimeEquals(envelope->PayloadSha256, ComputeSha256(envelope->PayloadJson))) {
        return SaveDecodeResult::Fail(SaveDecodeError::ChecksumMismatch);
    }

    // The payload is one string inside the envelope, so its nesting is counted afresh here and
    // does not add to the envelope's depth.
    auto documentJson = Json::Read(envelope->PayloadJson, {_maxJsonDepth});
    if (!documentJson.Ok()) {
        return SaveDecodeResult::Fail(SaveDecodeError::MalformedDocument, documentJson.Detail);
    }
    std::optional<SaveDocument> parsed;
    try {
        parsed = SaveJson::ReadDocument(*documentJson.Root);
    } catch (const SaveJsonError& error) {
        return SaveDecodeResult::Fail(SaveDecodeError::MalformedDocument, error.what());
    }
    std::string error;
    // A payload of JSON null arrives as a null pointer and becomes InvalidDocument, not
    // MalformedDocument.
    if (!SaveDocumentValidation::TryValidate(parsed ? &*parsed : nullptr, error)) {
        return SaveDecodeResult::Fail(SaveDecodeError::InvalidDocument, std::move(error));
    }
    // The only assignment after the reset at the top, so a caller never sees a document that
    // failed a check.
    document = std::move(parsed);
    return SaveDecodeResult::Ok();
}

std::string PersistenceJsonCodec::ComputeSha256(std::string_view text) { return Crypto::Sha256Hex(text); }

bool PersistenceJsonCodec::FixedTimeEquals(std::string_view left, std::string_view right) noexcept {
    return Crypto::FixedTimeEquals(Crypto::AsBytes(left), Crypto::AsBytes(right));
}

}  // namespace Quorvane::Pellowick::Persistence::Serialization
