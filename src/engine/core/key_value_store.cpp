/*
 * Keeps text and 32-bit integers under string keys in memory, and makes them lasting only on Save.
 * The memory store saves by copying its map. The file store loads a JSON object when constructed
 * and rewrites the whole file when the values differ from those last loaded or saved. A file it
 * cannot use is renamed out of the way and the store starts empty; if that rename fails, saving
 * changed values raises an error instead of replacing the file.
 */
#include "engine/core/key_value_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"

namespace Quorvane::Pellowick::Engine {

namespace {

// The JSON type carries the stored type: the integer 3 is written as a number and the text "3" as
// a string, which is how Load tells them apart.
std::string ValuesToJson(const KeyValueStoreBase::Values& values) {
    Json::Writer writer;
    writer.BeginObject();
    for (const auto& [key, value] : values) {
        writer.Key(key);
        if (const auto* text = std::get_if<std::string>(&value)) {
            writer.String(*text);
        } else {
            writer.Int(std::get<std::int32_t>(value));
        }
    }
    writer.EndObject();
    return writer.Take();
}

[[noreturn]] void ThrowSaveError(const std::filesystem::path& path, std::string_view what, int error) {
    throw Foundation::IoError("Could not save the key-value store \"" + path.string() + "\": " + std::string(what) +
                              ": " + std::strerror(error));
}

// Writes `text` to a temporary file of this process beside `path`, flushes it and renames it over `path`: a
// process killed on the way leaves the old file whole, and two processes saving at once never share a temporary.
void WriteAtomically(const std::filesystem::path& path, const std::string& text) {
    // The temporary sits in the target's own directory because rename cannot move a file across
    // file systems.
    const std::filesystem::path temporary = FileKeyValueStore::TemporaryPathFor(path);
    // O_TRUNC empties a temporary left behind by an earlier process that had the same id.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        ThrowSaveError(path, "open", errno);
    }
    std::size_t written = 0;
    while (written < text.size()) {
        // A write may take only part of the text: if 6 of 10 bytes go through, the next call sends
        // the remaining 4 from offset 6. An interrupted call wrote nothing and is repeated.
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // Kept before the clean-up, because close and unlink may overwrite errno.
            const int error = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            ThrowSaveError(path, "write", error);
        }
        written += static_cast<std::size_t>(n);
    }
    // Must come before the rename: otherwise a power loss could leave the new name on a file whose
    // contents never reached the disk.
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        ThrowSaveError(path, "flush", error);
    }
    // Close can still report a failed write, so the old file is not replaced until it succeeds.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        ThrowSaveError(path, "close", error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        ThrowSaveError(path, "rename", error);
    }
    // Flushing the directory makes the rename itself last through a power loss. Failure here is
    // ignored, as the new file is already in place. A bare file name has no parent, hence ".".
    const auto directory = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace

void KeyValueStoreBase::CheckKey(std::string_view key) {
    if (key.empty() || !Foundation::Text::IsValidUtf8(key)) {
        throw Foundation::ArgumentError("A key must be non-empty valid UTF-8.", "key");
    }
}

std::string KeyValueStoreBase::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto found = _values.find(key);
    if (found != _values.end()) {
        // A key holding the other type counts as absent: after SetInt("n", 5), GetString("n", "x")
        // gives "x".
        if (const auto* text = std::get_if<std::string>(&found->second)) {
            return *text;
        }
    }
    return std::string(defaultValue);
}

void KeyValueStoreBase::SetString(std::string_view key, std::string_view value) {
    CheckKey(key);
    if (!Foundation::Text::IsValidUtf8(value)) {
        throw Foundation::ArgumentError("Stored text must be valid UTF-8.", "value");
    }
    // Replaces the type along with the value, so text may take the place of an integer under the
    // same key.
    _values.insert_or_assign(std::string(key), StoredValue(std::string(value)));
}

std::int32_t KeyValueStoreBase::GetInt(std::string_view key, std::int32_t defaultValue) const {
    const auto found = _values.find(key);
    if (found != _values.end()) {
        if (const auto* number = std::get_if<std::int32_t>(&found->second)) {
            return *number;
        }
    }
    return defaultValue;
}

