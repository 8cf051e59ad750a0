#pragma once

// Invariant checks shared by the fuzz targets: a broken one aborts the run.

#include "core/foundation/text.hpp"
#include "core/protocol/wire_codec.hpp"
#include "fuzz_support.hpp"

#include <optional>
#include <string_view>

namespace Quorvane::Pellowick::Fuzz {

// Decoding never raises and its detail is valid UTF-8; a decoded record
// encodes, decodes to itself and encodes to the same text again.
template <class T>
std::optional<T> CheckPayloadRoundTrip(const Networking::Protocol::IWireCodec& codec, std::string_view text) {
    std::optional<T> record;
    const auto result = codec.TryDecodePayload(text, record);
    Require(Foundation::Text::IsValidUtf8(result.Detail()), "payload detail is valid UTF-8");
    Require(result.Success() == record.has_value(), "payload is set exactly on success");
    if (!record) {
        return record;
    }
    const std::string encoded = codec.EncodePayload(*record);
    std::optional<T> back;
    Require(codec.TryDecodePayload(encoded, back).Success(), "an encoded record decodes");
    Require(*back == *record, "an encoded record decodes to itself");
    Require(codec.EncodePayload(*back) == encoded, "encoding is stable");
    return record;
}

}  // namespace Quorvane::Pellowick::Fuzz
