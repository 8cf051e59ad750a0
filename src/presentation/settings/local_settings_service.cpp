/*
 * Keeps the current settings record in step with its consumer and its storage. A change goes
 * through Set or Reset into ApplyChange, which validates, applies and announces it and starts the
 * save countdown; Tick runs that down and calls Save. `_dirty` says whether a write is owed and
 * `_saveDelay` how long it may still wait, so the two are set together.
 */
#include "presentation/settings/local_settings_service.hpp"

#include <cmath>

#include "core/foundation/errors.hpp"
#include "presentation/settings/local_settings_json.hpp"
#include "presentation/ui/type_names.hpp"

namespace Quorvane::Pellowick::Settings {

namespace {
constexpr std::string_view kArea = "Settings";
}

LocalSettingsService::LocalSettingsService(ILocalSettingsStorage* storage, ApplyCallback apply,
                                           const Engine::Logger* log)
    : _storage(storage), _apply(std::move(apply)), _log(log) {
    if (_storage == nullptr) {
        throw Foundation::ArgumentNullError("storage");
    }
    if (!_apply) {
        throw Foundation::ArgumentNullError("apply");
    }
    auto warn = [this](const std::string& reason) {
        if (_log != nullptr) {
            _log->Warning(kArea, "Could not load preferences: " + reason);
        }
    };
    try {
        const std::string text = _storage->Read();
        if (!text.empty()) {
            const auto read = LocalSettingsJson::Read(text);
            if (!read.Ok()) {
                warn(ToString(read.Error));
            } else if (read.Data.Version == 1) {
                _current = read.Data;
            }
        }
    } catch (...) {
        warn(Ui::ErrorTypeName(std::current_exception()));
    }
    // Runs for stored and default records alike, before the migration looks at the profile.
    _current.Validate();
    if (_current.MobilePowerProfile < 1) {
        _current.MobilePowerProfile = 1;
        // The migration overrides a stored choice: frame rate 60 with no profile becomes 30.
        // Marking the record dirty gets the new profile written, so the next start leaves the
        // frame rate alone.
        _current.FrameRate = 30;
        _dirty = true;
        _saveDelay = SaveDelaySeconds;
    }
    _apply(_current.Copy());
}

LocalSettingsService::~LocalSettingsService() {
    // An exception leaving a destructor would end the process, and Save raises Changed, whose
    // subscribers may throw.
    try {
        Dispose();
    } catch (...) {
        // Disposal is the owner's; this is the fallback.
    }
}

void LocalSettingsService::ThrowIfDisposed() const {
    if (_disposed) {
        throw Foundation::ObjectDisposedError("LocalSettingsService");
    }
}

void LocalSettingsService::Set(SettingKey key, float value) {
    ThrowIfDisposed();
    // This test comes before the switch, so a value that is not finite is dropped without looking
    // at the key.
    if (!std::isfinite(value)) {
        return;
    }
    const double number = value;
    switch (key) {
        case SettingKey::FieldOfView:
            _current.FieldOfView = value;
            break;
        case SettingKey::MasterVolume:
            _current.MasterVolume = value;
            break;
        case SettingKey::MusicVolume:
            _current.MusicVolume = value;
            break;
        case SettingKey::SfxVolume:
            _current.SfxVolume = value;
            break;
        case SettingKey::TouchSensitivity:
            _current.TouchSensitivity = value;
            break;
        case SettingKey::MouseSensitivity:
            _current.MouseSensitivity = value;
            break;
        case SettingKey::Quality:
            _current.Quality = RoundToInt32Saturated(number);
            break;
        case SettingKey::FrameRate:
            _current.FrameRate = RoundToInt32Saturated(number);
            break;
        case SettingKey::JoystickType:
            _current.JoystickType = RoundToInt32Saturated(number);
            break;
        case SettingKey::DisplayDistance:
            _current.DisplayDistance = RoundToInt32Saturated(number);
            break;
        case SettingKey::InvertY:
            _current.InvertY = value > 0.5f;
            break;
        case SettingKey::LobbyMotion:
            _current.LobbyMotion = value > 0.5f;
            break;
        default:
            throw Foundation::ArgumentOutOfRangeError("key", key, "Unknown setting key.");
    }
    ApplyChange();
}

void LocalSettingsService::ApplyChange() {
    // Validation comes first so that the callback and the subscribers see only legal values.
    _current.Validate();
    _saveError.reset();
    _dirty = true;
    _saveDelay = SaveDelaySeconds;
    _apply(_current.Copy());
    _changed.Raise();
}

void LocalSettingsService::Reset() {
    ThrowIfDisposed();
    _current = LocalSettingsData{};
    // A default record has profile 0, which would make the next start run the migration again and
    // undo a later choice of 60 or 90.
    _current.MobilePowerProfile = 1;
    ApplyChange();
    Save();
}

void LocalSettingsService::Save() {
    ThrowIfDisposed();
    if (!_dirty) {
        return;
    }
    try {
        _storage->Write(LocalSettingsJson::Write(_current));
        _saveError.reset();
        // Cleared only after Write has returned, so a failed write leaves the record dirty and
        // Tick tries again.
        _dirty = false;
    } catch (...) {
        _saveError = std::string(SaveFailedText);
        _saveDelay = RetryDelaySeconds;
        if (_log != nullptr) {
            _log->Warning(kArea, "Could not save preferences: " + Ui::ErrorTypeName(std::current_exception()));
        }
    }
    // Raised after success and failure alike, so that a listener can show or clear SaveError.
    _changed.Raise();
}

void LocalSettingsService::Tick(double unscaledSeconds) {
    if (_disposed || !_dirty || !std::isfinite(unscaledSeconds) || unscaledSeconds < 0.0) {
        return;
    }
    _saveDelay -= unscaledSeconds;
    if (_saveDelay <= 1e-6) {
        Save();
    }
}

void LocalSettingsService::Dispose() {
    if (_disposed) {
        return;
    }
    // Must come before the flag is set, because Save throws once the service is disposed. A failed
    // write is caught inside Save and does not stop disposal.
    Save();
    _disposed = true;
}

}  // namespace Quorvane::Pellowick::Settings
