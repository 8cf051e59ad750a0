#pragma once

// The pseudonymous analytics account keys: HMAC-SHA256 under the installation's analytics product key of
// "analytics-v1:" + platform + ":" + account, as 64 lower-case hexadecimal digits. Without the product key an
// open id cannot be turned into its analytics id (a plain hash of a guessable id could be reversed).
//
// The product key is a setting of the installation, never part of the source, looked up in this order:
//   1. the environment variable PELLOWICK_ANALYTICS_KEY;
//   2. the settings file named by PELLOWICK_ANALYTICS_KEY_FILE;
//   3. the per-install settings file $XDG_CONFIG_HOME/pellowick/analytics-key (default
//      ~/.config/pellowick/analytics-key).
// A settings file holds one "PELLOWICK_ANALYTICS_KEY=value" line ('#' starts a comment line); the value is strict
// Base64 (44 characters) of 32 bytes. Error messages name the setting, never its value; the key is wiped when
// the object goes.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "content/persistence/game/save_key_settings.hpp"

namespace Quorvane::Pellowick::Analytics {

class AnalyticsAccountKey {
public:
    static constexpr std::string_view KeyName = "PELLOWICK_ANALYTICS_KEY";
    static constexpr std::string_view KeyFileVariable = "PELLOWICK_ANALYTICS_KEY_FILE";
    static constexpr std::size_t KeyBytes = 32;

    using Environment = Game::Persistence::SaveKeySettings::Environment;

    // $XDG_CONFIG_HOME/pellowick/analytics-key, else $HOME/.config/pellowick/analytics-key; nothing without either.
    static std::optional<std::filesystem::path> DefaultKeyFile(const Environment& environment);
    // The key from the first source that is present. InvalidOperationError when none has it or it is malformed.
    static std::shared_ptr<const AnalyticsAccountKey> Load(const Environment& environment);
    // `source` names where the text came from, for messages.
    static std::shared_ptr<const AnalyticsAccountKey> FromSettingsText(std::string_view text, std::string_view source);
    static std::shared_ptr<const AnalyticsAccountKey> FromBase64(std::string_view value, std::string_view source);

    // ArgumentError unless the key is 32 bytes.
    explicit AnalyticsAccountKey(std::span<const std::uint8_t> key);
    ~AnalyticsAccountKey();
    AnalyticsAccountKey(const AnalyticsAccountKey&) = delete;
    AnalyticsAccountKey& operator=(const AnalyticsAccountKey&) = delete;

    // "" for an empty account; otherwise the account's 64-digit analytics key on `platform` ("ZadEzi" for the
    // signed-in player's open id, "store" for owner + ":" + save id).
    std::string AccountKey(std::string_view platform, std::string_view account) const;

private:
    std::array<std::uint8_t, KeyBytes> _key{};
};

}  // namespace Quorvane::Pellowick::Analytics
