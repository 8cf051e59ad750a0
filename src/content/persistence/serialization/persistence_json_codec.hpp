#pragma once

// The bytes of a save file: the document's compact JSON inside a versioned
// envelope that carries its SHA-256, as UTF-8, then sealed by the protection.
// Decoding accepts sealed files and unsealed envelopes (older saves) and
// reports every failure as a SaveDecodeError; it never raises for bad bytes.
// The codec holds no mutable state and may be used from any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/text.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "content/persistence/documents/save_document.hpp"
#include "content/persistence/serialization/save_json.hpp"
#include "content/persistence/serialization/save_payload_protection.hpp"

namespace Quorvane::Pellowick::Persistence::Serialization {

enum class SaveDecodeError : std::int32_t {
    None = 0,
    EmptyInput = 1,
    SizeLimitExceeded = 2,
    MalformedEnvelope = 3,
    UnsupportedEnvelopeVersion = 4,
    ChecksumMismatch = 5,
    MalformedDocument = 6,
    InvalidDocument = 7,
};

const char* ToString(SaveDecodeError error) noexcept;

struct SaveDecodeResult {
    bool Success = false;
    SaveDecodeError Error = SaveDecodeError::None;
    std::string Detail;

    static SaveDecodeResult Ok() { return {true, SaveDecodeError::None, {}}; }
    static SaveDecodeResult Fail(SaveDecodeError error, std::string detail = {}) {
        return {false, error, std::move(detail)};
    }
    friend bool operator==(const SaveDecodeResult&, const SaveDecodeResult&) = default;
};

class PersistenceJsonCodec {
public:
    // No protection means PlainSavePayloadProtection::Instance().
    explicit PersistenceJsonCodec(int maxJsonDepth = 64,
                                  std::shared_ptr<const ISavePayloadProtection> protection = nullptr);

    const ISavePayloadProtection& Protection() const noexcept { return *_protection; }
    const std::shared_ptr<const ISavePayloadProtection>& SharedProtection() const noexcept { return _protection; }
    int MaxJsonDepth() const noexcept { return _maxJsonDepth; }

    // The unsealed envelope bytes. ArgumentError (parameter "document") with the
    // validation message for an invalid document; InvalidOperationError when the
    // result exceeds the hard size limit.
    std::vector<std::uint8_t> Encode(const Documents::SaveDocument& document) const;

    // The detail of the ChecksumMismatch of a sealed file whose tag does not verify: the file is damaged or was
    // sealed with other save keys.
    static constexpr const char* ProtectionFailedDetail = "Save protection validation failed.";

    // `document` is set only on success.
    SaveDecodeResult TryDecode(std::span<const std::uint8_t> stored,
                               std::optional<Documents::SaveDocument>& document) const;

    template <class T>
    std::string SerializeSection(const T& value) const {
        Json::Writer writer;
        WriteSaveJson(writer, value);
        return writer.Take();
    }

    // `value` starts from T{}; false with the reason on any failure.
    template <class T>
    bool TryDeserializeSection(std::string_view payload, T& value, std::string& error) const {
        value = T{};
        if (Foundation::Text::IsNullOrWhiteSpace(payload)) {
            error = "Section payload is empty.";
            return false;
        }
        auto read = Json::Read(payload, {_maxJsonDepth});
        if (!read.Ok()) {
            error = read.Detail;
            return false;
        }
        if (read.Root->IsNull()) {
            error = "Section payload produced a null value.";
            return false;
        }
        try {
            ReadSaveJson(*read.Root, value);
        } catch (const SaveJsonError& mapping) {
            value = T{};
            error = mapping.what();
            return false;
        }
        error.clear();
        return true;
    }

    // 64 lower-case hexadecimal digits of the SHA-256 of the text's UTF-8 bytes.
    static std::string ComputeSha256(std::string_view text);
    // Equal lengths and equal contents, compared without an early exit.
    static bool FixedTimeEquals(std::string_view left, std::string_view right) noexcept;

private:
    int _maxJsonDepth;
    std::shared_ptr<const ISavePayloadProtection> _protection;
};

}  // namespace Quorvane::Pellowick::Persistence::Serialization
