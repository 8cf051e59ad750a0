#include "core/protocol/wire_codec.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/json/reader.hpp"
#include "core/protocol/codec/base64.hpp"
#include "core/protocol/codec/gzip.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace Quorvane::Pellowick::Networking::Protocol {
namespace {

using Foundation::ArgumentError;

bool IsCommitKind(WireMessageKind kind) noexcept {
    return kind == WireMessageKind::Commit || kind == WireMessageKind::CommitBatch;
}

// Moves the text of the root object's string member `name` into `text` (the reader refuses repeated names).
void TakeRootString(Json::Value& root, std::string_view name, std::string& text) {
    for (auto& member : root.Members()) {
        if (member.Name == name) {
            if (auto* value = member.Value.MutableString()) {
                text = std::move(*value);
                value->clear();
            }
            return;
        }
    }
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

// Bytes of `text` as a JSON string literal, with the escapes the JSON writer uses: quotes, backslashes and the
// control characters (\b \f \n \r \t as two bytes, the others as \u00XX).
std::size_t QuotedLength(std::string_view text) noexcept {
    std::size_t length = text.size() + 2;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') {
            length += 1;
        } else if (byte < 0x20) {
            length += 5;
        }
    }
    return length;
}

// Appends `text` as a JSON string literal escaped as the JSON writer does, copying the runs between escapes whole.
void AppendQuotedText(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (c != '"' && c != '\\' && byte >= 0x20) {
            continue;
        }
        out.append(text.data() + run, i - run);
        run = i + 1;
        out.push_back('\\');
        switch (c) {
        case '"':
        case '\\':
            out.push_back(c);
            break;
        case '\b':
            out.push_back('b');
            break;
        case '\f':
            out.push_back('f');
            break;
        case '\n':
            out.push_back('n');
            break;
        case '\r':
            out.push_back('r');
            break;
        case '\t':
            out.push_back('t');
            break;
        default:
            out.append("u00");
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        }
    }
    out.append(text.data() + run, text.size() - run);
    out.push_back('"');
}

// The envelope's text in wire order up to the value of "f": `{"v":..,"sid":"..",..,"f":`. A session id is a wire
// id (at most 128 bytes, nothing to escape) and every number has at most 20 digits, so it fits.
class EnvelopeHead {
public:
    explicit EnvelopeHead(const WireEnvelope& envelope) {
        Append("{\"v\":");
        Number(envelope.ProtocolVersion);
        Append(",\"sid\":\"");
        Append(envelope.SessionId);
        Append("\",\"e\":");
        Number(envelope.AuthorityEpoch);
        Append(",\"mid\":");
        Number(envelope.MessageId);
        Append(",\"k\":");
        Number(static_cast<std::uint16_t>(envelope.Kind));
        Append(",\"tid\":");
        Number(envelope.TypeId);
        Append(",\"sv\":");
        Number(envelope.SchemaVersion);
        Append(",\"f\":");
    }

    std::string_view Text() const noexcept { return {_text.data(), _size}; }

private:
    void Append(std::string_view text) noexcept {
        std::copy(text.begin(), text.end(), _text.begin() + static_cast<std::ptrdiff_t>(_size));
        _size += text.size();
    }
    void Number(std::uint64_t value) noexcept {
        const auto written = std::to_chars(_text.data() + _size, _text.data() + _text.size(), value);
        _size = static_cast<std::size_t>(written.ptr - _text.data());
    }

    std::array<char, 320> _text{};
    std::size_t _size = 0;
};

std::size_t DigitCount(std::uint16_t value) noexcept {
    std::size_t digits = 1;
    for (; value >= 10; value /= 10) {
        ++digits;
    }
    return digits;
}

constexpr std::string_view kPayloadKey = ",\"p\":";

// The whole envelope text: head, flags, payload (already a JSON string literal when `quoted`) and the closing brace.
std::string WriteEnvelope(std::string_view head, WireFlags flags, std::string_view payload, std::size_t length,
                          bool quoted) {
    std::string text;
    text.reserve(length);
    text.append(head);
    std::array<char, 8> digits{};
    const auto written =
        std::to_chars(digits.data(), digits.data() + digits.size(), static_cast<std::uint16_t>(flags));
    text.append(digits.data(), written.ptr);
    text.append(kPayloadKey);
    if (quoted) {
        text.push_back('"');
        text.append(payload);
        text.push_back('"');
    } else {
        AppendQuotedText(text, payload);
    }
    text.push_back('}');
    return text;
}

// The compressed forms (Base64 of the gzip member) of the last commit payloads this thread compressed. A
// commit's payload is compressed where the authority measures it, again where the router sizes it and again when
// its envelope is written, perhaps many commits later (the host's own client takes one commit per frame); gzip
// gives the same bytes for the same input, so each of those after the first takes the remembered form. Entries
// are matched by the payload's whole text and keep their capacity from use to use.
class CompressionMemo {
public:
    static CompressionMemo& ForThisThread() {
        thread_local CompressionMemo memo;
        return memo;
    }

    // The Base64 of `payload`'s gzip member.
    const std::string& Compressed(std::string_view payload) {
        for (Entry& entry : _entries) {
            if (entry.Used && entry.Payload.size() == payload.size() && std::string_view(entry.Payload) == payload) {
                return entry.Base64;
            }
        }
        Entry& entry = _entries[_next];
        _next = (_next + 1) % _entries.size();
        entry.Used = false;
        Codec::GzipCompressInto(Codec::AsBytes(payload), _scratch);
        Codec::Base64EncodeInto(_scratch, entry.Base64);
        entry.Payload.assign(payload);
        entry.Used = true;
        return entry.Base64;
    }

private:
    struct Entry {
        std::string Payload;
        std::string Base64;
        bool Used = false;
    };

