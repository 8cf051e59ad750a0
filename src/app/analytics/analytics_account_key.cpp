/*
 * Loads the installation's secret and derives pseudonymous account ids from it. Load settles on
 * one source; the environment value goes straight to FromBase64, while file text passes through
 * FromSettingsText first, so encoding and length are checked in one place for both. The resulting
 * object holds its own copy of the bytes and is shared as const, and AccountKey only reads them.
 */
#include "app/analytics/analytics_account_key.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <vector>

#include "content/persistence/game/key_settings_file.hpp"
#include "content/persistence/game/settings_lines.hpp"
#include "core/crypto/base64.hpp"
#include "core/crypto/bytes.hpp"
#include "core/crypto/hashing.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Analytics {
namespace {

using Foundation::InvalidOperationError;

std::string NotConfigured(const Game::Persistence::KeySettingsFile& file) {
    return "The analytics key is not configured: set " + std::string(AnalyticsAccountKey::KeyName) +
           ", or create the settings file " + file.FileToCreate() + ".";
}

}  // namespace

std::optional<std::filesystem::path> AnalyticsAccountKey::DefaultKeyFile(const Environment& environment) {
    return Game::Persistence::SaveKeySettings::SettingsFile(environment, "analytics-key");
}

std::shared_ptr<const AnalyticsAccountKey> AnalyticsAccountKey::Load(const Environment& environment) {
    // A variable that is set decides alone: if its value is malformed, FromBase64 throws and no
    // file is tried.
    if (auto value = environment(KeyName)) {
        auto key = FromBase64(*value, "the environment");
        OPENSSL_cleanse(value->data(), value->size());
        return key;
    }
    const Game::Persistence::KeySettingsFile file(environment, KeyFileVariable, DefaultKeyFile(environment));
    switch (file.Result()) {
        // Both statuses get the same message because the remedy is the same: set the variable or
        // create the file.
        case Game::Persistence::KeySettingsFile::Status::NoFile:
        case Game::Persistence::KeySettingsFile::Status::Missing:
            throw InvalidOperationError(NotConfigured(file));
        case Game::Persistence::KeySettingsFile::Status::TooLarge:
            throw InvalidOperationError("Analytics key settings file " + file.Source() + " is too large.");
        case Game::Persistence::KeySettingsFile::Status::Read:
            break;
    }
    return FromSettingsText(file.Text(), file.Source());
}

std::shared_ptr<const AnalyticsAccountKey> AnalyticsAccountKey::FromSettingsText(std::string_view text,
                                                                                 std::string_view source) {
    // The two arrays run in parallel: values[0] receives what the text sets for names[0].
    const std::string_view names[] = {KeyName};
    std::optional<std::string_view> values[1];
    // A returned number is the line that was refused. The message gives the number and not the
    // line's text, which could hold the key.
    if (const auto bad = Game::Persistence::ReadSettingsLines(text, names, values)) {
        throw InvalidOperationError("Analytics key settings " + std::string(source) + " line " +
                                    std::to_string(*bad) + " is not understood (it holds one " +
                                    std::string(KeyName) + " line).");
    }
    const auto& value = values[0];
    // Text can parse without a bad line and still not set the key, for example when it holds only
    // comments.
    if (!value) {
        throw InvalidOperationError("Analytics key settings " + std::string(source) + " must set " +
                                    std::string(KeyName) + ".");
    }
    return FromBase64(*value, source);
}

std::shared_ptr<const AnalyticsAccountKey> AnalyticsAccountKey::FromBase64(std::string_view value,
                                                                           std::string_view source) {
    auto bytes = Crypto::TryBase64Decode(value);
    if (!bytes || bytes->size() != KeyBytes) {
        // Bytes of the wrong length may still be most of a real key, so they are wiped before the
        // throw.
        if (bytes) OPENSSL_cleanse(bytes->data(), bytes->size());
        throw InvalidOperationError("Analytics key " + std::string(KeyName) + " from " + std::string(source) +
                                    " must be strict Base64 of 32 bytes.");
    }
    auto key = std::make_shared<const AnalyticsAccountKey>(*bytes);
    // The constructor has copied the bytes, so wiping this buffer leaves the key intact.
    OPENSSL_cleanse(bytes->data(), bytes->size());
    return key;
}

AnalyticsAccountKey::AnalyticsAccountKey(std::span<const std::uint8_t> key) {
    // The span's length is known only at run time; a longer one would make the copy below write
    // past _key.
    if (key.size() != KeyBytes) throw Foundation::ArgumentError("The analytics key must be 32 bytes.", "key");
    std::copy(key.begin(), key.end(), _key.begin());
}

AnalyticsAccountKey::~AnalyticsAccountKey() { OPENSSL_cleanse(_key.data(), _key.size()); }

std::string AnalyticsAccountKey::AccountKey(std::string_view platform, std::string_view account) const {
    // Without this, everyone lacking an account would share one valid-looking id.
    if (account.empty()) return {};
    std::string text;
    // 13 is the length of "analytics-v1:" and 1 is the second colon; "ZadEzi" with "open-123"
    // needs 13 + 6 + 1 + 8 = 28 characters.
    text.reserve(13 + platform.size() + 1 + account.size());
    text.append("analytics-v1:").append(platform).append(":").append(account);
    return Crypto::ToLowerHex(Crypto::HmacSha256(_key, Crypto::AsBytes(text)));
}

}  // namespace Quorvane::Pellowick::Analytics
