#include "features/personal/gifts/gift_key_settings.hpp"

#include <openssl/crypto.h>

#include <exception>

#include "content/persistence/game/settings_lines.hpp"
#include "content/persistence/storage/atomic_save_file.hpp"
#include "core/crypto/base64.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Personal::Gifts {
namespace {

using Foundation::InvalidOperationError;
namespace Storage = Quorvane::Pellowick::Persistence::Storage;

constexpr std::size_t kMaxSettingsFileBytes = 4096;

std::string NotConfigured(const std::optional<std::filesystem::path>& file) {
    return "The gift-code key is not configured: set " + std::string(GiftKeySettings::KeyName) +
           ", or create the settings file " +
           (file ? "'" + file->string() + "'"
                 : std::string("named by ") + std::string(GiftKeySettings::KeyFileVariable)) +
           ".";
}

void Wipe(std::string& text) { OPENSSL_cleanse(text.data(), text.size()); }

}  // namespace

std::optional<std::filesystem::path> GiftKeySettings::DefaultKeyFile(const Environment& environment) {
    return Game::Persistence::SaveKeySettings::SettingsFile(environment, "gift-mac-key");
}

GiftKeySettings::Lookup GiftKeySettings::Load(const Environment& environment) {
    try {
        if (auto value = environment(KeyName)) {
            Lookup found{FromValue(*value, "the environment"), {}};
            Wipe(*value);
            return found;
        }
        std::optional<std::filesystem::path> file;
        bool named = false;
        if (auto variable = environment(KeyFileVariable); variable && !variable->empty()) {
            file = std::filesystem::path(*variable);
            named = true;
        } else {
            file = DefaultKeyFile(environment);
        }
        if (!file) return {std::nullopt, NotConfigured(file)};
        auto read = Storage::AtomicSaveFile::ReadLimited(*file, kMaxSettingsFileBytes);
        if (read.Status == Storage::SaveFileReadStatus::Missing) {
            if (named) {
                return {std::nullopt, "The gift-code key settings file '" + file->string() + "' named by " +
                                          std::string(KeyFileVariable) + " does not exist."};
            }
            return {std::nullopt, NotConfigured(file)};
        }
        if (read.Status == Storage::SaveFileReadStatus::TooLarge) {
            return {std::nullopt, "The gift-code key settings file '" + file->string() + "' is too large."};
        }
        std::string text(read.Bytes.begin(), read.Bytes.end());
        OPENSSL_cleanse(read.Bytes.data(), read.Bytes.size());
        Lookup found;
        try {
            found.Key = FromSettingsText(text, "'" + file->string() + "'");
        } catch (...) {
            Wipe(text);
            throw;
        }
        Wipe(text);
        return found;
    } catch (const std::exception& failure) {
        return {std::nullopt, failure.what()};
    }
}

std::string GiftKeySettings::FromSettingsText(std::string_view text, std::string_view source) {
    const std::string_view names[] = {KeyName};
    std::optional<std::string_view> values[1];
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
    auto bytes = Crypto::TryBase64Decode(value);
    const bool valid = bytes && bytes->size() == KeyBytes;
    if (bytes) OPENSSL_cleanse(bytes->data(), bytes->size());
    if (!valid) {
        throw InvalidOperationError("The gift-code key " + std::string(KeyName) + " from " + std::string(source) +
                                    " must be strict Base64 of 32 bytes.");
    }
    return std::string(value);
}

}  // namespace Quorvane::Pellowick::Features::Personal::Gifts
