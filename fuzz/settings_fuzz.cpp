// The device settings file as a player, a tool or a damaged disk leaves it:
// the settings reader.

#include "fuzz_support.hpp"
#include "presentation/settings/local_settings_json.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using namespace Quorvane::Pellowick::Settings;
using Quorvane::Pellowick::Fuzz::Require;

bool Finite(const LocalSettingsData& data) {
    for (float value : {data.FieldOfView, data.MasterVolume, data.MusicVolume, data.SfxVolume, data.TouchSensitivity,
                        data.MouseSensitivity}) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Reading never raises and gives the defaults on failure; validation leaves finite values in range, and a
// validated record writes text that reads back to itself.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto read = LocalSettingsJson::Read(std::string_view(reinterpret_cast<const char*>(data), size));
    Require(read.Ok() || read.Data == LocalSettingsData{}, "a failed read gives the defaults");
    auto validated = read.Data;
    validated.Validate();
    Require(Finite(validated), "validated values are finite");
    auto twice = validated;
    twice.Validate();
    Require(twice == validated, "validation is stable");
    const auto again = LocalSettingsJson::Read(LocalSettingsJson::Write(validated));
    Require(again.Ok() && again.Data == validated, "a validated record writes and reads back");
    return 0;
}
