#include "core/protocol/wire_codec.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/json/reader.hpp"
#include "core/protocol/codec/base64.hpp"
#include "core/protocol/codec/gzip.hpp"

#include <algorithm>
#include <limits>

namespace Quorvane::Pellowick::Networking::Protocol {
namespace {

using Foundation::ArgumentError;

bool IsCommitKind(WireMessageKind kind) noexcept {
    return kind == WireMessageKind::Commit || kind == WireMessageKind::CommitBatch;
}

std::string ReadFailureDetail(const Json::ReadResult& read) {
    return std::string(Json::ToString(read.Error)) + ": " + read.Detail;
}

bool IsJsonWhiteSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the first JSON value of `text` would end, judged by brackets and
// string quotes only (the caller validates that prefix); npos when the text
// never closes its first value.
std::size_t FirstValueEnd(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size() && IsJsonWhiteSpace(text[i])) {
        ++i;
    }
    if (i < text.size() && text[i] != '{' && text[i] != '[' && text[i] != '"') {
        // A literal or number ends at white space or structure.
        while (i < text.size() && !IsJsonWhiteSpace(text[i]) &&
               std::string_view("{}[],:\"").find(text[i]) == std::string_view::npos) {
            ++i;
        }
        return i;
    }
    std::size_t depth = 0;
    bool inString = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
                if (depth == 0) {
                    return i + 1;
                }
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0) {
                return std::string_view::npos;
            }
            if (--depth == 0) {
                return i + 1;
            }
        }
    }
    return std::string_view::npos;
}

// A well-formed JSON value followed by more text reads as an envelope that
// cannot be mapped, not as malformed JSON.
bool IsValueFollowedByText(std::string_view text, int maxDepth) {
    const std::size_t end = FirstValueEnd(text);
    if (end == std::string_view::npos || end >= text.size()) {
        return false;
    }
    return Json::Read(text.substr(0, end), {.MaxDepth = maxDepth}).Ok();
}