void KeyValueStoreBase::SetInt(std::string_view key, std::int32_t value) {
    CheckKey(key);
    _values.insert_or_assign(std::string(key), StoredValue(value));
}

bool KeyValueStoreBase::HasKey(std::string_view key) const { return _values.find(key) != _values.end(); }

void KeyValueStoreBase::DeleteKey(std::string_view key) {
    const auto found = _values.find(key);
    if (found != _values.end()) {
        _values.erase(found);
    }
}

void MemoryKeyValueStore::Save() {
    // Raised before anything is copied, so a failed save leaves the last saved values and the
    // count as they were.
    if (_saveFault) {
        throw Foundation::IoError(*_saveFault);
    }
    _saved = _values;
    ++_saveCount;
}

std::filesystem::path FileKeyValueStore::TemporaryPathFor(const std::filesystem::path& path) {
    // For process 42, "store.json" gives "store.json.42.tmp".
    return path.string() + "." + std::to_string(::getpid()) + ".tmp";
}

FileKeyValueStore::FileKeyValueStore(std::filesystem::path path) : _path(std::move(path)) {
    if (_path.empty()) {
        throw Foundation::ArgumentError("The key-value store needs a file path.", "path");
    }
    Load();
}

void FileKeyValueStore::Load() {
    std::error_code error;
    if (!std::filesystem::exists(_path, error)) {
        _loadStatus = KeyValueLoadStatus::Missing;
        return;
    }
    std::ifstream stream(_path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    // A file that exists but could not be opened ends up here too, through the stream's fail bit.
    if (!stream.good() && !stream.eof()) {
        SetAside(KeyValueLoadStatus::Unreadable, "the file could not be read");
        return;
    }
    const auto result = Json::Read(text.str());
    if (!result.Ok() || !result.Root->IsObject()) {
        SetAside(KeyValueLoadStatus::Corrupt, result.Ok() ? std::string("the file is not a JSON object")
                                                          : std::string(Json::ToString(result.Error)));
        return;
    }
    // Collected apart from _values, so a bad member halfway through leaves the store empty, not
    // partly filled.
    Values values;
    for (const auto& member : result.Root->Members()) {
        if (const auto* textValue = member.Value.AsString()) {
            values.emplace(member.Name, *textValue);
        } else if (const auto number = member.Value.AsInteger<std::int32_t>()) {
            values.emplace(member.Name, *number);
        } else {
            SetAside(KeyValueLoadStatus::Corrupt,
                     "the value of \"" + member.Name + "\" is neither text nor an integer");
            return;
        }
    }
    _values = std::move(values);
    // Marks the values as already on disk, so a Save without changes writes nothing.
    _stored = _values;
    _loadStatus = KeyValueLoadStatus::Loaded;
}

void FileKeyValueStore::SetAside(KeyValueLoadStatus status, std::string problem) {
    _loadStatus = status;
    _loadProblem = std::move(problem);
    std::error_code error;
    // Frees the path for the next Save and keeps the old contents: "store.json" becomes
    // "store.json.corrupt", replacing an earlier file of that name.
    std::filesystem::rename(_path, _path.string() + ".corrupt", error);
    if (error) {
        // Saving now would overwrite the only copy of what was there.
        _loadProblem += "; it could not be moved aside: " + error.message();
        _saveBlocked = true;
    }
}

void FileKeyValueStore::Save() {
    // Tested before the block below, so a store that could not move its file aside still saves
    // without error while it is unchanged. Deleting every key of a loaded file is a change, and
    // writes an empty object.
    if (_values == _stored) {
        return;  // the file holds these values already (or, with none, nothing needs it)
    }
    if (_saveBlocked) {
        throw Foundation::IoError("Could not save the key-value store \"" + _path.string() +
                                  "\": the unreadable file in its place could not be moved aside.");
    }
    if (_path.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(_path.parent_path(), error);
        if (error) {
            throw Foundation::IoError("Could not save the key-value store \"" + _path.string() +
                                      "\": " + error.message());
        }
    }
    WriteAtomically(_path, ValuesToJson(_values));
    // Updated only once the write succeeded; after an error the two maps still differ and the next
    // Save tries again.
    _stored = _values;
}

}  // namespace Quorvane::Pellowick::Engine
