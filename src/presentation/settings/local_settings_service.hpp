#pragma once

// Owns the device's current settings record: validates every change, hands a
// copy to the apply callback at once, raises Changed, and writes the record
// half a second after the last change (retrying every 5 s while the storage
// refuses). Stored data that cannot be read never stops start-up: the defaults
// are used and a warning is logged. Main thread only; driven by Tick once per
// rendered frame with the unscaled frame time.

#include <functional>
#include <optional>
#include <string>

#include "engine/core/log.hpp"
#include "core/foundation/event.hpp"
#include "presentation/settings/local_settings_data.hpp"
#include "presentation/settings/local_settings_storage.hpp"

namespace Quorvane::Pellowick::Settings {

class LocalSettingsService {
public:
    using ApplyCallback = std::function<void(const LocalSettingsData&)>;

    static constexpr float SaveDelaySeconds = 0.5f;
    static constexpr float RetryDelaySeconds = 5.0f;
    static constexpr std::string_view SaveFailedText = "设置暂未保存，请稍后重试";

    // Reads and validates the stored record, runs the one-time frame-rate
    // migration, and applies the result once (Changed is not raised). Raises
    // ArgumentNullError naming "storage" or "apply". `log` may be null.
    LocalSettingsService(ILocalSettingsStorage* storage, ApplyCallback apply, const Engine::Logger* log = nullptr);
    LocalSettingsService(const LocalSettingsService&) = delete;
    LocalSettingsService& operator=(const LocalSettingsService&) = delete;
    ~LocalSettingsService();

    LocalSettingsData Current() const { return _current.Copy(); }
    // The player-facing text of the last failed save; empty once a save worked or a change came after it.
    const std::optional<std::string>& SaveError() const noexcept { return _saveError; }
    bool IsDirty() const noexcept { return _dirty; }
    double RemainingSaveDelay() const noexcept { return _saveDelay; }
    // After each applied change and after each save attempt.
    Foundation::Event<>& Changed() noexcept { return _changed; }

    // A value that is not finite is ignored. Raises ArgumentOutOfRangeError
    // naming "key" for an unknown key, ObjectDisposedError after Dispose.
    void Set(SettingKey key, float value);
    // The defaults (migration done), applied and saved at once.
    void Reset();
    // Writes a dirty record; nothing (and no event) when clean.
    void Save();
    void Tick(double unscaledSeconds);
    // Saves pending changes; once.
    void Dispose();
    bool IsDisposed() const noexcept { return _disposed; }

private:
    void ApplyChange();
    void ThrowIfDisposed() const;

    ILocalSettingsStorage* _storage;
    ApplyCallback _apply;
    const Engine::Logger* _log;
    LocalSettingsData _current;
    bool _dirty = false;
    // Seconds; kept in double, and a remainder under a microsecond counts as
    // elapsed, so that frame times summing to the delay always reach it.
    double _saveDelay = 0.0;
    std::optional<std::string> _saveError;
    bool _disposed = false;
    Foundation::Event<> _changed;
};

}  // namespace Quorvane::Pellowick::Settings
