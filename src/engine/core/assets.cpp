/*
 * Resolves slash-separated asset paths to shared objects and keeps each success, so later requests
 * get the same object. TryLoad looks at kept assets first, then at those added by code, then in
 * the data folder, where a single file with a matching stem goes through LoadFile. Keep is the one
 * step that marks an asset as loaded, so a failure leaves nothing behind. A decoder has to be
 * registered before a typed file naming it is loaded. PathsUnder lists paths without loading them.
 */
#include "engine/core/assets.hpp"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"

namespace Quorvane::Pellowick::Engine {

namespace {

// Compared exactly, dot and case included, so a file ending in ".ASSET" would be returned as plain
// text.
constexpr std::string_view kTypedExtension = ".asset";

// The folder part and the last segment of a valid path.
std::pair<std::string_view, std::string_view> Split(std::string_view path) {
    // "Tables/products" gives "Tables" and "products"; a path without a slash gives an empty
    // folder, so the search runs in the data folder itself. Both views point into the caller's
    // text and must not outlive it.
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return {std::string_view(), path};
    }
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// Drops only the last extension: "Tables/a.b.json" becomes "Tables/a.b", the stem that TryLoad
// compares with.
std::string AssetPathOf(const std::filesystem::path& relative) {
    std::filesystem::path withoutExtension = relative;
    withoutExtension.replace_extension();
    return withoutExtension.generic_string();
}

}  // namespace

const char* ToString(AssetLoadError error) noexcept {
    switch (error) {
        case AssetLoadError::None:
            return "None";
        case AssetLoadError::InvalidPath:
            return "InvalidPath";
        case AssetLoadError::NotFound:
            return "NotFound";
        case AssetLoadError::Ambiguous:
            return "Ambiguous";
        case AssetLoadError::ReadFailed:
            return "ReadFailed";
        case AssetLoadError::InvalidJson:
            return "InvalidJson";
        case AssetLoadError::MissingType:
            return "MissingType";
        case AssetLoadError::UnknownType:
            return "UnknownType";
        case AssetLoadError::DecodeFailed:
            return "DecodeFailed";
    }
    // Reached only by a value outside the listed enumerators.
    return "Unknown";
}

AssetDatabase::AssetDatabase(std::filesystem::path dataFolder, const Logger& log)
    : _dataFolder(std::move(dataFolder)), _log(log) {}

void AssetDatabase::RegisterType(std::string typeName, AssetDecoder decoder) {
    if (typeName.empty()) {
        throw Foundation::ArgumentError("An asset type needs a name.", "typeName");
    }
    if (!decoder) {
        throw Foundation::ArgumentNullError("decoder");
    }
    // Checked here because emplace would silently keep the old decoder and drop the new one.
    if (_decoders.contains(typeName)) {
        throw Foundation::ArgumentError("The asset type \"" + typeName + "\" is already registered.", "typeName");
    }
    _decoders.emplace(std::move(typeName), std::move(decoder));
}

void AssetDatabase::Add(std::string path, std::shared_ptr<Asset> asset) {
    if (!IsValidPath(path)) {
        throw Foundation::ArgumentError("\"" + path + "\" is not a valid asset path.", "path");
    }
    if (!asset) {
        throw Foundation::ArgumentNullError("asset");
    }
    // A file on disk with the same path is not looked for. If it has not been loaded yet, the
    // added asset hides it, since TryLoad searches _added before the folder.
    if (_added.contains(path) || _loaded.contains(path)) {
        throw Foundation::ArgumentError("An asset is already known under \"" + path + "\".", "path");
    }
    _added.emplace(std::move(path), std::move(asset));
}

bool AssetDatabase::IsValidPath(std::string_view path) noexcept {
    if (path.empty() || path.front() == '/') {
        return false;
    }
    std::size_t start = 0;
    // The <= gives a trailing slash one more pass: for "Tables/" (size 7) start becomes 7, the
    // segment is empty and the path is refused. For "Tables" (size 6) start also becomes 7 and the
    // loop ends.
    while (start <= path.size()) {
        // With no further slash, find gives npos, the largest size_t, and min turns it into the
        // end of the path.
        const auto end = std::min(path.find('/', start), path.size());
        const auto segment = path.substr(start, end - start);
        // A ".." segment would let the path climb out of the data folder. The explicit length 2 is
        // needed because the literal holds a NUL, at which a plain conversion would stop.
        if (segment.empty() || segment == "." || segment == ".." ||
            segment.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool AssetDatabase::IsLoaded(std::string_view path) const noexcept { return _loaded.contains(path); }

bool AssetDatabase::IsKnown(std::string_view path) const noexcept {
    return _added.contains(path) || _loaded.contains(path);
}

// Records the asset by path for lookups and in sequence for LoadedAssets; both hold shared
// ownership. The path is copied into the asset before the map takes it by move.
void AssetDatabase::Keep(std::string path, const std::shared_ptr<Asset>& asset) {
    asset->_path = path;
    _loaded.emplace(std::move(path), asset);
    _loadOrder.push_back(asset);
}

AssetLoadResult AssetDatabase::TryLoad(std::string_view path) {
    if (!IsValidPath(path)) {
        return {nullptr, AssetLoadError::InvalidPath, "\"" + std::string(path) + "\" is not a valid asset path"};
    }
    if (const auto loaded = _loaded.find(path); loaded != _loaded.end()) {
        return {loaded->second, AssetLoadError::None, {}};
    }
    // The entry stays in _added, but from now on _loaded answers first. An added asset receives
    // its Path() here, on its first load.
    if (const auto added = _added.find(path); added != _added.end()) {
        auto asset = added->second;
        Keep(std::string(path), asset);
        return {asset, AssetLoadError::None, {}};
    }
    const auto [folder, name] = Split(path);
    const std::filesystem::path directory = _dataFolder / std::filesystem::path(std::string(folder));
    std::vector<std::filesystem::path> matches;
    std::error_code error;
    // The error_code form makes a missing folder count as no match instead of throwing. An empty
    // data folder turns the file search off, leaving only added assets.
    if (!_dataFolder.empty() && std::filesystem::is_directory(directory, error)) {
        for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
            std::error_code entryError;
            if (entry.is_regular_file(entryError) && entry.path().stem() == std::filesystem::path(std::string(name))) {
                matches.push_back(entry.path());
            }
        }
    }
    if (matches.empty()) {
        return {nullptr, AssetLoadError::NotFound, "no packaged asset \"" + std::string(path) + "\""};
    }
    // Directory order is unspecified, so taking the first match could give different files on
    // different systems.
    if (matches.size() > 1) {
        return {nullptr, AssetLoadError::Ambiguous,
                "several files are named \"" + std::string(path) + "\" with different extensions"};
    }
    auto result = LoadFile(matches.front());
    if (result.Ok()) {
        Keep(std::string(path), result.Loaded);
    }
    return result;
}

AssetLoadResult AssetDatabase::LoadFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    if (stream) {
        text << stream.rdbuf();
    }
    // A failed open leaves the stream in a failed state, so the copy is skipped and this reports
    // it. An empty file passes: inserting nothing marks only the text stream as failed, and the
    // result is an empty text.
    if (!stream || (!stream.good() && !stream.eof())) {
        return {nullptr, AssetLoadError::ReadFailed, "\"" + file.string() + "\" could not be read"};
    }
    if (file.extension() != kTypedExtension) {
        return {std::make_shared<TextAsset>(text.str()), AssetLoadError::None, {}};
    }
    const auto document = Json::Read(text.str());
    if (!document.Ok()) {
        return {nullptr, AssetLoadError::InvalidJson,
                std::string(Json::ToString(document.Error)) + (document.Detail.empty() ? "" : ": " + document.Detail)};
    }
    // A root that is not an object, such as an array, ends as MissingType too.
    const Json::Value* type = document.Root->IsObject() ? document.Root->Find("type") : nullptr;
    if (type == nullptr || type->AsString() == nullptr) {
        return {nullptr, AssetLoadError::MissingType, "the asset has no \"type\" text member"};
    }
    const auto decoder = _decoders.find(*type->AsString());
    if (decoder == _decoders.end()) {
        return {nullptr, AssetLoadError::UnknownType, "no decoder for asset type \"" + *type->AsString() + "\""};
    }
    AssetDecodeResult decoded;
    // Whatever a decoder throws becomes a DecodeFailed result, so one bad asset does not end a
    // LoadAll.
    try {
        decoded = decoder->second(*document.Root);
    } catch (...) {
        return {nullptr, AssetLoadError::DecodeFailed, Foundation::ErrorMessage(std::current_exception())};
    }
    // The null asset decides failure; an error text beside a real asset is ignored.
    if (!decoded.Decoded) {
        return {nullptr, AssetLoadError::DecodeFailed,
                decoded.Error.empty() ? "the decoder gave no asset" : decoded.Error};
    }
    return {std::move(decoded.Decoded), AssetLoadError::None, {}};
}

std::vector<std::string> AssetDatabase::PathsUnder(std::string_view folder) const {
    // The set sorts and removes duplicates: an added asset that was loaded is in both maps, and
    // files differing only by extension share one path.
    std::set<std::string> paths;
    // The added slash keeps "Table" from matching "Tables/products".
    const std::string prefix = folder.empty() ? std::string() : std::string(folder) + "/";
    const auto under = [&prefix](const std::string& path) { return path.compare(0, prefix.size(), prefix) == 0; };
    for (const auto& [path, asset] : _added) {
        if (under(path)) {
            paths.insert(path);
        }
    }
    for (const auto& [path, asset] : _loaded) {
        if (under(path)) {
            paths.insert(path);
        }
    }
    if (!_dataFolder.empty() && (folder.empty() || IsValidPath(folder))) {
        const auto root = _dataFolder / std::filesystem::path(std::string(folder));
        std::error_code error;
        if (std::filesystem::is_directory(root, error)) {
            // increment reports through the error code where ++ would throw; an error ends the
            // walk and the paths found so far are returned.
            for (auto it = std::filesystem::recursive_directory_iterator(root, error);
                 !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
                std::error_code entryError;
                if (it->is_regular_file(entryError)) {
                    // Taken relative to the data folder, not to root, so the result still includes
                    // the requested folder and can go straight to TryLoad.
                    const auto relative = std::filesystem::relative(it->path(), _dataFolder, entryError);
                    if (!entryError) {
                        paths.insert(AssetPathOf(relative));
                    }
                }
            }
        }
    }
    return {paths.begin(), paths.end()};
}

void AssetDatabase::WarnNotRequestedType(std::string_view path) const {
    _log.Warning("Assets", "The asset \"" + std::string(path) + "\" is not of the requested type.");
}

}  // namespace Quorvane::Pellowick::Engine
