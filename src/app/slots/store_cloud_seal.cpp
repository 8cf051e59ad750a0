#include "app/slots/store_cloud_seal.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/crypto/base64.hpp"
#include "core/crypto/random.hpp"
#include "core/json/reader.hpp"
#include "core/json/value.hpp"
#include "core/json/writer.hpp"

namespace Quorvane::Pellowick::App::Slots {
namespace {

using Persistence::Serialization::SaveFileProtection;
using Protection = std::shared_ptr<const SaveFileProtection>;
constexpr std::size_t KeyBytes = SaveFileProtection::KeyBytes;
constexpr const char* InvalidSeal = "云存档密钥无效。";

std::optional<StoreCloudArchive> FirstSeal(const std::vector<StoreCloudArchive>& archives) {
    for (const auto& archive : archives) {
        if (archive.Name == StoreCloudSeal::ArchiveName) return archive;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> Key(const Json::Value& root, const char* name) {
    const auto* member = root.Find(name);
    const auto* text = member != nullptr ? member->AsString() : nullptr;
    auto bytes = text != nullptr ? Crypto::TryBase64Decode(*text) : std::nullopt;
    if (!bytes || bytes->size() != KeyBytes) throw Foundation::InvalidDataError(InvalidSeal);
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

// {"Format":1,"Encryption":"<Base64>","Authentication":"<Base64>"}, two different keys.
Protection Parse(const std::vector<std::uint8_t>& bytes) {
    const auto parsed = Json::Read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!parsed.Root || !parsed.Root->IsObject()) throw Foundation::InvalidDataError(InvalidSeal);
    const auto* format = parsed.Root->Find("Format");
    if (format == nullptr || format->AsInteger<std::int32_t>() != std::optional<std::int32_t>(1)) {
        throw Foundation::InvalidDataError(InvalidSeal);
    }
    auto encryption = Key(*parsed.Root, "Encryption");
    auto authentication = Key(*parsed.Root, "Authentication");
    if (encryption == authentication) throw Foundation::InvalidDataError(InvalidSeal);
    auto seal = std::make_shared<const SaveFileProtection>(encryption, authentication);
    std::fill(encryption.begin(), encryption.end(), 0);
    std::fill(authentication.begin(), authentication.end(), 0);
    return seal;
}

std::vector<std::uint8_t> NewSealText() {
    std::array<std::uint8_t, KeyBytes> encryption{};
    std::array<std::uint8_t, KeyBytes> authentication{};
    do {
        Crypto::FillRandom(encryption);
        Crypto::FillRandom(authentication);
    } while (encryption == authentication);
    const auto text = Json::ToCompactText(Json::Value::Object(
        {Json::Member{"Format", Json::Value::Integer(1)},
         Json::Member{"Encryption", Json::Value::String(Crypto::Base64Encode(encryption))},
         Json::Member{"Authentication", Json::Value::String(Crypto::Base64Encode(authentication))}}));
    encryption.fill(0);
    authentication.fill(0);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace

Foundation::Threading::Task<Protection> StoreCloudSeal::LoadAsync(IStoreCloud& cloud, bool create) {
    auto found = FirstSeal(co_await cloud.ListAsync());
    if (!found) {
        if (!create) co_return nullptr;
        auto text = NewSealText();
        co_await cloud.UploadAsync(ArchiveName, ArchiveTitle, text, std::nullopt);
        std::fill(text.begin(), text.end(), 0);
        found = FirstSeal(co_await cloud.ListAsync());
        if (!found) throw Foundation::InvalidDataError(InvalidSeal);
    }
    co_return Parse(co_await cloud.DownloadAsync(*found));
}

}  // namespace Quorvane::Pellowick::App::Slots
