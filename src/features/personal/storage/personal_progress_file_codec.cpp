/*
 * Turns contents JSON into sealed bytes and back, and brings older files up to the current form
 * while decoding. Encode wraps the text with its checksum and hands the result to the protection;
 * Decode goes the other way: unseal, checksum, version, contents, then identity. Migrating or
 * re-keying a profile changes the snapshot's hash, so Decode moves a matching cloud baseline along
 * with it. The codec changes none of its own state in either direction; it holds just the two ids
 * and the protection.
 */
#include "features/personal/storage/personal_progress_file_codec.hpp"

#include <algorithm>
#include <cctype>

#include "content/persistence/game/game_save_protection.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "features/personal/shared/lineage.hpp"
#include "features/personal/shared/wire.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {
namespace {

using Shared::PersonalProgressWire;
constexpr std::size_t MaximumAncestors = 64;

bool IsHex64(const std::string& text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Older files (versions 2 to 4) kept their cloud baseline over these members only.
std::string LegacyBaseline(const Json::Value& payload, std::int32_t version) {
    // Works on the raw members instead of the typed snapshot, so fields added to the snapshot
    // later can't alter the result. A missing member is hashed as null. Names, their order and the
    // fixed SavedAt are all part of the hash; changing one would stop old baselines from matching.
    Json::Writer writer;
    writer.BeginObject();
    std::vector<const char*> names{"Profile", "Pending", "Gift"};
    if (version == 4) names.push_back("Gifts");
    for (const char* name : names) {
        const auto* member = payload.Find(name);
        writer.Key(name).Write(member != nullptr ? *member : Json::Value());
    }
    writer.Key("SavedAt").Int(0);
    writer.EndObject();
    return PersonalProgressWire::Hash(writer.Text());
}

// The id is stored in up to four places, and they must change together or one profile would name
// two players.
void Rekey(Shared::PersonalProgressProfile& profile, const std::string& playerId) {
    profile.PlayerId = playerId;
    if (profile.Wardrobe) {
        profile.Wardrobe->PlayerId = playerId;
        if (profile.Wardrobe->Look) profile.Wardrobe->Look->PlayerId = playerId;
    }
    if (profile.Coupons) profile.Coupons->PlayerId = playerId;
}

}  // namespace

PersonalProgressCompatibilityError::PersonalProgressCompatibilityError(std::int32_t version)
    : Foundation::Error("个人进度版本与当前游戏不兼容，原文件已保留（版本 " + std::to_string(version) + "）"),
      _version(version) {}

PersonalProgressIdentityError::PersonalProgressIdentityError()
    : Foundation::InvalidOperationError("个人进度与当前联机身份不一致，原档已保留，请返回大厅重新登录") {}

PersonalProgressFileCodec::PersonalProgressFileCodec(
    std::string accountId, std::string playerId,
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection)
    : _accountId(std::move(accountId)), _playerId(std::move(playerId)), _protection(std::move(protection)) {
    if (!_protection) _protection = Game::Persistence::GameSaveProtection::Instance();
}

std::vector<std::uint8_t> PersonalProgressFileCodec::Encode(const std::string& payload) const {
    Json::Writer writer;
    writer.BeginObject();
    writer.Key("Version").Int(Schema);
    writer.Key("Payload").String(payload);
    writer.Key("Checksum").String(PersonalProgressWire::Hash(payload));
    writer.EndObject();
    const auto& text = writer.Text();
    // The limit applies to the whole envelope, where the payload is an escaped string: {"a":1} has
    // 7 characters but takes 9 inside the quotes. A payload just under the limit can therefore
    // still be refused.
    if (text.size() > MaximumFileBytes) throw Foundation::InvalidDataError("Personal progress exceeds file budget.");
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    return _protection->Protect({data, text.size()}, MaximumFileBytes);
}

PersonalProgressDecoded PersonalProgressFileCodec::Decode(std::span<const std::uint8_t> bytes) const {
    if (bytes.empty() || bytes.size() > MaximumStoredBytes) {
        throw Foundation::InvalidDataError("Invalid personal progress file size.");
    }
    bool legacy = false;
    const auto plain = _protection->UnprotectOrLegacy(bytes, MaximumFileBytes, legacy);
    const auto read = Json::Read(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
    const Json::Value* root = read.Ok() ? &*read.Root : nullptr;
    const auto* payloadMember = root != nullptr && root->IsObject() ? root->Find("Payload") : nullptr;
    const auto* checksumMember = root != nullptr && root->IsObject() ? root->Find("Checksum") : nullptr;
    const auto* versionMember = root != nullptr && root->IsObject() ? root->Find("Version") : nullptr;
    // The checksum is tested before the version, so a damaged file is an InvalidDataError whatever
    // version it claims, and the store may go on to its backup.
    if (payloadMember == nullptr || !payloadMember->IsString() || payloadMember->AsString()->empty() ||
        checksumMember == nullptr || !checksumMember->IsString() ||
        *checksumMember->AsString() != PersonalProgressWire::Hash(*payloadMember->AsString())) {
        throw Foundation::InvalidDataError("Invalid personal progress checksum.");
    }
    const auto version = versionMember != nullptr ? versionMember->AsInteger<std::int32_t>() : std::nullopt;
    // A missing or non-integer version is reported as 0.
    if (!version || *version < 2 || *version > Schema) {
        throw PersonalProgressCompatibilityError(version.value_or(0));
    }
    // Only files from before the protection may be unprotected; a current one must be sealed.
    if (legacy && *version == Schema) throw Foundation::InvalidDataError("Unprotected personal progress file.");

    const auto payloadRead = Json::Read(*payloadMember->AsString(), {.MaxDepth = 64});
    if (!payloadRead.Ok() || payloadRead.Root->IsNull()) {
        throw Foundation::InvalidDataError("Missing personal progress contents.");
    }
    std::optional<std::string> baseline;
    // Computed from the JSON as read, before migration or re-keying can change the profile.
    if (*version <= 4) baseline = LegacyBaseline(*payloadRead.Root, *version);
    PersonalProgressDecoded decoded{ReadContentsJson(*payloadRead.Root), legacy || *version != Schema};
    auto& contents = decoded.Contents;
    auto& profile = contents.Snapshot.Profile;
    if (*version == 5 || *version == 6) baseline = contents.Snapshot.Hash();
    if (*version == 2) profile = Shared::PersonalProgressLineage::MigrateV2(profile);

    // Both ids are accepted, because a profile may still carry the account id from before it had a
    // separate player id.
    if (profile.PlayerId != _playerId && profile.PlayerId != _accountId) throw PersonalProgressIdentityError();
    if (_playerId != _accountId && profile.PlayerId == _accountId) {
        PersonalProgressWire::Validate(profile);
        // The snapshot hash covers the player id, so it has to be taken before Rekey for the
        // CloudBase comparison below to work.
        const auto oldHash = contents.Snapshot.Hash();
        const auto lineage = Shared::PersonalProgressLineage::Hash(profile);
        Rekey(profile, _playerId);
        auto& ancestors = profile.Ancestors;
        ancestors.push_back(lineage);
        // Drops duplicates, keeping the first occurrence and the order, then trims from the front:
        // 66 distinct hashes lose the first two and 64 remain.
        std::vector<std::string> unique;
        for (const auto& hash : ancestors) {
            if (std::find(unique.begin(), unique.end(), hash) == unique.end()) unique.push_back(hash);
        }
        if (unique.size() > MaximumAncestors) unique.erase(unique.begin(), unique.end() - MaximumAncestors);
        ancestors = std::move(unique);
        if (contents.CloudBase == oldHash) contents.CloudBase = contents.Snapshot.Hash();
        decoded.Migrated = true;
    }
    // A match means the snapshot equalled its cloud copy when saved, so it gets the hash of the
    // converted snapshot and still counts as unchanged. Without a match the stored baseline stays
    // as it is.
    if (baseline && contents.CloudBase == baseline) contents.CloudBase = contents.Snapshot.Hash();
    if (contents.CloudBase && !IsHex64(*contents.CloudBase))
        throw Foundation::InvalidDataError("Invalid cloud baseline.");
    return decoded;
}

}  // namespace Quorvane::Pellowick::Features::Personal::Storage