// Base64 of one gzip member of at most 65,536 bytes of strict UTF-8.
std::optional<std::string> TryInflateCommit(std::string_view payload) {
    const auto compressed = Codec::TryBase64Decode(payload);
    if (!compressed) {
        return std::nullopt;
    }
    auto inflated = Codec::TryGunzip(*compressed, WireProtocol::MaxCommitPayloadUtf8Bytes);
    if (!inflated) {
        return std::nullopt;
    }
    std::string text(inflated->begin(), inflated->end());
    if (!Foundation::Text::IsValidUtf8(text)) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

JsonWireCodec::JsonWireCodec(std::int32_t decodeHardLimitUtf8Bytes, std::int32_t maxJsonDepth)
    : _decodeHardLimitUtf8Bytes(decodeHardLimitUtf8Bytes), _maxJsonDepth(maxJsonDepth) {
    if (decodeHardLimitUtf8Bytes < 1 || decodeHardLimitUtf8Bytes > WireProtocol::TransportHardMaxUtf8Bytes) {
        throw Foundation::ArgumentOutOfRangeError("decodeHardLimitUtf8Bytes", decodeHardLimitUtf8Bytes,
                                                  "The decode hard limit must be between 1 and 4096 bytes.");
    }
    if (maxJsonDepth < 1) {
        throw Foundation::ArgumentOutOfRangeError("maxJsonDepth", maxJsonDepth,
                                                  "The maximum JSON depth must be at least 1.");
    }
}

std::string JsonWireCodec::Encode(const WireEnvelope& envelope) const {
    if (envelope.ProtocolVersion != WireProtocol::CurrentVersion) {
        throw ArgumentError("Unsupported protocol version.", "envelope");
    }
    if (envelope.MessageId == 0) {
        throw ArgumentError("MessageId must be non-zero.", "envelope");
    }
    if (envelope.SchemaVersion == 0) {
        throw ArgumentError("SchemaVersion must be non-zero.", "envelope");
    }
    if (!ProtocolTypeIds::Matches(envelope.Kind, envelope.TypeId)) {
        throw ArgumentError("Kind and TypeId do not match.", "envelope");
    }
    if (HasFlag(envelope.Flags, WireFlags::Compressed)) {
        throw ArgumentError("Compression is owned by the wire codec.", "envelope");
    }
    if (!WireProtocol::IsValidSessionId(envelope.SessionId)) {
        throw ArgumentError("SessionId must be a valid entity id of at most 128 UTF-8 bytes.", "envelope");
    }

    std::string plain = Mapping::ToJsonText(envelope);
    if (!IsCommitKind(envelope.Kind)) {
        return plain;
    }
    if (envelope.Payload.size() > static_cast<std::size_t>(WireProtocol::MaxCommitPayloadUtf8Bytes)) {
        throw ArgumentError("Commit payload exceeds the uncompressed byte limit.", "envelope");
    }
    if (envelope.Payload.size() <= static_cast<std::size_t>(CompressionThresholdUtf8Bytes)) {
        return plain;
    }
    WireEnvelope packed = envelope;
    packed.Flags = envelope.Flags | WireFlags::Compressed;
    packed.Payload = Codec::Base64Encode(Codec::GzipCompress(Codec::AsBytes(envelope.Payload)));
    std::string compressed = Mapping::ToJsonText(packed);
    return compressed.size() < plain.size() ? compressed : plain;
}

WireDecodeResult JsonWireCodec::TryDecode(std::string_view wireText, std::optional<WireEnvelope>& envelope) const {
    envelope.reset();
    if (Foundation::Text::IsNullOrWhiteSpace(wireText)) {
        return WireDecodeResult::Fail(WireDecodeError::EmptyInput);
    }
    if (wireText.size() > static_cast<std::size_t>(_decodeHardLimitUtf8Bytes)) {
        return WireDecodeResult::Fail(WireDecodeError::Utf8BudgetExceeded);
    }
    const auto read = Json::Read(wireText, {.MaxDepth = _maxJsonDepth});
    if (!read.Ok()) {
        if (read.Error == Json::ReadError::Syntax && IsValueFollowedByText(wireText, _maxJsonDepth)) {
            return WireDecodeResult::Fail(WireDecodeError::MissingRequiredField, "$: text follows the envelope");
        }
        return WireDecodeResult::Fail(WireDecodeError::MalformedJson, ReadFailureDetail(read));
    }
    if (read.Root->IsNull()) {
        return WireDecodeResult::Fail(WireDecodeError::MalformedJson);
    }
    WireEnvelope decoded;
    std::string error;
    if (!Mapping::FromJsonValue(*read.Root, decoded, error)) {
        return WireDecodeResult::Fail(WireDecodeError::MissingRequiredField, error);
    }
    if (!WireProtocol::IsValidSessionId(decoded.SessionId)) {
        return WireDecodeResult::Fail(WireDecodeError::MissingRequiredField,
                                      "$.sid: expected a session id of at most 128 UTF-8 bytes without control "
                                      "characters, quotes or backslashes");
    }
    if (decoded.ProtocolVersion != WireProtocol::CurrentVersion) {
        return WireDecodeResult::Fail(WireDecodeError::UnsupportedProtocolVersion);
    }
    if (!IsDefinedKind(decoded.Kind)) {
        return WireDecodeResult::Fail(WireDecodeError::UnknownMessageKind);
    }
    if (decoded.TypeId != static_cast<std::uint16_t>(decoded.Kind)) {
        return WireDecodeResult::Fail(WireDecodeError::TypeIdMismatch);
    }
    if (decoded.MessageId == 0) {
        return WireDecodeResult::Fail(WireDecodeError::InvalidMessageId);
    }
    if (decoded.SchemaVersion == 0) {
        return WireDecodeResult::Fail(WireDecodeError::InvalidSchemaVersion);
    }
    if (HasFlag(decoded.Flags, WireFlags::Compressed)) {
        auto inflated = IsCommitKind(decoded.Kind) ? TryInflateCommit(decoded.Payload) : std::nullopt;
        if (!inflated) {
            return WireDecodeResult::Fail(WireDecodeError::InvalidCompressedPayload);
        }
        decoded.Payload = std::move(*inflated);
        decoded.Flags = decoded.Flags & ~WireFlags::Compressed;
    }
    envelope = std::move(decoded);
    return WireDecodeResult::Ok();
}

std::int32_t JsonWireCodec::GetUtf8ByteCount(std::string_view text) const {
    return static_cast<std::int32_t>(
        std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
}

bool JsonWireCodec::FitsUtf8Budget(std::string_view text, std::int32_t maxUtf8Bytes) const {
    if (maxUtf8Bytes < 1 || maxUtf8Bytes > WireProtocol::TransportHardMaxUtf8Bytes) {
        throw Foundation::ArgumentOutOfRangeError("maxUtf8Bytes", maxUtf8Bytes,
                                                  "The UTF-8 budget must be between 1 and 4096 bytes.");
    }
    return GetUtf8ByteCount(text) <= maxUtf8Bytes;
}

std::string JsonWireCodec::EncodeRecord(const IRecordWriter& record) const {
    Json::Writer writer;
    record.Write(writer);
    return writer.Take();
}

WireDecodeResult JsonWireCodec::TryDecodeRecord(std::string_view payloadText, IRecordReader& record) const {
    if (Foundation::Text::IsNullOrWhiteSpace(payloadText)) {
        return WireDecodeResult::Fail(WireDecodeError::EmptyInput);
    }
    const auto read = Json::Read(payloadText, {.MaxDepth = _maxJsonDepth});
    if (!read.Ok()) {
        return WireDecodeResult::Fail(WireDecodeError::PayloadDeserializationFailed, ReadFailureDetail(read));
    }
    if (read.Root->IsNull()) {
        return WireDecodeResult::Fail(WireDecodeError::PayloadDeserializationFailed);
    }
    std::string error;
    if (!record.Read(*read.Root, error)) {
        return WireDecodeResult::Fail(WireDecodeError::PayloadDeserializationFailed, error);
    }
    return WireDecodeResult::Ok();
}

}  // namespace Quorvane::Pellowick::Networking::Protocol
