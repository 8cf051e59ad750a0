/*
 * Chooses one settings file and reads it in the constructor, so the accessors report a result that
 * is fixed from then on. The text may hold keys, so both the read buffer and the kept copy are
 * wiped.
 */
#include "content/persistence/game/key_settings_file.hpp"

#include <openssl/crypto.h>

#include "content/persistence/storage/atomic_save_file.hpp"

namespace Quorvane::Pellowick::Game::Persistence {

namespace Storage = Quorvane::Pellowick::Persistence::Storage;

KeySettingsFile::KeySettingsFile(const SaveKeySettings::Environment& environment, std::string_view fileVariable,
                                 std::optional<std::filesystem::path> defaultFile)
    : _variable(fileVariable) {
    // An empty variable counts as unset. A named file that turns out to be missing is reported as
    // such, with no second try at the default.
    if (auto named = environment(fileVariable); named && !named->empty()) {
        _path = std::filesystem::path(*named);
        _named = true;
    } else {
        _path = std::move(defaultFile);
    }
    if (!_path) return;
    auto read = Storage::AtomicSaveFile::ReadLimited(*_path, MaxBytes);
    switch (read.Status) {
        case Storage::SaveFileReadStatus::Missing:
            _status = Status::Missing;
            break;
        case Storage::SaveFileReadStatus::TooLarge:
            _status = Status::TooLarge;
            break;
        case Storage::SaveFileReadStatus::Read:
            _status = Status::Read;
            _text.assign(read.Bytes.begin(), read.Bytes.end());
            break;
    }
    // OPENSSL_cleanse is used because a compiler may drop a plain memset on memory about to be
    // freed.
    OPENSSL_cleanse(read.Bytes.data(), read.Bytes.size());
}

KeySettingsFile::~KeySettingsFile() { OPENSSL_cleanse(_text.data(), _text.size()); }

std::string KeySettingsFile::Source() const { return _path ? "'" + _path->string() + "'" : std::string(); }

std::string KeySettingsFile::FileToCreate() const { return _path ? Source() : "named by " + _variable; }

}  // namespace Quorvane::Pellowick::Game::Persistence
