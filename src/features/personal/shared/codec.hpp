#pragma once

// The transfer form of a profile: validated JSON, gzip, Base64. Decoding is bounded to 65,536 characters of
// text and 65,536 bytes of JSON.

#include <string>
#include <string_view>

#include "features/personal/shared/profile.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {

struct PersonalProgressCodec {
    static std::string Encode(const PersonalProgressProfile& profile);
    // ArgumentError "Invalid personal progress import.", "Invalid personal progress encoding.",
    // "Personal progress import exceeds its budget."; IoError for corrupt compressed data; PersonalJsonError
    // for malformed JSON; the validation errors of the profile.
    static PersonalProgressProfile Decode(std::string_view text);
};

}  // namespace Quorvane::Pellowick::Features::Personal::Shared
