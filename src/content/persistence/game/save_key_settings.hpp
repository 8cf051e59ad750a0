#pragma once

// The two save keys are settings of the installation, never part of the
// source. They are looked up in this order:
//   1. the environment variables PELLOWICK_SAVE_ENCRYPTION_KEY and
//      PELLOWICK_SAVE_AUTHENTICATION_KEY (both or neither);
//   2. the settings file named by PELLOWICK_SAVE_KEYS_FILE;
//   3. the per-install settings file $XDG_CONFIG_HOME/pellowick/save-keys
//      (default ~/.config/pellowick/save-keys), which scripts/run.sh creates.
// A settings file holds the same two names as "NAME=value" lines ('#' starts a
// comment line). Each value is strict Base64 (44 characters) of 32 bytes and
// the two keys differ. Error messages name the setting, never its value.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "content/persistence/serialization/save_payload_protection.hpp"

namespace Quorvane::Pellowick::Game::Persistence {

class SaveKeySettings {
public:
    static constexpr std::string_view EncryptionKeyName = "PELLOWICK_SAVE_ENCRYPTION_KEY";
    static constexpr std::string_view AuthenticationKeyName = "PELLOWICK_SAVE_AUTHENTICATION_KEY";
    static constexpr std::string_view KeyFileVariable = "PELLOWICK_SAVE_KEYS_FILE";

    using Protection = std::shared_ptr<const Quorvane::Pellowick::Persistence::Serialization::SaveFileProtection>;

    // Looks up one environment variable; nothing when it is not set.
    using Environment = std::function<std::optional<std::string>(std::string_view name)>;
    static Environment ProcessEnvironment();

    // $XDG_CONFIG_HOME/pellowick/save-keys, else $HOME/.config/pellowick/save-keys; nothing without either.
    static std::optional<std::filesystem::path> DefaultKeyFile(const Environment& environment);
    // "<XDG_CONFIG_HOME or ~/.config>/pellowick/<name>", the folder of the installation's settings files; none
    // without either variable.
    static std::optional<std::filesystem::path> SettingsFile(const Environment& environment, std::string_view name);

    // The protection built from the first source that is present.
    // InvalidOperationError when no source has the keys or a key is malformed.
    static Protection Load(const Environment& environment);
    // `source` names where the text came from, for messages.
    static Protection FromSettingsText(std::string_view text, std::string_view source);
    static Protection FromBase64(std::string_view encryptionKey, std::string_view authenticationKey,
                                 std::string_view source);
};

}  // namespace Quorvane::Pellowick::Game::Persistence
