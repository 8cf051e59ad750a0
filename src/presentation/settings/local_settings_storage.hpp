#pragma once

// Where the device settings are kept: the text of one record.

#include <string>
#include <string_view>

#include "engine/core/key_value_store.hpp"

namespace Quorvane::Pellowick::Settings {

class ILocalSettingsStorage {
public:
    virtual ~ILocalSettingsStorage() = default;
    // The stored text; empty when nothing is stored.
    virtual std::string Read() = 0;
    // Stores the text; raises on failure.
    virtual void Write(std::string_view text) = 0;

protected:
    ILocalSettingsStorage() = default;
    ILocalSettingsStorage(const ILocalSettingsStorage&) = default;
    ILocalSettingsStorage& operator=(const ILocalSettingsStorage&) = default;
};

// The engine's key-value store under "Pellowick.DeviceSettings.v1"; every write
// is flushed to disk at once (IoError when that fails).
class KeyValueSettingsStorage final : public ILocalSettingsStorage {
public:
    static constexpr std::string_view Key = "Pellowick.DeviceSettings.v1";

    explicit KeyValueSettingsStorage(Engine::IKeyValueStore& store) : _store(store) {}

    std::string Read() override { return _store.GetString(Key, ""); }
    void Write(std::string_view text) override {
        _store.SetString(Key, text);
        _store.Save();
    }

private:
    Engine::IKeyValueStore& _store;
};

}  // namespace Quorvane::Pellowick::Settings
