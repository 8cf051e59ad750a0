/*
 * Converts the settings record to JSON text and back. Write emits the members in a fixed order,
 * and Read looks each one up by the same name, so a renamed member must change in both. Read
 * checks types but not ranges or the version; the caller does that by looking at Version and
 * calling Validate. Failures come back as an error code beside a default record.
 */
#include "presentation/settings/local_settings_json.hpp"

#include <cmath>
#include <limits>

#include "core/json/reader.hpp"
#include "core/json/writer.hpp"

namespace Quorvane::Pellowick::Settings {

const char* ToString(LocalSettingsReadError error) noexcept {
    switch (error) {
        case LocalSettingsReadError::None:
            return "None";
        case LocalSettingsReadError::InvalidJson:
            return "InvalidJson";
        case LocalSettingsReadError::NotAnObject:
            return "NotAnObject";
        case LocalSettingsReadError::WrongMemberType:
            return "WrongMemberType";
    }
    // Reached only by a value cast from outside the enum; the switch has no default label, so a
    // compiler can warn when a new error is not handled.
    return "Unknown";
}

std::string LocalSettingsJson::Write(const LocalSettingsData& data) {
    Json::Writer writer;
    writer.BeginObject();
    writer.Key("version").Int(data.Version);
    writer.Key("mobilePowerProfile").Int(data.MobilePowerProfile);
    // Values that are not finite cannot be written; the record is validated before it is saved.
    auto number = [&writer](std::string_view name, float value) {
        writer.Key(name).Float(std::isfinite(value) ? value : 0.0f);
    };
    number("fieldOfView", data.FieldOfView);
    writer.Key("quality").Int(data.Quality);
    writer.Key("displayDistance").Int(data.DisplayDistance);
    writer.Key("frameRate").Int(data.FrameRate);
    writer.Key("joystickType").Int(data.JoystickType);
    number("masterVolume", data.MasterVolume);
    number("musicVolume", data.MusicVolume);
    number("sfxVolume", data.SfxVolume);
    number("touchSensitivity", data.TouchSensitivity);
    number("mouseSensitivity", data.MouseSensitivity);
    writer.Key("invertY").Bool(data.InvertY);
    writer.Key("lobbyMotion").Bool(data.LobbyMotion);
    writer.EndObject();
    return writer.Take();
}

namespace {

// Doubles beyond the float range become infinities (validation then falls back).
float ToFloat(double value) noexcept {
    // Casting a double that float cannot hold is undefined, so the range is tested first. A stored
    // field of view of 1e300 becomes infinity here, and Bound later replaces it with 68. NaN fails
    // the comparison and passes through the cast as NaN.
    if (std::abs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
        return value > 0.0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

}  // namespace

LocalSettingsReadResult LocalSettingsJson::Read(std::string_view text) {
    LocalSettingsReadResult result;
    const auto document = Json::Read(text);
    if (!document.Ok()) {
        result.Error = LocalSettingsReadError::InvalidJson;
        return result;
    }
    if (!document.Root->IsObject()) {
        result.Error = LocalSettingsReadError::NotAnObject;
        return result;
    }
    const Json::Value& root = *document.Root;
    // Members are gathered in this local record and copied to the result only at the end, so a
    // wrong type in a late member cannot leave a half-read record in `result.Data`.
    LocalSettingsData data;
    bool ok = true;
    // An absent member keeps its default and is no error. A present one must be a number: 2.5 is
    // read as 2, while the string "60" clears `ok` and so rejects the whole text, not just this
    // member.
    auto integer = [&](std::string_view name, std::int32_t& field) {
        if (const Json::Value* value = root.Find(name)) {
            const auto number = value->AsDouble();
            if (!value->IsNumber() || !number) {
                ok = false;
                return;
            }
            field = RoundToInt32Saturated(*number);
        }
    };
    auto real = [&](std::string_view name, float& field) {
        if (const Json::Value* value = root.Find(name)) {
            const auto number = value->AsDouble();
            if (!value->IsNumber() || !number) {
                ok = false;
                return;
            }
            field = ToFloat(*number);
        }
    };
    auto flag = [&](std::string_view name, bool& field) {
        if (const Json::Value* value = root.Find(name)) {
            const auto parsed = value->AsBool();
            if (!parsed) {
                ok = false;
                return;
            }
            field = *parsed;
        }
    };
    integer("version", data.Version);
    integer("mobilePowerProfile", data.MobilePowerProfile);
    real("fieldOfView", data.FieldOfView);
    integer("quality", data.Quality);
    integer("displayDistance", data.DisplayDistance);
    integer("frameRate", data.FrameRate);
    integer("joystickType", data.JoystickType);
    real("masterVolume", data.MasterVolume);
    real("musicVolume", data.MusicVolume);
    real("sfxVolume", data.SfxVolume);
    real("touchSensitivity", data.TouchSensitivity);
    real("mouseSensitivity", data.MouseSensitivity);
    flag("invertY", data.InvertY);
    flag("lobbyMotion", data.LobbyMotion);
    // Tested once after all members, since the lambdas can only record a failure and not return
    // from Read.
    if (!ok) {
        result.Error = LocalSettingsReadError::WrongMemberType;
        return result;
    }
    result.Data = data;
    return result;
}

}  // namespace Quorvane::Pellowick::Settings
