/*
 * Finds the gift-code key in the environment or in a settings file and checks its form before
 * handing it out. Load picks the source, and both paths end in FromValue, the single place where
 * the value is validated. The parsing methods throw on bad input, while Load turns those
 * exceptions into a Lookup without a key and with a reason.
 */
#include "features/personal/gifts/gift_key_settings.hpp"

#include <openssl/crypto.h>

#include <exception>

#include "content/persistence/game/key_settings_file.hpp"
#include "content/persistence/game/settings_lines.hpp"
#include "core/crypto/base64.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Personal::Gifts {
namespace {

using Foundation::InvalidOperationError;

std::string NotConfigured(const Game::Persistence::KeySettingsFile& file) {
    return "The gift-code key is not configured: set " + std::string(GiftKeySettings::KeyName) +
           ", or create the settings file " + file.FileToCreate() + ".";
}

// OPENSSL_cleanse is used because an ordinary memset on memory that is not read again may be
// optimised away.
void Wipe(std::string& text) { OPENSSL_cleanse(text.data(), text.size()); }

}  // namespace

std::optional<std::filesystem::path> GiftKeySettings::DefaultKeyFile(const Environment& environment) {
    return Game::Persistence::SaveKeySettings::SettingsFile(environment, "gift-mac-key");
}

GiftKeySettings::Lookup GiftKeySettings::Load(const Environment& environment) {
    try {
        // A value found in the environment settles the lookup: if it is malformed, the result is a
        // reason and not a fall back to the settings file.
        if (auto value = environment(KeyName)) {
            Lookup found{FromValue(*value, "the environment"), {}};
            // The key is already copied into found, so the wipe has to follow that line and clears
            // just the environment's copy.
            Wipe(*value);
            return found;
        }
        const Game::Persistence::KeySettingsFile file(environment, KeyFileVariable, DefaultKeyFile(environment));
        switch (file.Result()) {
            case Game::Persistence::KeySettingsFile::Status::NoFile:
                return {std::nullopt, NotConfigured(file)};
            case Game::Persistence::KeySettingsFile::Status::Missing:
                // A missing file is reported as such when the user named it; a missing default
                // file just means that nothing is configured.
                if (file.Named()) {
                    return {std::nullopt, "The gift-code key settings file " + file.Source() + " named by " +
                                              std::string(KeyFileVariable) + " does not exist."};
                }
                return {std::nullopt, NotConfigured(file)};
            case Game::Persistence::KeySettingsFile::Status::TooLarge:
                return {std::nullopt, "The gift-code key settings file " + file.Source() + " is too large."};
            case Game::Persistence::KeySettingsFile::Status::Read:
                break;
        }
        return {FromSettingsText(file.Text(), file.Source()), {}};
    } catch (const std::exception& failure) {
        return {std::nullopt, failure.what()};
    }
}

std::string GiftKeySettings::FromSettingsText(std::string_view text, std::string_view source) {
    const std::string_view names[] = {KeyName};
    std::optional<std::string_view> values[1];
    // The result, when present, is the number of the line that could not be read. The value for
    // names[0] is delivered in values[0], so the two arrays must stay the same length and order.
    if (const auto bad = Game::Persistence::ReadSettingsLines(text, names, values)) {
        throw InvalidOperationError("The gift-code key settings " + std::string(source) + " line " +
                                    std::to_string(*bad) + " is not understood (it holds one " + std::string(KeyName) +
                                    " line).");
    }
    if (!values[0]) {
        throw InvalidOperationError("The gift-code key settings " + std::string(source) + " must set " +
                                    std::string(KeyName) + ".");
    }
    return FromValue(*values[0], source);
}

std::string GiftKeySettings::FromValue(std::string_view value, std::string_view source) {
    // Decoding serves only to check the form: 32 bytes correspond to 44 Base64 characters. The
    // decoded bytes are wiped at once, and the text itself is returned as the key.
    auto bytes = Crypto::TryBase64Decode(value);
    const bool valid = bytes && bytes->size() == KeyBytes;
    if (bytes) OPENSSL_cleanse(bytes->data(), bytes->size());
    if (!valid) {
        // The message carries the setting's name and its source but not the value, since Load
        // passes it on as the reason.
        throw InvalidOperationError("The gift-code key " + std::string(KeyName) + " from " + std::string(source) +
                                    " must be strict Base64 of 32 bytes.");
    }
    return std::string(value);
}

}  // namespace Quorvane::Pellowick::Features::Personal::Gifts
