#pragma once

// The stored form of the device settings: one compact JSON object with the
// members in record order. Reading starts from a default record and takes the
// members present (unknown ones are ignored); numbers are read as doubles,
// integers rounded (halves to even) and saturated to 32 bits before any
// conversion, so any number a file holds is safe. Reading never raises.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "presentation/settings/local_settings_data.hpp"

namespace Quorvane::Pellowick::Settings {

enum class LocalSettingsReadError : std::uint8_t {
    None,
    InvalidJson,      // not strict JSON
    NotAnObject,      // JSON, but not an object
    WrongMemberType,  // a known member that is not a number (or, for the flags, not true or false)
};

const char* ToString(LocalSettingsReadError error) noexcept;

struct LocalSettingsReadResult {
    LocalSettingsData Data;  // the defaults overwritten by the text's members; defaults on failure
    LocalSettingsReadError Error = LocalSettingsReadError::None;
    bool Ok() const noexcept { return Error == LocalSettingsReadError::None; }
};

struct LocalSettingsJson {
    static std::string Write(const LocalSettingsData& data);
    static LocalSettingsReadResult Read(std::string_view text);
};

}  // namespace Quorvane::Pellowick::Settings
