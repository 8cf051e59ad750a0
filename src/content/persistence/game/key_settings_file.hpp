#pragma once

// The settings file of one installation key: the file named by the key's "…_FILE" variable, else the
// installation's own file of that key, read once with a size limit. Its text is wiped when the reader goes.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "content/persistence/game/save_key_settings.hpp"

namespace Quorvane::Pellowick::Game::Persistence {

class KeySettingsFile {
public:
    enum class Status {
        NoFile,    // neither the variable nor a default file (no XDG_CONFIG_HOME or HOME)
        Missing,   // the file does not exist
        TooLarge,  // over MaxBytes; nothing of it kept
        Read,      // Text() holds the file
    };

    static constexpr std::size_t MaxBytes = 4096;

    // Reads the file named by `fileVariable` when that is set and not empty, else `defaultFile`.
    KeySettingsFile(const SaveKeySettings::Environment& environment, std::string_view fileVariable,
                    std::optional<std::filesystem::path> defaultFile);
    ~KeySettingsFile();
    KeySettingsFile(const KeySettingsFile&) = delete;
    KeySettingsFile& operator=(const KeySettingsFile&) = delete;

    Status Result() const { return _status; }
    // The file read or looked for; none with NoFile.
    const std::optional<std::filesystem::path>& Path() const { return _path; }
    // Whether Path() came from the variable rather than the default.
    bool Named() const { return _named; }
    // The file's text with Read, else empty.
    std::string_view Text() const { return _text; }
    // "'<path>'", for messages.
    std::string Source() const;
    // The file to create for the key, for messages: "'<path>'", else "named by <the variable>".
    std::string FileToCreate() const;

private:
    std::string _variable;
    Status _status = Status::NoFile;
    std::optional<std::filesystem::path> _path;
    bool _named = false;
    std::string _text;
};

}  // namespace Quorvane::Pellowick::Game::Persistence
