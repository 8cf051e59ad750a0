/*
 * Builds failed decode results whose detail text is bounded and well-formed, and turns error
 * values into names. Fail passes each detail through ToBoundedUtf8 before the private constructor
 * stores it, so readers of Detail() never meet a half character from a failure.
 */
#include "core/protocol/wire_decode_result.hpp"

#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Networking::Protocol {
namespace {

// Valid UTF-8 of at most `maxBytes` bytes: ill-formed bytes become U+FFFD, and
// the text ends at a code-point boundary.
std::string ToBoundedUtf8(const std::string& text, std::size_t maxBytes) {
    // Both tests are needed: a short text can still be ill-formed, and a valid one can still be
    // too long.
    if (text.size() <= maxBytes && Foundation::Text::IsValidUtf8(text)) {
        return text;
    }
    std::string out;
    std::size_t offset = 0;
    while (offset < text.size()) {
        // DecodeNext moves offset, so the start is kept to copy the original bytes. The loop ends
        // only because offset also advances past ill-formed input.
        const std::size_t start = offset;
        const auto c = Foundation::Text::DecodeNext(text, offset);
        const std::size_t before = out.size();
        if (c) {
            out.append(text, start, offset - start);
        } else {
            // U+FFFD takes three bytes in UTF-8, so repairs can lengthen the text: with a limit of
            // 512, 170 replacements fill 510 bytes and the next one is dropped.
            Foundation::Text::AppendUtf8(out, 0xFFFD);
        }
        // Undoing the whole last append keeps the cut at a code-point boundary: at 511 bytes, a
        // three-byte character makes 514 and the text goes back to 511.
        if (out.size() > maxBytes) {
            out.resize(before);
            break;
        }
    }
    return out;
}

}  // namespace

WireDecodeResult WireDecodeResult::Fail(WireDecodeError error, std::string detail) {
    return WireDecodeResult(false, error, ToBoundedUtf8(detail, MaxDetailUtf8Bytes));
}

std::string ToString(WireDecodeError error) {
    switch (error) {
        case WireDecodeError::None:
            return "None";
        case WireDecodeError::EmptyInput:
            return "EmptyInput";
        case WireDecodeError::Utf8BudgetExceeded:
            return "Utf8BudgetExceeded";
        case WireDecodeError::MalformedJson:
            return "MalformedJson";
        case WireDecodeError::MissingRequiredField:
            return "MissingRequiredField";
        case WireDecodeError::UnsupportedProtocolVersion:
            return "UnsupportedProtocolVersion";
        case WireDecodeError::UnknownMessageKind:
            return "UnknownMessageKind";
        case WireDecodeError::TypeIdMismatch:
            return "TypeIdMismatch";
        case WireDecodeError::InvalidSchemaVersion:
            return "InvalidSchemaVersion";
        case WireDecodeError::InvalidMessageId:
            return "InvalidMessageId";
        case WireDecodeError::PayloadDeserializationFailed:
            return "PayloadDeserializationFailed";
        case WireDecodeError::InvalidCompressedPayload:
            return "InvalidCompressedPayload";
    }
    // Reached only by a value outside the enumerators, such as 99 cast from an integer, which
    // gives "99".
    return std::to_string(static_cast<std::int32_t>(error));
}

}  // namespace Quorvane::Pellowick::Networking::Protocol
