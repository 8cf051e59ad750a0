#pragma once

// One player's personal wardrobe in a small checksummed file of its own ("<sha256 of the account>.json"),
// written through "<file>.tmp" read back before it replaces the file, the previous version kept as
// "<file>.bak". The running game keeps the wardrobe inside the personal progress file; this store serves the
// save policy's personal wardrobe directory.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "features/personal/shared/wardrobe_rules.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {

class PersonalWardrobeStore {
public:
    static constexpr std::int32_t Schema = 1;
    static constexpr std::size_t MaximumBytes = 65'536;

    // ArgumentError "Missing wardrobe directory" ("directory"), ArgumentNullError ("rules"); the account's
    // default profile must pass the rules.
    PersonalWardrobeStore(const std::filesystem::path& directory, std::string accountId,
                          std::shared_ptr<const Shared::WardrobeRules> rules);

    const std::filesystem::path& Path() const noexcept { return _path; }

    // The cached profile, else the file, else its backup, else a new default profile (nothing written).
    // InvalidDataError "个人衣柜读取失败，原文件与备份已保留" when neither copy can be read.
    Shared::PersonalWardrobeProfile Load();
    // False when there is nothing newer to write. ArgumentError "Cannot save another player's wardrobe",
    // InvalidOperationError "Conflicting personal wardrobe revision", InvalidDataError
    // "Personal wardrobe exceeds file budget".
    bool Save(const Shared::PersonalWardrobeProfile& profile);
    // One file, every rule enforced: "Invalid wardrobe file size", "Invalid wardrobe checksum or version",
    // the rules' argument error, "Wrong personal wardrobe owner".
    Shared::PersonalWardrobeProfile Read(const std::filesystem::path& path) const;
    static std::string Hash(std::string_view text);

private:
    std::filesystem::path _path;
    std::string _accountId;
    std::shared_ptr<const Shared::WardrobeRules> _rules;
    std::optional<Shared::PersonalWardrobeProfile> _cached;
};

}  // namespace Quorvane::Pellowick::Features::Personal::Storage
