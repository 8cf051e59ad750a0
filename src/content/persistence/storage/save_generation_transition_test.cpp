/*
 * Runs the clean-up of retired saves against real files in a scratch directory and a fake cloud
 * held in memory. The local tests lay out files for the account, for another account and for the
 * current generation, then check which remain. Further local tests place links inside, at and
 * above the cleaned paths. The cloud tests steer the fake through its public fields to make
 * deletions ineffective, listings fail or the account leave halfway. The fake answers with
 * finished tasks, so a run is over when RunAsync returns and its result can be read at once.
 */
#include "content/persistence/storage/save_generation_transition.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/foundation/errors.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/persistence/storage/save_generation.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {
namespace {

namespace fs = std::filesystem;
using Cloud::AccountCloudArchive;
using Foundation::Threading::Task;

// Implements both cloud interfaces, as the constructor demands of its cloud argument, and records
// the calls that the tests examine.
class FakeCloud final : public Cloud::IAccountCloudStore, public Cloud::IAccountCloudCleanup {
public:
    std::vector<AccountCloudArchive> Archives;
    std::vector<std::string> Deleted;
    int Listings = 0;
    // When false, a deletion still reports success but the archive stays in later listings.
    bool DeleteRemoves = true;
    bool FailListing = false;
    // Runs inside the listing before its result is returned, so a test can change the account's
    // state between request and answer.
    std::function<void()> OnList;

    Task<std::vector<AccountCloudArchive>> ListAsync() override {
        ++Listings;
        if (OnList) {
            OnList();
        }
        if (FailListing) {
            // The failure travels in the task instead of being thrown here, so it surfaces where
            // the caller awaits the listing.
            return Task<std::vector<AccountCloudArchive>>::FromException(std::runtime_error("offline"));
        }
        return Foundation::Threading::FromResult(Archives);
    }
    Task<std::vector<std::uint8_t>> DownloadAsync(const AccountCloudArchive&) override {
        return Foundation::Threading::FromResult(std::vector<std::uint8_t>{});
    }
    Task<void> UploadAsync(const std::string&, const std::string&, const std::vector<std::uint8_t>&,
                           const std::optional<AccountCloudArchive>&) override {
        return Foundation::Threading::CompletedTask();
    }
    Task<void> DeleteAsync(const AccountCloudArchive& archive) override {
        // Recorded whether or not the archive really goes, so attempted deletions can be told from
        // effective ones.
        Deleted.push_back(archive.Name);
        if (DeleteRemoves) {
            std::erase(Archives, archive);
        }
        return Foundation::Threading::CompletedTask();
    }
};

// Braced initialisers are evaluated from left to right, so both concatenations read the name
// before the third element moves it away. Changing that order would give empty ids or file names.
AccountCloudArchive Archive(std::string name) { return {"id-" + name, "file-" + name, std::move(name), 10}; }

class SaveGenerationTransitionTest : public ::testing::Test {
protected:
    // A subdirectory of the scratch directory, which leaves room beside it for link targets that
    // lie outside the persistent root.
    fs::path Root() const { return _scratch.Path() / "root"; }
    void Touch(const fs::path& relative) {
        fs::create_directories((Root() / relative).parent_path());
        Testing::WriteFile(Root() / relative, Testing::Bytes("x"));
    }
    // Looks at the entry itself without following it, so a link counts as present even when its
    // target is gone.
    bool Exists(const fs::path& relative) const { return fs::exists(fs::symlink_status(Root() / relative)); }

