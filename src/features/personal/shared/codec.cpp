/*
 * Converts a profile to portable text and back. Encode checks the profile before it serialises,
 * compresses and encodes it; Decode undoes those steps in reverse and checks the result last, so a
 * profile that breaks the rules passes in neither direction. Each stage of Decode that fails
 * throws its own error, and no state is kept between calls.
 */
#include "features/personal/shared/codec.hpp"

#include "core/crypto/base64.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/codec/gzip.hpp"
#include "features/personal/shared/wire.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {

namespace Codec = Networking::Protocol::Codec;

std::string PersonalProgressCodec::Encode(const PersonalProgressProfile& profile) {
    PersonalProgressWire::Validate(profile);
    const auto json = ProfileJson(profile);
    const auto compressed = Codec::GzipCompress(Crypto::AsBytes(json));
    return Crypto::Base64Encode(compressed);
}

PersonalProgressProfile PersonalProgressCodec::Decode(std::string_view text) {
    // The same constant bounds the Base64 text here and the inflated JSON below. Checking the text
    // first means oversized input is refused before any decoding work.
    if (text.empty() || text.size() > PersonalProgressWire::MaximumProfileBytes) {
        throw Foundation::ArgumentError("Invalid personal progress import.", "text");
    }
    const auto compressed = Crypto::TryBase64Decode(text);
    if (!compressed) {
        throw Foundation::ArgumentError("Invalid personal progress encoding.", "text");
    }
    // The gzip trailer states the inflated length; the inflater is capped at the budget either way.
    if (compressed->size() >= 18) {
        const auto* tail = compressed->data() + compressed->size() - 4;
        // The trailer's last four bytes hold the length in little-endian order, so 01 00 01 00
        // reads as 65,537 and is refused. Gzip stores that length modulo 2^32, which is why the
        // inflater still needs its own cap.
        const std::uint32_t stated = static_cast<std::uint32_t>(tail[0]) | (static_cast<std::uint32_t>(tail[1]) << 8) |
                                     (static_cast<std::uint32_t>(tail[2]) << 16) |
                                     (static_cast<std::uint32_t>(tail[3]) << 24);
        if (stated > PersonalProgressWire::MaximumProfileBytes) {
            throw Foundation::ArgumentError("Personal progress import exceeds its budget.", "text");
        }
    }
    const auto json = Codec::TryGunzip(*compressed, PersonalProgressWire::MaximumProfileBytes);
    if (!json) {
        throw Foundation::IoError("Personal progress data is not a valid gzip stream.");
    }
    auto profile = ReadProfileJson(Crypto::AsText(*json));
    PersonalProgressWire::Validate(profile);
    return profile;
}

}  // namespace Quorvane::Pellowick::Features::Personal::Shared
