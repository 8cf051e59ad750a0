/*
 * Runs the store cloud against the scripted kit on a hand-driven clock and checks both the task
 * results and the calls that reached the kit. A test scripts the kit's account, archives or
 * failures, starts a request and then pumps the world with Drain or Advance before it reads the
 * task. Queue and kit context come from one KitWorld, so requests and clock share its dispatcher.
 * Refusals that need no kit are read without pumping, which also proves that they complete at
 * once.
 */
#include "online/zadezi/store_cloud.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/crypto/random.hpp"
#include "online/zadezi/zadezi_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {
namespace {

using Kit::Testing::KitCall;
using Kit::Testing::MakeAccount;
using Testing::FailureOf;
using Archive = Persistence::Cloud::AccountCloudArchive;

class ZadEziStoreCloudTest : public ::testing::Test {
protected:
    // The store cloud below belongs to owner o1, so requests pass the account check unless a test
    // signs in somebody else.
    void SetUp() override { _world.Kit.SetCurrentAccount(MakeAccount("o1")); }
    // A test that uploads nothing may never create the directory; remove_all accepts a missing
    // path.
    void TearDown() override { std::filesystem::remove_all(_directory); }

    // A missing directory counts as no files left. The exists test has to come first, because
    // is_empty throws for a path that does not exist.
    bool UploadFilesLeft() const {
        const auto uploads = _directory / "Uploads";
        return std::filesystem::exists(uploads) && !std::filesystem::is_empty(uploads);
    }

    // Declaration order matters: the queue takes the world's dispatcher, and the store cloud takes
    // the context, the directory and the queue. Destruction runs in reverse, so the world outlives
    // them all.
    Testing::KitWorld _world;
    std::filesystem::path _directory = std::filesystem::temp_directory_path() / ("pwk-cloud-" + Crypto::NewGuidHex());
    std::shared_ptr<Persistence::Cloud::AccountCloudRequestQueue> _queue =
        std::make_shared<Persistence::Cloud::AccountCloudRequestQueue>(_world.Dispatcher);
    ZadEziStoreCloud _cloud{_world.Context, "o1", _directory / "Uploads", _queue};
};

TEST_F(ZadEziStoreCloudTest, UploadsCarryTheirTagAndSummaryAndReplaceThePreviousArchive) {
    struct Case {
        std::string Name;
        std::string Title;
        std::string Tag;
        std::string Summary;
    };
    // The suffix match is case-sensitive: the upper-case name in the third row gets the slots tag.
    // An empty title and one of blanks only both fall back to the default summary.
    const Case cases[] = {
        {"pellowick_persistent1_personal_v1", "", "pellowick-personal-v1", "Pellowick存档"},
        {"pellowick_persistent1_slot_2", "  ", "pellowick-slots-v1", "Pellowick存档"},
        {"pellowick_persistent1_PERSONAL_V1", "Day 3", "pellowick-slots-v1", "Day 3"},
    };
    for (const auto& c : cases) {
        auto upload = _cloud.UploadAsync(c.Name, c.Title, {1, 2, 3}, std::nullopt);
        // Advance drains, moves the clock two seconds and drains again, so work timed within that
        // span also runs; Drain alone leaves the clock where it is.
        _world.Advance(2);
        ASSERT_TRUE(upload.IsCompletedSuccessfully()) << c.Name << Foundation::ErrorMessage(upload.Error());
        EXPECT_EQ(_world.Kit.LastArchiveMetadata()->Extra, c.Tag) << c.Name;
        EXPECT_EQ(_world.Kit.LastArchiveMetadata()->Summary, c.Summary) << c.Name;
    }
    EXPECT_FALSE(UploadFilesLeft());

    auto listed = _cloud.ListAsync();
    _world.Drain();
    ASSERT_TRUE(listed.IsCompletedSuccessfully());
    ASSERT_EQ(listed.Result().size(), 3u);
    const auto first = listed.Result()[0];
    EXPECT_EQ(first.Size, 3);
    // Passing the listed archive as the previous one selects the update path: one CloudUpdate
    // call, and still three archives instead of four.
    auto replaced = _cloud.UploadAsync(first.Name, "", {9, 9}, first);
    _world.Advance(2);
    ASSERT_TRUE(replaced.IsCompletedSuccessfully());
    EXPECT_EQ(_world.Kit.Calls(KitCall::CloudUpdate), 1);
    EXPECT_EQ(_world.Kit.Archives()->size(), 3u);
    // The file id is read from the kit again and the size is given as 2, because the earlier
    // listing describes the three bytes from before the update.
    auto downloaded = _cloud.DownloadAsync(Archive{first.Id, _world.Kit.Archives()->front().FileId, first.Name, 2});
    _world.Drain();
    ASSERT_TRUE(downloaded.IsCompletedSuccessfully());
    EXPECT_EQ(downloaded.Result(), (std::vector<std::uint8_t>{9, 9}));
}

TEST_F(ZadEziStoreCloudTest, SizesBeyondTheLimitAreRefusedBeforeAnyTransfer) {
    // One byte over the limit: 10,485,761 bytes.
    const std::vector<std::uint8_t> tooLarge(ZadEziStoreCloud::MaxArchiveBytes + 1, 7);
    auto upload = _cloud.UploadAsync("pellowick_persistent1_slot_1", "", tooLarge, std::nullopt);
    EXPECT_EQ(Foundation::ErrorMessage(FailureOf(upload)), "Cloud save is too large.");
    EXPECT_EQ(_world.Kit.Calls(KitCall::CloudCreate), 0);
    // No account lookup either, so the size is checked even before the owner.
    EXPECT_EQ(_world.Kit.Calls(KitCall::CurrentAccount), 0);

    // A negative size is refused with the same message as one that is too large.
    for (const std::int64_t size : {ZadEziStoreCloud::MaxArchiveBytes + 1, std::int64_t{-1}}) {
        auto refused = _cloud.DownloadAsync(Archive{"a", "f", "n", size});
        EXPECT_EQ(Foundation::ErrorMessage(FailureOf(refused)), "Cloud save is too large.") << size;
    }
    EXPECT_EQ(_world.Kit.Calls(KitCall::CloudRead), 0);

    _world.Kit.SetArchiveData("a", std::vector<std::uint8_t>(5, 1));
    // A listed size exactly at the limit is accepted, and the five bytes actually read may be
    // fewer than listed: the size is an upper bound, not an exact match.
    auto atLimit = _cloud.DownloadAsync(Archive{"a", "f", "n", ZadEziStoreCloud::MaxArchiveBytes});
    _world.Drain();
    EXPECT_TRUE(atLimit.IsCompletedSuccessfully());
    // The reverse case: five bytes arrive where four were listed, so the refusal can only come
    // after the read.
    auto longerThanListed = _cloud.DownloadAsync(Archive{"a", "f", "n", 4});
    _world.Drain();
    EXPECT_EQ(Foundation::ErrorMessage(FailureOf(longerThanListed)), "Cloud save is too large.");
}

TEST_F(ZadEziStoreCloudTest, KitRefusalsCarryTheirCodeAndLeaveNoUploadFile) {
    // Scripts the next create to fail with code 31, which must come back unchanged through
    // StoreCloudException.
    _world.Kit.FailNext(KitCall::CloudCreate, 31);
    auto upload = _cloud.UploadAsync("pellowick_persistent1_slot_1", "", {1}, std::nullopt);
    _world.Drain();
    const auto* refused = Foundation::ErrorAs<StoreCloudException>(FailureOf(upload));
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->Code(), 31);
    EXPECT_STREQ(refused->what(), "Cloud request failed.");
    EXPECT_FALSE(UploadFilesLeft());

