#pragma once

// The engine's key-value store for small settings. Each key holds one string or
// one 32-bit integer; reading a key as the other kind gives the default. Changes
// stay in memory until Save, which raises IoError when the store cannot be written.
// The engine saves its store when it quits and, when it ends without quitting (its
// frames stopped), as it is destroyed.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Quorvane::Pellowick::Engine {

class IKeyValueStore {
public:
    virtual ~IKeyValueStore() = default;

    virtual std::string GetString(std::string_view key, std::string_view defaultValue = {}) const = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const = 0;
    virtual void SetInt(std::string_view key, std::int32_t value) = 0;
    virtual bool HasKey(std::string_view key) const = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void Save() = 0;

protected:
    IKeyValueStore() = default;
    IKeyValueStore(const IKeyValueStore&) = default;
    IKeyValueStore& operator=(const IKeyValueStore&) = default;
};

// The in-memory values shared by both stores. Keys and text are UTF-8; setting
// an empty key or invalid UTF-8 raises ArgumentError.
class KeyValueStoreBase : public IKeyValueStore {
public:
    using StoredValue = std::variant<std::string, std::int32_t>;
    using Values = std::map<std::string, StoredValue, std::less<>>;

    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
    void SetString(std::string_view key, std::string_view value) override;
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const override;
    void SetInt(std::string_view key, std::int32_t value) override;
    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;

    const Values& CurrentValues() const noexcept { return _values; }

protected:
    static void CheckKey(std::string_view key);
    Values _values;
};

// Memory only, for tests: Save copies the values to SavedValues unless a fault is injected.
class MemoryKeyValueStore final : public KeyValueStoreBase {
public:
    void Save() override;

    // While set, Save raises IoError with this message and saves nothing.
    void InjectSaveFault(std::optional<std::string> message) { _saveFault = std::move(message); }
    const Values& SavedValues() const noexcept { return _saved; }
    int SaveCount() const noexcept { return _saveCount; }

private:
    Values _saved;
    std::optional<std::string> _saveFault;
    int _saveCount = 0;
};

enum class KeyValueLoadStatus { Loaded, Missing, Unreadable, Corrupt };

// One JSON file (an object of key to string or integer). Save writes a temporary
// file of this process beside it (TemporaryPathFor), flushes it to disk and renames
// it over the old one, so the file holds the old values or the new ones, never a
// part of either, even when the process is killed while saving. Save writes only
// when the values differ from what the file holds, so a process that changed
// nothing never rewrites another's newer file. A file that
// cannot be read as a store is moved aside to "<name>.corrupt" so that the next
// Save cannot overwrite it; the store then starts empty.
class FileKeyValueStore final : public KeyValueStoreBase {
public:
    explicit FileKeyValueStore(std::filesystem::path path);

    void Save() override;

    // Where this process writes `path`'s next version before renaming it into place.
    static std::filesystem::path TemporaryPathFor(const std::filesystem::path& path);

    const std::filesystem::path& Path() const noexcept { return _path; }
    KeyValueLoadStatus LoadStatus() const noexcept { return _loadStatus; }
    // What went wrong when loading; empty when the file loaded or was missing.
    const std::string& LoadProblem() const noexcept { return _loadProblem; }

private:
    void Load();
    void SetAside(KeyValueLoadStatus status, std::string problem);

    std::filesystem::path _path;
    KeyValueLoadStatus _loadStatus = KeyValueLoadStatus::Missing;
    std::string _loadProblem;
    bool _saveBlocked = false;
    Values _stored;  // what the file holds: as loaded, then as last saved
};

}  // namespace Quorvane::Pellowick::Engine
