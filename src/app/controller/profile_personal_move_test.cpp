// The single-player store's earlier personal file in the profile's folder, moved into the account's file once.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/controller/profile_personal_move.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "features/personal/shared/lineage.hpp"
#include "features/personal/storage/personal_store_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

namespace fs = std::filesystem;
using Features::Personal::Storage::PersonalProgressStore;
using Features::Personal::Sync::PersonalProgressService;
using Outcome = ProfilePersonalMove::Outcome;

// Keeps a profile folder and an account folder apart in scratch directories. Stores are opened
// afresh over them, so the checks read what reached the disk and not one object's memory.
class ProfilePersonalMoveTest : public ::testing::Test {
protected:
    std::shared_ptr<PersonalProgressStore> Open(const fs::path& directory, const std::string& account,
                                                const std::string& player) {
        return std::make_shared<PersonalProgressStore>(directory, account, Features::Personal::Testing::StoreWardrobe(),
                                                       Features::Personal::Testing::StoreCareerRules(),
                                                       PersonalProgressStore::BeforeReplace{}, player, _protection);
    }
    // Each call opens a new store over the same folder, as a new start of the program would.
    std::shared_ptr<PersonalProgressStore> Earlier() { return Open(EarlierFolder(), ProfilePersonalPlayerId, "host"); }
    fs::path EarlierFolder() const { return _profile.Path() / "personal" / "PersonalProgress"; }

    // `labor` units of labour written as the file's next revision.
    static void Work(PersonalProgressStore& store, std::int64_t labor) {
        auto snapshot = store.Capture();
        // The copy must be taken before the edits: `Advance` needs the previous state beside the
        // new one, and the new revision is counted from it.
        const auto previous = snapshot.Profile;
        snapshot.Profile.Statistics.LaborExperience = labor;
        snapshot.Profile.SetRevision(previous.Revision + 1);
        Features::Personal::Shared::PersonalProgressLineage::Advance(snapshot.Profile, previous);
        store.Write({snapshot, std::nullopt, false});
    }

    // Gives a service that is ready at once: the test requires `PrepareAsync` to have completed on
    // return, so the move's readiness guard lets it through.
    std::shared_ptr<PersonalProgressService> Account() {
        auto service = std::make_shared<PersonalProgressService>(Open(_account.Path(), "open-1", "player-1"), nullptr);
        auto prepared = service->PrepareAsync();
        EXPECT_TRUE(prepared.IsCompleted());
        EXPECT_TRUE(service->Ready());
        return service;
    }

    // One protection is shared by every store the fixture opens, so a file written through one can
    // be read through another.
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> _protection =
        Persistence::Testing::RandomProtection();
    Persistence::Testing::ScratchDirectory _profile, _account;
};

// Covers the whole path: progress of 7 is written, moved, read back under the account's identity,
// and read again from the renamed folder.
TEST_F(ProfilePersonalMoveTest, TheProfilesProgressMovesIntoAFreshAccountOnceAndStaysReadableAside) {
    Work(*Earlier(), 7);
    auto account = Account();
    const auto moved = MoveProfilePersonalIn(*Earlier(), EarlierFolder(), *account);
    ASSERT_EQ(moved.Result, Outcome::Moved) << moved.Detail;
    const auto profile = account->Store().Load();
    EXPECT_EQ(profile.Statistics.LaborExperience, 7);
    EXPECT_EQ(profile.PlayerId, "player-1");
    if (profile.Coupons) {
        EXPECT_EQ(profile.Coupons->PlayerId, "player-1");
    }
    // Read again from the disk under the account's identity.
    EXPECT_EQ(Open(_account.Path(), "open-1", "player-1")->Load().Statistics.LaborExperience, 7);
    // The profile's folder is set aside, still readable; a second start finds nothing to move.
    EXPECT_FALSE(fs::exists(EarlierFolder()));
    fs::path aside = EarlierFolder();
    aside += ProfilePersonalMovedSuffix;
    EXPECT_EQ(moved.Detail, aside.string());
    EXPECT_EQ(Open(aside, ProfilePersonalPlayerId, "host")->Load().Statistics.LaborExperience, 7);
    // The folder is gone from its old path, so a newly opened earlier store has no files and the
    // first guard answers `Nothing`.
    EXPECT_EQ(MoveProfilePersonalIn(*Earlier(), EarlierFolder(), *account).Result, Outcome::Nothing);
    EXPECT_EQ(account->Store().Load().Statistics.LaborExperience, 7);
}

// Each case trips a different guard, and both must leave the two files as they were.
TEST_F(ProfilePersonalMoveTest, NothingIsMovedOverTheAccountsOwnProgressOrBeforeItIsPrepared) {
    Work(*Earlier(), 7);
    struct Case {
        const char* Name;
        bool Prepared;
        std::int64_t AccountLabor;  // 0: the account has no progress of its own
    };
    // In the first case the account's 3 was written as a revision, so the profile's 7 must not
    // replace it. In the second the account is empty, and the missing preparation alone must stop
    // the move.
    for (const Case& c : {Case{"the account's own progress", true, 3}, Case{"not prepared", false, 0}}) {
        SCOPED_TRACE(c.Name);
        // Made inside the loop so that the second case does not inherit the first one's account
        // file. The earlier folder is shared, which works because neither case moves it.
        Persistence::Testing::ScratchDirectory folder;
        auto store = Open(folder.Path(), "open-1", "player-1");
        if (c.AccountLabor > 0) Work(*store, c.AccountLabor);
        PersonalProgressService account(store, nullptr);
        if (c.Prepared) (void)account.PrepareAsync();
        const auto kept = MoveProfilePersonalIn(*Earlier(), EarlierFolder(), account);
        EXPECT_EQ(kept.Result, Outcome::Kept);
        EXPECT_FALSE(kept.Detail.empty());
        EXPECT_EQ(store->Load().Statistics.LaborExperience, c.AccountLabor);
        EXPECT_EQ(Earlier()->Load().Statistics.LaborExperience, 7);  // left where it was
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Controller
