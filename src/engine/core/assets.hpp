#pragma once

// The typed asset database of one engine instance: packaged assets by path, read
// from the data folder, and assets added by code (catalogs, templates).
//
// A path names a file under the data folder without its last extension, with
// '/' between folders ("Construction/SO_BuildableCatalog"). A ".asset" file is a
// JSON object whose "type" member names the decoder registered for it; any other
// file is a TextAsset (balance tables are "Tables/<name>.json"). Loaded assets are
// kept and shared. Loading runs on the runtime thread.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.hpp"
#include "core/json/value.hpp"

namespace Quorvane::Pellowick::Engine {

class Asset {
public:
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;
    virtual ~Asset() = default;

    // The path it was loaded or added under; empty before.
    const std::string& Path() const noexcept { return _path; }

protected:
    Asset() = default;

private:
    friend class AssetDatabase;
    std::string _path;
};

class TextAsset final : public Asset {
public:
    explicit TextAsset(std::string text) : _text(std::move(text)) {}
    const std::string& Text() const noexcept { return _text; }

private:
    std::string _text;
};

enum class AssetLoadError {
    None,
    InvalidPath,  // empty, absolute, or with an empty, "." or ".." segment
    NotFound,
    Ambiguous,  // several files share the name with different extensions
    ReadFailed,
    InvalidJson,  // a ".asset" file that is not strict JSON
    MissingType,  // a ".asset" file without a "type" text member
    UnknownType,  // no decoder registered for the type
    DecodeFailed,
};

const char* ToString(AssetLoadError error) noexcept;

struct AssetLoadResult {
    std::shared_ptr<Engine::Asset> Loaded;  // set exactly when Error is None
    AssetLoadError Error = AssetLoadError::None;
    std::string Detail;
    bool Ok() const noexcept { return Error == AssetLoadError::None; }
};

struct AssetDecodeResult {
    std::shared_ptr<Engine::Asset> Decoded;  // null on failure
    std::string Error;
};

// Turns the JSON object of a ".asset" file into an asset; must not throw for bad
// content (an error text instead).
using AssetDecoder = std::function<AssetDecodeResult(const Json::Value& document)>;

class AssetDatabase {
public:
    AssetDatabase(std::filesystem::path dataFolder, const Logger& log);
    AssetDatabase(const AssetDatabase&) = delete;
    AssetDatabase& operator=(const AssetDatabase&) = delete;

    const std::filesystem::path& DataFolder() const noexcept { return _dataFolder; }

    // Raises ArgumentError for an empty or already registered type name.
    void RegisterType(std::string typeName, AssetDecoder decoder);
    // Makes `asset` loadable under `path` as if it were packaged. Raises
    // ArgumentError for an invalid or already used path, ArgumentNullError for no asset.
    void Add(std::string path, std::shared_ptr<Asset> asset);

    static bool IsValidPath(std::string_view path) noexcept;
    bool IsLoaded(std::string_view path) const noexcept;
    // Added under `path` (loaded or not yet) or loaded from there: Add would refuse the path.
    bool IsKnown(std::string_view path) const noexcept;
    // Never throws for missing or bad content. Failures are not kept: a later call tries again.
    AssetLoadResult TryLoad(std::string_view path);
    // The asset at `path` when it loads and is a T; otherwise null, and a warning is logged.
    template <class T>
    std::shared_ptr<T> Load(std::string_view path);
    // Every loaded asset that is a T, in load order.
    template <class T>
    std::vector<std::shared_ptr<T>> LoadedAssets() const;
    // The paths of the packaged and added assets under `folder` ("" for all), sorted.
    std::vector<std::string> PathsUnder(std::string_view folder) const;
    // Loads every asset under `folder` and returns those that are a T, in path order.
    template <class T>
    std::vector<std::shared_ptr<T>> LoadAll(std::string_view folder);

private:
    void WarnNotRequestedType(std::string_view path) const;
    AssetLoadResult LoadFile(const std::filesystem::path& file);
    void Keep(std::string path, const std::shared_ptr<Asset>& asset);

    std::filesystem::path _dataFolder;
    const Logger& _log;
    std::map<std::string, AssetDecoder, std::less<>> _decoders;
    std::map<std::string, std::shared_ptr<Asset>, std::less<>> _added;
    std::map<std::string, std::shared_ptr<Asset>, std::less<>> _loaded;
    std::vector<std::shared_ptr<Asset>> _loadOrder;
};

// A component's reference to an asset: set directly, or by path and resolved on first use.
template <class T>
class AssetRef {
public:
    AssetRef() = default;
    explicit AssetRef(std::string path) : _path(std::move(path)) {}
    AssetRef(std::shared_ptr<T> asset) : _asset(std::move(asset)) {  // NOLINT
        if (_asset) {
            _path = _asset->Path();
        }
    }

    const std::string& Path() const noexcept { return _path; }
    bool IsSet() const noexcept { return _asset != nullptr || !_path.empty(); }
    // The resolved asset, or null before resolving.
    const std::shared_ptr<T>& Get() const noexcept { return _asset; }
    // The asset, loaded through `assets` the first time; null when it does not load.
    const std::shared_ptr<T>& Resolve(AssetDatabase& assets) const {
        if (!_asset && !_path.empty()) {
            _asset = assets.Load<T>(_path);
        }
        return _asset;
    }

private:
    std::string _path;
    mutable std::shared_ptr<T> _asset;
};

template <class T>
std::shared_ptr<T> AssetDatabase::Load(std::string_view path) {
    auto result = TryLoad(path);
    if (!result.Ok()) {
        _log.Warning("Assets", "Could not load \"" + std::string(path) + "\": " + result.Detail);
        return nullptr;
    }
    auto typed = std::dynamic_pointer_cast<T>(result.Loaded);
    if (!typed) {
        WarnNotRequestedType(path);
    }
    return typed;
}

template <class T>
std::vector<std::shared_ptr<T>> AssetDatabase::LoadedAssets() const {
    std::vector<std::shared_ptr<T>> found;
    for (const auto& asset : _loadOrder) {
        if (auto typed = std::dynamic_pointer_cast<T>(asset)) {
            found.push_back(std::move(typed));
        }
    }
    return found;
}

template <class T>
std::vector<std::shared_ptr<T>> AssetDatabase::LoadAll(std::string_view folder) {
    std::vector<std::shared_ptr<T>> found;
    for (const auto& path : PathsUnder(folder)) {
        auto result = TryLoad(path);
        if (!result.Ok()) {
            _log.Warning("Assets", "Could not load \"" + path + "\": " + result.Detail);
        } else if (auto typed = std::dynamic_pointer_cast<T>(result.Loaded)) {
            found.push_back(std::move(typed));
        }
    }
    return found;
}

}  // namespace Quorvane::Pellowick::Engine