    std::array<Entry, 64> _entries{};
    std::size_t _next = 0;
    Codec::Bytes _scratch;
};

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

std::string JsonWireCodec::Encode(const WireEnvelope& envelope) const { return EncodeEnvelope(envelope, true); }

std::string JsonWireCodec::EncodeUncompressed(const WireEnvelope& envelope) const {
    return EncodeEnvelope(envelope, false);
}

std::string JsonWireCodec::EncodeEnvelope(const WireEnvelope& envelope, bool mayCompress) const {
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

    // The text is written once, straight from the envelope; a commit's compressed form is written only when it
    // is the shorter one.
    if (!Foundation::Text::IsValidUtf8(envelope.Payload)) {
        throw ArgumentError("JSON text must be valid UTF-8.", "envelope");
    }
    const EnvelopeHead head(envelope);
    const std::size_t plainLength = head.Text().size() + DigitCount(static_cast<std::uint16_t>(envelope.Flags)) +
                                    kPayloadKey.size() + QuotedLength(envelope.Payload) + 1;
    const auto plain = [&] { return WriteEnvelope(head.Text(), envelope.Flags, envelope.Payload, plainLength, false); };
    if (!IsCommitKind(envelope.Kind)) {
        return plain();
    }
    if (envelope.Payload.size() > static_cast<std::size_t>(WireProtocol::MaxCommitPayloadUtf8Bytes)) {
        throw ArgumentError("Commit payload exceeds the uncompressed byte limit.", "envelope");
    }
    if (!mayCompress || envelope.Payload.size() <= static_cast<std::size_t>(CompressionThresholdUtf8Bytes)) {
        return plain();
    }
    const std::string& compressed = CompressionMemo::ForThisThread().Compressed(envelope.Payload);
    const WireFlags packedFlags = envelope.Flags | WireFlags::Compressed;
    const std::size_t packedLength = head.Text().size() + DigitCount(static_cast<std::uint16_t>(packedFlags)) +
                                     kPayloadKey.size() + compressed.size() + 2 + 1;
    if (packedLength >= plainLength) {
        return plain();
    }
    return WriteEnvelope(head.Text(), packedFlags, compressed, packedLength, true);
}

WireDecodeResult JsonWireCodec::TryDecode(std::string_view wireText, std::optional<WireEnvelope>& envelope) const {
    envelope.reset();
    if (Foundation::Text::IsNullOrWhiteSpace(wireText)) {
        return WireDecodeResult::Fail(WireDecodeError::EmptyInput);
    }
    if (wireText.size() > static_cast<std::size_t>(_decodeHardLimitUtf8Bytes)) {
        return WireDecodeResult::Fail(WireDecodeError::Utf8BudgetExceeded);
    }
    auto read = Json::Read(wireText, {.MaxDepth = _maxJsonDepth});
    if (!read.Ok()) {
        if (read.Error == Json::ReadError::Syntax && IsValueFollowedByText(wireText, _maxJsonDepth)) {
            return WireDecodeResult::Fail(WireDecodeError::MissingRequiredField, "$: text follows the envelope");
        }
        return WireDecodeResult::Fail(WireDecodeError::MalformedJson, ReadFailureDetail(read));
    }
    if (read.Root->IsNull()) {
        return WireDecodeResult::Fail(WireDecodeError::MalformedJson);
    }
    // The session id and the payload are taken over from the parsed document rather than copied: the mapping
    // reads them as the empty strings they leave behind (their kinds unchanged), then they are put in place.
    std::string sessionId;
    std::string payload;
    TakeRootString(*read.Root, "sid", sessionId);
    TakeRootString(*read.Root, "p", payload);
    WireEnvelope decoded;
    std::string error;
    if (!Mapping::FromJsonValue(*read.Root, decoded, error)) {
        return WireDecodeResult::Fail(WireDecodeError::MissingRequiredField, error);
    }
    decoded.SessionId = std::move(sessionId);
    decoded.Payload = std::move(payload);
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

std::int64_t JsonWireCodec::GetQuotedUtf8ByteCount(std::string_view text) const {
    return static_cast<std::int64_t>(QuotedLength(text));
}

std::int64_t JsonWireCodec::GetCompressedQuotedUtf8ByteCount(std::string_view payload) const {
    return static_cast<std::int64_t>(CompressionMemo::ForThisThread().Compressed(payload).size()) + 2;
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
    Json::ScratchWriter writer;
    record.Write(writer.Get());
    return writer.Text();
}

void JsonWireCodec::EncodeRecordInto(const IRecordWriter& record, std::string& text) const {
    Json::ScratchWriter writer;
    record.Write(writer.Get());
    text.assign(writer.Get().Text());
}

WireDecodeResult JsonWireCodec::TryDecodeRecord(std::string_view payloadText, IRecordReader& record) const {
    if (Foundation::Text::IsNullOrWhiteSpace(payloadText)) {
        return WireDecodeResult::Fail(WireDecodeError::EmptyInput);
    }
    auto read =
        Json::Read(payloadText, {.MaxDepth = _maxJsonDepth, .KeepLoneSurrogates = record.KeepsLoneSurrogates()});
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