    Testing::ScratchDirectory _scratch;
    const std::string _hash = SaveGeneration::IdentityHash("account-1");
    // A second account's hash, for files that must survive the clean-up of the first.
    const std::string _other = SaveGeneration::IdentityHash("account-2");
};

TEST_F(SaveGenerationTransitionTest, RemovesTheRetiredLocalFilesOfAZadEziAccount) {
    const fs::path stores = "Stores";
    Touch(stores / "Generations" / "beta2" / "ZadEziAccounts" / _hash / "slot.save");
    // The nested directory shows that the whole tree below the hash goes, not just its direct
    // files.
    Touch(stores / "ZadEziAccounts" / _hash / "deep" / "slot.save");
    Touch(stores / "Generations" / "beta2" / "ZadEzi" / _hash / "store.save");
    Touch(stores / "ZadEzi" / _hash / "store.save");
    Touch(stores / "ZadEziAccounts" / _other / "slot.save");
    // Same account and hash, but in the current generation, so this file must survive.
    Touch(stores / "Generations" / "persistent1" / "ZadEziAccounts" / _hash / "slot.save");
    Touch(fs::path("PersonalProgress") / (_hash + ".progress.json"));
    Touch(fs::path("PersonalProgress") / (_hash + ".progress.json.bak"));
    Touch(fs::path("PersonalProgress") / (_hash + ".progress.json.tmp"));
    // This name continues with a letter where the family needs a dot, so it is not a member.
    Touch(fs::path("PersonalProgress") / (_hash + ".progress.jsonx"));
    Touch(fs::path("PersonalProgress") / (_other + ".progress.json"));
    Touch(fs::path("PersonalWardrobe") / (_hash + ".json"));
    // Only the ".tmp" sibling exists here: a family is matched entry by entry and does not depend
    // on its main file.
    Touch(fs::path("PersonalAdCoupons") / (_hash + ".json.tmp"));

    SaveGenerationTransition transition(Root(), "account-1", false);
    transition.CleanLocal();
    EXPECT_TRUE(transition.LocalComplete());
    EXPECT_FALSE(Exists(stores / "Generations" / "beta2" / "ZadEziAccounts" / _hash));
    EXPECT_FALSE(Exists(stores / "ZadEziAccounts" / _hash));
    EXPECT_FALSE(Exists(stores / "Generations" / "beta2" / "ZadEzi" / _hash));
    EXPECT_FALSE(Exists(stores / "ZadEzi" / _hash));
    EXPECT_TRUE(Exists(stores / "ZadEziAccounts" / _other / "slot.save"));
    EXPECT_TRUE(Exists(stores / "Generations" / "persistent1" / "ZadEziAccounts" / _hash / "slot.save"));
    EXPECT_FALSE(Exists(fs::path("PersonalProgress") / (_hash + ".progress.json")));
    EXPECT_FALSE(Exists(fs::path("PersonalProgress") / (_hash + ".progress.json.bak")));
    EXPECT_FALSE(Exists(fs::path("PersonalProgress") / (_hash + ".progress.json.tmp")));
    EXPECT_TRUE(Exists(fs::path("PersonalProgress") / (_hash + ".progress.jsonx")));
    EXPECT_TRUE(Exists(fs::path("PersonalProgress") / (_other + ".progress.json")));
    EXPECT_FALSE(Exists(fs::path("PersonalWardrobe") / (_hash + ".json")));
    EXPECT_FALSE(Exists(fs::path("PersonalAdCoupons") / (_hash + ".json.tmp")));
}

// The player directory and the personal file carry the same hash as the account, yet stay, because
// those steps are skipped for Steam.
TEST_F(SaveGenerationTransitionTest, ASteamAccountRemovesOnlyItsAccountDirectories) {
    Touch(fs::path("Stores") / "SteamAccounts" / _hash / "slot.save");
    Touch(fs::path("Stores") / "Generations" / "beta2" / "SteamAccounts" / _hash / "slot.save");
    Touch(fs::path("Stores") / "ZadEzi" / _hash / "store.save");
    Touch(fs::path("PersonalProgress") / (_hash + ".progress.json"));
    SaveGenerationTransition transition(Root(), "account-1", true);
    transition.CleanLocal();
    EXPECT_FALSE(Exists(fs::path("Stores") / "SteamAccounts" / _hash));
    EXPECT_FALSE(Exists(fs::path("Stores") / "Generations" / "beta2" / "SteamAccounts" / _hash));
    EXPECT_TRUE(Exists(fs::path("Stores") / "ZadEzi" / _hash / "store.save"));
    EXPECT_TRUE(Exists(fs::path("PersonalProgress") / (_hash + ".progress.json")));
}

TEST_F(SaveGenerationTransitionTest, ALinkInsideARetiredTreeStopsItsWholeRemoval) {
    const auto tree = fs::path("Stores") / "ZadEziAccounts" / _hash;
    Touch(tree / "a.save");
    Touch(tree / "sub" / "b.save");
    fs::create_directories(_scratch.Path() / "outside");
    Testing::WriteFile(_scratch.Path() / "outside" / "keep.txt", Testing::Bytes("mine"));
    // The link lies two levels down, in "sub", so only a walk of the whole tree can find it before
    // deletion starts.
    fs::create_directory_symlink(_scratch.Path() / "outside", Root() / tree / "sub" / "link");

    SaveGenerationTransition transition(Root(), "account-1", false);
    try {
        transition.CleanLocal();
        // Reached only when CleanLocal returns normally, which would mean that the link was
        // accepted.
        FAIL();
    } catch (const Foundation::IoError& error) {
        EXPECT_STREQ(error.what(), "Cleanup refuses redirected directories.");
    }
    EXPECT_FALSE(transition.LocalComplete());
    // "a.save" is itself removable; it stays because the check of the tree failed before any of it
    // was deleted.
    EXPECT_TRUE(Exists(tree / "a.save"));
    EXPECT_TRUE(Exists(tree / "sub" / "b.save"));
    EXPECT_TRUE(fs::exists(_scratch.Path() / "outside" / "keep.txt"));
}

// The name matches the wardrobe family, so the link reaches the path check and is refused there.
// Its target is a regular file, which selects the message about files.
TEST_F(SaveGenerationTransitionTest, ALinkedFileIsRefused) {
    Testing::WriteFile(_scratch.Path() / "target.json", Testing::Bytes("mine"));
    fs::create_directories(Root() / "PersonalWardrobe");
    fs::create_symlink(_scratch.Path() / "target.json", Root() / "PersonalWardrobe" / (_hash + ".json"));
    SaveGenerationTransition transition(Root(), "account-1", false);
    try {
        transition.CleanLocal();
        FAIL();
    } catch (const Foundation::IoError& error) {
        EXPECT_STREQ(error.what(), "Cleanup refuses redirected files.");
    }
    EXPECT_TRUE(fs::exists(_scratch.Path() / "target.json"));
}

TEST_F(SaveGenerationTransitionTest, ALinkedPersistentRootDoesNotBlockTheCleanup) {
    Touch(fs::path("Stores") / "ZadEziAccounts" / _hash / "a.save");
    fs::create_directory_symlink(Root(), _scratch.Path() / "linked-home");
    // The constructor resolves "linked-home" to the real root, so the paths it cleans lie below
    // that directory and the link is not among the parents inspected.
    SaveGenerationTransition transition(_scratch.Path() / "linked-home", "account-1", false);
    transition.CleanLocal();
    EXPECT_TRUE(transition.LocalComplete());
    EXPECT_FALSE(Exists(fs::path("Stores") / "ZadEziAccounts" / _hash));
}

// With the callback returning false, both entry points do nothing. The run still ends successfully
// instead of faulting, so only the flags tell that no work was done.
TEST_F(SaveGenerationTransitionTest, ADepartedAccountIsNotCleaned) {
    Touch(fs::path("Stores") / "ZadEziAccounts" / _hash / "a.save");
    SaveGenerationTransition transition(Root(), "account-1", false, nullptr, [] { return false; });
    transition.CleanLocal();
    auto run = transition.RunAsync();
    EXPECT_TRUE(run.IsCompletedSuccessfully());
    EXPECT_FALSE(transition.LocalComplete());
    EXPECT_TRUE(Exists(fs::path("Stores") / "ZadEziAccounts" / _hash / "a.save"));
}

TEST_F(SaveGenerationTransitionTest, RetiredCloudNames) {
    for (const char* name :
         {"pellowick_personal_v1", "pellowick_slot_1", "pellowick_slot_3", "pellowick_beta2_slot_2"}) {
        EXPECT_TRUE(SaveGenerationTransition::IsRetiredCloudName(name)) << name;
    }
    // Near misses: digits on either side of 1 to 3, no digit, one digit too many, changed case,
    // and names of the current generation, which must not be deleted.
    for (const char* name :
         {"pellowick_slot_4", "pellowick_slot_0", "Pellowick_slot_1", "pellowick_slot_", "pellowick_slot_12",
          "pellowick_persistent1_slot_1", "pellowick_persistent1_personal_v1", "PELLOWICK_PERSONAL_V1"}) {
        EXPECT_FALSE(SaveGenerationTransition::IsRetiredCloudName(name)) << name;
    }
}

TEST_F(SaveGenerationTransitionTest, RunDeletesTheRetiredArchivesInListOrder) {
    auto cloud = std::make_shared<FakeCloud>();
    // The middle archive belongs to the current generation and must be passed over, while the
    // other two go in the order listed.
    cloud->Archives = {Archive("pellowick_slot_2"), Archive("pellowick_persistent1_slot_1"),
                       Archive("pellowick_personal_v1")};
    // Nothing in this test creates the root directory. The local step then finds only missing
    // paths and still counts as complete, which Complete() needs.
    SaveGenerationTransition transition(Root(), "account-1", false, cloud);
    auto run = transition.RunAsync();
    ASSERT_TRUE(run.IsCompletedSuccessfully());
    EXPECT_EQ(cloud->Deleted, (std::vector<std::string>{"pellowick_slot_2", "pellowick_personal_v1"}));
    // One listing finds the archives and the second confirms that they are gone.
    EXPECT_EQ(cloud->Listings, 2);
    EXPECT_TRUE(transition.Complete());
    EXPECT_FALSE(transition.Message().has_value());
}

TEST_F(SaveGenerationTransitionTest, RunReportsArchivesThatRemain) {
    auto cloud = std::make_shared<FakeCloud>();
    cloud->Archives = {Archive("pellowick_beta2_slot_1")};
    // The deletion succeeds as a call, but the second listing still shows the archive, so the
    // cloud part stays pending while the local part is complete.
    cloud->DeleteRemoves = false;
    SaveGenerationTransition transition(Root(), "account-1", false, cloud);
    ASSERT_TRUE(transition.RunAsync().IsCompletedSuccessfully());
    EXPECT_TRUE(transition.LocalComplete());
    EXPECT_FALSE(transition.CloudComplete());
    EXPECT_EQ(transition.Message(), std::string(SaveGenerationTransition::PendingCloudMessage));
}

TEST_F(SaveGenerationTransitionTest, RunWithoutCloudSteamOrAFailingCloud) {
    SaveGenerationTransition noCloud(Root(), "account-1", false);
    ASSERT_TRUE(noCloud.RunAsync().IsCompletedSuccessfully());
    EXPECT_FALSE(noCloud.CloudComplete());
    // The text is spelled out here; a comparison with PendingCloudMessage would not notice a
    // change of the constant.
    EXPECT_EQ(noCloud.Message(), std::string("旧二测云档等待清理"));

    auto cloud = std::make_shared<FakeCloud>();
    // The store is supplied on purpose: the Steam run must complete without listing it even once.
    SaveGenerationTransition steam(Root(), "account-1", true, cloud);
    ASSERT_TRUE(steam.RunAsync().IsCompletedSuccessfully());
    EXPECT_TRUE(steam.Complete());
    EXPECT_EQ(cloud->Listings, 0);

    cloud->FailListing = true;
    SaveGenerationTransition failing(Root(), "account-1", false, cloud);
    auto run = failing.RunAsync();
    EXPECT_TRUE(run.IsFaulted());
    // The local step comes before the listing, so its result stands although the run faults.
    EXPECT_TRUE(failing.LocalComplete());
    EXPECT_FALSE(failing.CloudComplete());
    // The exception leaves the run before either cloud outcome is written, so not even the pending
    // message is set.
    EXPECT_FALSE(failing.Message().has_value());
}

TEST_F(SaveGenerationTransitionTest, AnAccountThatLeavesDuringTheListingDeletesNothing) {
    auto cloud = std::make_shared<FakeCloud>();
    cloud->Archives = {Archive("pellowick_slot_1")};
    bool current = true;
    // The account is current when the run starts and leaves during the first listing. The check
    // after that wait must stop the run before its loop reaches the retired archive.
    cloud->OnList = [&] { current = false; };
    SaveGenerationTransition transition(Root(), "account-1", false, cloud, [&] { return current; });
    ASSERT_TRUE(transition.RunAsync().IsCompletedSuccessfully());
    EXPECT_TRUE(cloud->Deleted.empty());
    EXPECT_FALSE(transition.CloudComplete());
}

TEST_F(SaveGenerationTransitionTest, ConstructionChecks) {
    EXPECT_THROW(SaveGenerationTransition("", "account-1", false), Foundation::ArgumentError);
    EXPECT_THROW(SaveGenerationTransition(Root(), " ", false), Foundation::ArgumentError);
    // Offers deletion but no listing, so the cast to the store interface yields null and the
    // constructor refuses it.
    class CleanupOnly final : public Cloud::IAccountCloudCleanup {
        Task<void> DeleteAsync(const AccountCloudArchive&) override { return Foundation::Threading::CompletedTask(); }
    };
    EXPECT_THROW(SaveGenerationTransition(Root(), "account-1", false, std::make_shared<CleanupOnly>()),
                 Foundation::ArgumentError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Persistence::Storage
