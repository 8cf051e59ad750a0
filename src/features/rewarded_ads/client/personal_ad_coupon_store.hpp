#pragma once

// One account's advert coupon ledger in a small file of its own: a checksummed envelope, a temporary file read
// back before it replaces the file, and a backup of the previous version. Nothing in the running game uses it
// (the ledger travels inside the personal progress file); it reads and writes the format. Single-threaded.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "features/rewarded_ads/shared/ad_coupon_rules.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Client {

class PersonalAdCouponStore {
public:
    static constexpr std::int32_t Schema = 1;
    static constexpr std::size_t MaximumBytes = 65'536;

    // ArgumentError "Missing coupon directory", ArgumentNullError "rules", or the profile check's error.
    PersonalAdCouponStore(const std::string& directory, std::string accountId,
                          std::shared_ptr<const Shared::AdCouponRules> rules);

    // A new profile when neither file exists; InvalidDataError "个人广告券读取失败，原文件与备份已保留" when
    // neither can be read; format errors of the file propagate at once.
    Shared::AdCouponProfile Load();
    // False when the file already holds exactly this profile.
    bool Save(const Shared::AdCouponProfile& profile);

    static std::string Hash(const std::string& text);
    const std::filesystem::path& Path() const noexcept { return _path; }

private:
    Shared::AdCouponProfile Read(const std::filesystem::path& path) const;

    std::string _accountId;
    std::shared_ptr<const Shared::AdCouponRules> _rules;
    std::filesystem::path _path;
    std::optional<Shared::AdCouponProfile> _loaded;
};

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Client
