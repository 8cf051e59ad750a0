#pragma once

// Outcome of decoding wire text or payload text. Decoders never raise on bad
// input; they answer with one of these.

#include <cstdint>
#include <string>

namespace Quorvane::Pellowick::Networking::Protocol {

enum class WireDecodeError : std::int32_t {
    None = 0,
    EmptyInput = 1,
    Utf8BudgetExceeded = 2,
    MalformedJson = 3,
    MissingRequiredField = 4,
    UnsupportedProtocolVersion = 5,
    UnknownMessageKind = 6,
    TypeIdMismatch = 7,
    InvalidSchemaVersion = 8,
    InvalidMessageId = 9,
    PayloadDeserializationFailed = 10,
    InvalidCompressedPayload = 11,
};

// The value's name ("MalformedJson" ...); the number as text for an undefined value.
std::string ToString(WireDecodeError error);

class WireDecodeResult {
public:
    static WireDecodeResult Ok() { return WireDecodeResult(true, WireDecodeError::None, {}); }
    // The detail is kept as valid UTF-8 of at most MaxDetailUtf8Bytes bytes: ill-formed
    // sequences become U+FFFD and a longer text is cut at a code-point boundary.
    static WireDecodeResult Fail(WireDecodeError error, std::string detail = {});

    static constexpr std::size_t MaxDetailUtf8Bytes = 512;

    bool Success() const noexcept { return _success; }
    WireDecodeError Error() const noexcept { return _error; }
    const std::string& Detail() const noexcept { return _detail; }

    friend bool operator==(const WireDecodeResult&, const WireDecodeResult&) = default;

private:
    WireDecodeResult(bool success, WireDecodeError error, std::string detail)
        : _success(success), _error(error), _detail(std::move(detail)) {}

    bool _success;
    WireDecodeError _error;
    std::string _detail;
};

}  // namespace Quorvane::Pellowick::Networking::Protocol
