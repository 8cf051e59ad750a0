/*
 * Turns the configured key texts into a SaveFileProtection. Load takes the environment pair if
 * either variable is set, and otherwise reads one settings file, whose text goes through
 * FromSettingsText. Both routes end in FromBase64, which decodes the keys, requires them to
 * differ, builds the protection and wipes its own buffers. A source description travels along so
 * that an error can say where the bad setting came from.
 */
#include "content/persistence/game/save_key_settings.hpp"
#include "content/persistence/game/key_settings_file.hpp"
#include "content/persistence/game/settings_lines.hpp"

#include <openssl/crypto.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/crypto/base64.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Game::Persistence {
namespace {

using Foundation::InvalidOperationError;
using Quorvane::Pellowick::Persistence::Serialization::SaveFileProtection;

// Requires both a successful decode and the exact length, so a well-formed encoding of 31 bytes is
// refused too. The message carries the setting's name and source but not its value, which keeps
// key text out of whatever prints the error.
std::vector<std::uint8_t> DecodeKey(std::string_view value, std::string_view name, std::string_view source) {
    auto key = Crypto::TryBase64Decode(value);
    if (!key || key->size() != SaveFileProtection::KeyBytes) {
        throw InvalidOperationError("Save key " + std::string(name) + " from " + std::string(source) +
                                    " must be strict Base64 of 32 bytes.");
    }
    // Moving hands over the decoded buffer itself, so no second copy of the key is left in the
    // optional.
    return std::move(*key);
}

std::string NotConfigured(const KeySettingsFile& file) {
    return "Save keys are not configured: set " + std::string(SaveKeySettings::EncryptionKeyName) + " and " +
           std::string(SaveKeySettings::AuthenticationKeyName) + ", or create the settings file " +
           file.FileToCreate() + " (scripts/run.sh creates one).";
}

}  // namespace

SaveKeySettings::Environment SaveKeySettings::ProcessEnvironment() {
    return [](std::string_view name) -> std::optional<std::string> {
        // getenv needs a terminated string, which a string_view does not promise, hence the
        // temporary copy.
        const char* value = std::getenv(std::string(name).c_str());
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
}

std::optional<std::filesystem::path> SaveKeySettings::SettingsFile(const Environment& environment,
                                                                   std::string_view name) {
    // An empty value is skipped like an unset one; used as it is, it would give a path relative to
    // the working directory. With /cfg here and the name save-keys the result is
    // /cfg/pellowick/save-keys; with only HOME=/home/u it is /home/u/.config/pellowick/save-keys.
    if (auto config = environment("XDG_CONFIG_HOME"); config && !config->empty()) {
        return std::filesystem::path(*config) / "pellowick" / std::string(name);
    }
    if (auto home = environment("HOME"); home && !home->empty()) {
        return std::filesystem::path(*home) / ".config" / "pellowick" / std::string(name);
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> SaveKeySettings::DefaultKeyFile(const Environment& environment) {
    return SettingsFile(environment, "save-keys");
}

SaveKeySettings::Protection SaveKeySettings::Load(const Environment& environment) {
    const auto encryption = environment(EncryptionKeyName);
    const auto authentication = environment(AuthenticationKeyName);
    // One variable is enough to commit to the environment: half a pair is an error and does not
    // fall back to the file, which could silently select other keys. A variable that is set but
    // empty counts as present here.
    if (encryption || authentication) {
        if (!encryption || !authentication) {
            throw InvalidOperationError("Set both " + std::string(EncryptionKeyName) + " and " +
                                        std::string(AuthenticationKeyName) + ", or neither.");
        }
        return FromBase64(*encryption, *authentication, "the environment");
    }
    // Text() is a view into this object, so it must live until FromSettingsText returns; its
    // destructor then wipes the text.
    const KeySettingsFile file(environment, KeyFileVariable, DefaultKeyFile(environment));
    switch (file.Result()) {
        case KeySettingsFile::Status::NoFile:
        case KeySettingsFile::Status::Missing:
            throw InvalidOperationError(NotConfigured(file));
        case KeySettingsFile::Status::TooLarge:
            throw InvalidOperationError("Save key settings file " + file.Source() + " is too large.");
        case KeySettingsFile::Status::Read:
            break;
    }
    return FromSettingsText(file.Text(), file.Source());
}

SaveKeySettings::Protection SaveKeySettings::FromSettingsText(std::string_view text, std::string_view source) {
    // The positions tie names to values: index 0 is the encryption key and index 1 the
    // authentication key.
    const std::string_view names[] = {EncryptionKeyName, AuthenticationKeyName};
    std::optional<std::string_view> values[2];
    // A result here is the number of the line that was refused, counted from 1.
    if (const auto bad = ReadSettingsLines(text, names, values)) {
        throw InvalidOperationError("Save key settings " + std::string(source) + " line " + std::to_string(*bad) +
                                    " is not understood.");
    }
    const auto& encryption = values[0];
    const auto& authentication = values[1];
    if (!encryption || !authentication) {
        throw InvalidOperationError("Save key settings " + std::string(source) + " must set both " +
                                    std::string(EncryptionKeyName) + " and " + std::string(AuthenticationKeyName) +
                                    ".");
    }
    return FromBase64(*encryption, *authentication, source);
}

SaveKeySettings::Protection SaveKeySettings::FromBase64(std::string_view encryptionKey,
                                                        std::string_view authenticationKey, std::string_view source) {
    auto encryption = DecodeKey(encryptionKey, EncryptionKeyName, source);
    auto authentication = DecodeKey(authenticationKey, AuthenticationKeyName, source);
    // Equality is noted now but reported after the wipes, so refusing equal keys also leaves both
    // buffers cleared.
    const bool same = encryption == authentication;
    std::shared_ptr<const SaveFileProtection> protection;
    if (!same) {
        protection = std::make_shared<const SaveFileProtection>(encryption, authentication);
    }
    OPENSSL_cleanse(encryption.data(), encryption.size());
    OPENSSL_cleanse(authentication.data(), authentication.size());
    if (same) {
        throw InvalidOperationError("The two save keys from " + std::string(source) + " must differ.");
    }
    return protection;
}

}  // namespace Quorvane::Pellowick::Game::Persistence
