#pragma once

// The gift-code key: the key this installation shares with its gift-code service, under which the service
// MACs every reply (GiftProtocol::Mac) and the device checks it. It is a setting of the installation, never part
// of the source, looked up in this order:
//   1. the environment variable PELLOWICK_GIFT_MAC_KEY (the gift service reads the same variable);
//   2. the settings file named by PELLOWICK_GIFT_MAC_KEY_FILE;
//   3. the per-install settings file $XDG_CONFIG_HOME/pellowick/gift-mac-key (default
//      ~/.config/pellowick/gift-mac-key).
// A settings file holds one "PELLOWICK_GIFT_MAC_KEY=value" line ('#' starts a comment line). The value is strict
// Base64 (44 characters) of 32 random bytes and is itself the MAC key, exactly as both sides read it. Nothing
// configured is not an error: gift codes are then off. Messages name the setting, never its value.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "content/persistence/game/save_key_settings.hpp"

namespace Quorvane::Pellowick::Features::Personal::Gifts {

class GiftKeySettings {
public:
    static constexpr std::string_view KeyName = "PELLOWICK_GIFT_MAC_KEY";
    static constexpr std::string_view KeyFileVariable = "PELLOWICK_GIFT_MAC_KEY_FILE";
    static constexpr std::size_t KeyBytes = 32;

    using Environment = Game::Persistence::SaveKeySettings::Environment;

    // What Load found: the key, or none with the reason (naming the setting) why gift codes are off.
    struct Lookup {
        std::optional<std::string> Key;
        std::string Reason;
    };

    // $XDG_CONFIG_HOME/pellowick/gift-mac-key, else $HOME/.config/pellowick/gift-mac-key; none without either.
    static std::optional<std::filesystem::path> DefaultKeyFile(const Environment& environment);
    // The key from the first source that is present. No key and a reason when none is (a file named by
    // PELLOWICK_GIFT_MAC_KEY_FILE that is missing counts as misconfigured, not absent) or the key is malformed.
    static Lookup Load(const Environment& environment);
    // The key of a settings text; InvalidOperationError naming `source` when it is not one valid line.
    static std::string FromSettingsText(std::string_view text, std::string_view source);
    // `value` when it is strict Base64 of 32 bytes; InvalidOperationError naming `source` otherwise.
    static std::string FromValue(std::string_view value, std::string_view source);
};

}  // namespace Quorvane::Pellowick::Features::Personal::Gifts