    // An absent listing has to fail the request, so that it is not mistaken for an account without
    // saves.
    _world.Kit.SetArchives(std::nullopt);
    auto listed = _cloud.ListAsync();
    _world.Drain();
    EXPECT_EQ(Foundation::ErrorMessage(FailureOf(listed)), "Cloud returned no archive listing.");
}

TEST_F(ZadEziStoreCloudTest, AnotherSignedInAccountStopsEveryRequest) {
    // The store cloud still belongs to o1. The zero call counts below show that the mismatch is
    // found before the list or create call goes out.
    _world.Kit.SetCurrentAccount(MakeAccount("o2"));
    auto listed = _cloud.ListAsync();
    auto upload = _cloud.UploadAsync("pellowick_persistent1_slot_1", "", {1}, std::nullopt);
    _world.Advance(2);
    EXPECT_EQ(Foundation::ErrorMessage(FailureOf(listed)), "Cloud account changed.");
    EXPECT_EQ(Foundation::ErrorMessage(FailureOf(upload)), "Cloud account changed.");
    EXPECT_EQ(_world.Kit.Calls(KitCall::CloudList), 0);
    EXPECT_EQ(_world.Kit.Calls(KitCall::CloudCreate), 0);
}

TEST_F(ZadEziStoreCloudTest, DeletionChecksTheArchiveIsStillTheOneListed) {
    Kit::KitArchive listed;
    listed.Uuid = "a1";
    listed.FileId = "f1";
    listed.Name = "pellowick_persistent1_slot_1";
    listed.Size = 3;
    _world.Kit.SetArchives(std::vector<Kit::KitArchive>{listed});

    // An archive with no fields set is an argument error and needs no pumping.
    EXPECT_TRUE(Foundation::ErrorIs<Foundation::ArgumentError>(FailureOf(_cloud.DeleteAsync(Archive{}))));
    // An id that the listing no longer contains counts as already deleted, so the task succeeds
    // without a delete call.
    auto gone = _cloud.DeleteAsync(Archive{"other", "f", "n", 1});
    _world.Advance(2);
    EXPECT_TRUE(gone.IsCompletedSuccessfully());
    // Id, name and size match but the file id is f0 instead of f1, meaning the content was
    // replaced since it was listed; the archive must survive.
    auto changed = _cloud.DeleteAsync(Archive{"a1", "f0", listed.Name, 3});
    _world.Advance(2);
    EXPECT_EQ(Foundation::ErrorMessage(FailureOf(changed)), "Archive changed during cleanup.");
    EXPECT_TRUE(_world.Kit.DeletedArchives().empty());
    auto deleted = _cloud.DeleteAsync(Archive{"a1", "f1", listed.Name, 3});
    _world.Advance(2);
    EXPECT_TRUE(deleted.IsCompletedSuccessfully());
    EXPECT_EQ(_world.Kit.DeletedArchives(), std::vector<std::string>{"a1"});
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::ZadEzi
