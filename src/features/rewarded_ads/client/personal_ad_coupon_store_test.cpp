/*
 * Exercises the coupon store against real files in a temporary directory. Several stores share one
 * directory and account, so a later store shows what an earlier one left on disk, while revision
 * conflicts are provoked inside one store that has already loaded and saved. Damage is made by
 * writing raw bytes over the files, and most refusals are told apart by their message text.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "core/foundation/errors.hpp"
#include "features/rewarded_ads/client/personal_ad_coupon_store.hpp"
#include "features/rewarded_ads/testing/rewarded_ads_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Client {
namespace {

namespace fs = std::filesystem;

struct StoreFixture : ::testing::Test {
    std::string Directory;
    std::shared_ptr<const Shared::AdCouponRules> Rules =
        std::make_shared<Shared::AdCouponRules>(Testing::CouponData(), std::nullopt);

    void SetUp() override {
        char pattern[] = "/tmp/pwk-coupon-store-XXXXXX";
        // mkdtemp fills in the X characters in place, so the pattern must be a writable array and
        // is copied to Directory only afterwards.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        Directory = pattern;
    }
    void TearDown() override { fs::remove_all(Directory); }

    // A separate store per call, so what it loads has to come from the files and not from another
    // store's memory.
    PersonalAdCouponStore Store() const { return PersonalAdCouponStore(Directory, "alice", Rules); }

    static void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    static std::string Get(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Gives "" when nothing is thrown, so an action that wrongly succeeds also fails the
    // comparison.
    static std::string Message(const std::function<void()>& action) {
        try {
            action();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }
};

TEST_F(StoreFixture, FirstSaveWritesAndRepeatsChangeNothing) {
    auto store = Store();
    const auto fresh = store.Load();
    EXPECT_EQ(fresh.PlayerId, "alice");
    EXPECT_FALSE(fs::exists(store.Path()));
    EXPECT_TRUE(store.Save(fresh));
    EXPECT_FALSE(store.Save(fresh));
    auto changed = fresh;
    changed.Balance = 3;
    // The balance differs while the revision is still the saved one; changed content needs a
    // higher revision.
    EXPECT_EQ(Message([&] { store.Save(changed); }), "Conflicting personal coupon revision");
    changed.Revision = 1;
    EXPECT_TRUE(store.Save(changed));
    EXPECT_TRUE(fs::exists(store.Path().string() + ".bak"));
    auto older = fresh;
    EXPECT_EQ(Message([&] { store.Save(older); }), "Personal coupon revision moved backwards");
    EXPECT_EQ(Store().Load().Balance, 3);
    EXPECT_EQ(Message([&] { store.Save(Testing::Profile("bob")); }), "Cannot save another player's coupon");
}

TEST_F(StoreFixture, DamagedFilesFallBackOnlyWhereTheyCannotBeRead) {
    auto writer = Store();
    auto profile = writer.Load();
    writer.Save(profile);
    profile.Revision = 1;
    profile.Balance = 5;
    writer.Save(profile);  // main: balance 5, backup: balance 0
    const auto main = writer.Path();
    const fs::path backup = main.string() + ".bak";
    const auto good = Get(main);

    Put(main, "{not json");
    EXPECT_EQ(Store().Load().Balance, 0);

    std::string upper = good;
    // The searched text is 12 characters long, so `at` is the first of the 64 checksum digits.
    const auto at = upper.find("\"Checksum\":\"") + 12;
    for (auto i = at; i < at + 64; ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
    Put(main, upper);
    // A checksum in upper case is refused, and the error surfaces although the backup is still
    // readable.
    EXPECT_EQ(Message([&] { Store().Load(); }), "Invalid coupon checksum or version");
    Put(main, "");
    EXPECT_EQ(Message([&] { Store().Load(); }), "Invalid coupon file size");
    // One byte more than MaximumBytes.
    Put(main, std::string(65'537, ' '));
    EXPECT_EQ(Message([&] { Store().Load(); }), "Invalid coupon file size");

    fs::remove(main);
    EXPECT_EQ(Store().Load().Balance, 0);  // only the backup
    Put(backup, "{not json");
    // With no readable file left the load fails instead of handing out a new profile.
    EXPECT_THROW(Store().Load(), Foundation::InvalidDataError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds::Client
