// Save files from disk or a cloud copy: the sealed envelope parser and the
// document reader behind it, with the fixed test keys. The first byte picks
// what the rest is:
//   0 the stored bytes as they are (sealed, an unsealed older envelope, or junk);
//   1 the document JSON, put in a correct envelope, sealed, then decoded;
//   2 an initialisation vector and ciphertext given a valid tag (the decryption
//     and padding checks behind the tag), then decoded.

#include "content/persistence/serialization/persistence_json_codec.hpp"
#include "content/persistence/serialization/save_crypto.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "fuzz_support.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

using namespace Quorvane::Pellowick::Persistence;
using Quorvane::Pellowick::Foundation::InvalidDataError;
using Quorvane::Pellowick::Fuzz::Require;
using Serialization::PersistenceJsonCodec;
using Serialization::SaveFileProtection;

constexpr std::size_t kLimit = Documents::SaveDocumentSchema::MaxDocumentUtf8Bytes;

const std::shared_ptr<const SaveFileProtection>& Sealed() {
    static const auto protection = std::make_shared<const SaveFileProtection>(
        Quorvane::Pellowick::Fuzz::TestEncryptionKey(), Quorvane::Pellowick::Fuzz::TestAuthenticationKey());
    return protection;
}

// Decoding never raises; a decoded document is valid, encodes, and decodes to itself sealed and unsealed.
void CheckDecode(const PersistenceJsonCodec& codec, std::span<const std::uint8_t> stored) {
    std::optional<Documents::SaveDocument> document;
    const auto result = codec.TryDecode(stored, document);
    Require(result.Success == document.has_value(), "the document is set exactly on success");
    Require(result.Success == (result.Error == Serialization::SaveDecodeError::None), "an error exactly on failure");
    Require(Quorvane::Pellowick::Foundation::Text::IsValidUtf8(result.Detail), "the detail is valid UTF-8");
    if (!document) {
        return;
    }
    std::string error;
    Require(Documents::SaveDocumentValidation::TryValidate(*document, error), "a decoded document is valid");
    const auto encoded = codec.Encode(*document);
    std::optional<Documents::SaveDocument> back;
    Require(codec.TryDecode(encoded, back).Success && *back == *document, "an encoded document decodes to itself");
    const auto sealed = Sealed()->Protect(encoded, kLimit);
    Require(PersistenceJsonCodec(64, Sealed()).TryDecode(sealed, back).Success && *back == *document,
            "a sealed document decodes to itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static const PersistenceJsonCodec sealedCodec(64, Sealed());
    static const PersistenceJsonCodec plainCodec;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            CheckDecode(sealedCodec, rest);
            CheckDecode(plainCodec, rest);
            break;
        case 1: {
            Documents::SaveFileEnvelope envelope;
            envelope.PayloadJson.assign(Quorvane::Pellowick::Fuzz::Text(rest));
            if (!Quorvane::Pellowick::Foundation::Text::IsValidUtf8(envelope.PayloadJson)) {
                break;  // the writer takes text only
            }
            envelope.PayloadSha256 = PersistenceJsonCodec::ComputeSha256(envelope.PayloadJson);
            const auto text = Serialization::SaveJson::WriteEnvelope(envelope);
            CheckDecode(plainCodec, Quorvane::Pellowick::Fuzz::Bytes(text));
            CheckDecode(sealedCodec, Sealed()->Protect(Quorvane::Pellowick::Fuzz::Bytes(text), kLimit));
            break;
        }
        default: {
            // "SAVEPROT", 1, 1, then the fuzzer's vector and ciphertext, then the tag over all of it.
            std::vector<std::uint8_t> stored(SaveFileProtection::Magic.begin(), SaveFileProtection::Magic.end());
            stored.push_back(1);
            stored.push_back(1);
            stored.insert(stored.end(), rest.begin(), rest.end());
            const auto tag = Serialization::Crypto::HmacSha256(Quorvane::Pellowick::Fuzz::TestAuthenticationKey(), stored);
            stored.insert(stored.end(), tag.begin(), tag.end());
            bool legacy = true;
            try {
                const auto plain = Sealed()->UnprotectOrLegacy(stored, kLimit, legacy);
                Require(!legacy && !plain.empty() && plain.size() <= kLimit, "an opened file is sealed and in bounds");
            } catch (const InvalidDataError&) {
                // refused: the only way a sealed file may fail
            }
            CheckDecode(sealedCodec, stored);
            break;
        }
    }
    return 0;
}
