// Cloud copies between installations of one account: each installation seals its own files with keys of its own,
// and the cloud copies with the account's seal, so a copy made on one opens on the other; a copy an earlier
// version sealed with one installation's keys still opens there, and elsewhere it can be replaced by the local one.
// The personal progress copy travels under the same seal.

#include "app/slots/store_cloud_seal.hpp"

#include <array>
#include <stdexcept>
#include <vector>

#include "app/slots/store_slot_fixtures_for_tests.hpp"
#include "core/crypto/random.hpp"
#include "core/foundation/error_message_for_tests.hpp"
#include "features/personal/cloud/directory_account_cloud.hpp"

namespace Quorvane::Pellowick::App::Slots {
namespace {

using Foundation::Testing::MessageOf;
using Persistence::Serialization::SaveFileProtection;
using Testing::Await;

// An installation's own save keys: random, as each installation makes them.
std::shared_ptr<const SaveFileProtection> InstallationKeys() {
    std::array<std::uint8_t, 32> encryption{};
    std::array<std::uint8_t, 32> authentication{};
    Crypto::FillRandom(encryption);
    Crypto::FillRandom(authentication);
    return std::make_shared<const SaveFileProtection>(encryption, authentication);
}

class StoreCloudSealTest : public Testing::SlotFixture {
protected:
    std::shared_ptr<StoreSlotLibrary> Installation(const std::string& name,
                                                   std::shared_ptr<const SaveFileProtection> keys) {
        auto library = std::make_shared<StoreSlotLibrary>(_root.Path() / name, Testing::Account, _cloud,
                                                          [this] { return _now; }, std::move(keys));
        library->SetValidateImportedCheckpoint([](const Persistence::Documents::SaveDocument&) {});
        return library;
    }
    static void Pass(StoreSlotLibrary& library) { Await(library.SynchronizeAsync(-1, false)); }
    // The slot's cloud copy as an earlier version uploaded it: sealed with `keys`, an installation's own.
    void UploadSealedWith(const std::shared_ptr<const SaveFileProtection>& keys, StoreSlotLibrary& from, int slot) {
        const Persistence::Serialization::PersistenceJsonCodec plain;
        Persistence::Documents::SaveDocument copy;
        copy.Kind = Persistence::Documents::SaveKind::PlayerProfile;
        copy.SaveId = StoreSlotLibrary::CloudName(slot);
        copy.OwnerPlayerId = Testing::Account;
        copy.Revision = 1;
        copy.Sections.push_back({StoreSlotLibrary::MetadataSection, 1, plain.SerializeSection(*from.Capture(slot))});
        const auto bytes = keys->Protect(plain.Encode(copy), Persistence::Documents::SaveDocumentSchema::MaxDocumentUtf8Bytes);
        Await(_cloud->UploadAsync(StoreSlotLibrary::CloudName(slot), "店", bytes, std::nullopt));
    }

    std::shared_ptr<const SaveFileProtection> _homeKeys = InstallationKeys();
    std::shared_ptr<const SaveFileProtection> _laptopKeys = InstallationKeys();
    std::shared_ptr<StoreSlotLibrary> _home = Installation("home", _homeKeys);
    std::shared_ptr<StoreSlotLibrary> _laptop = Installation("laptop", _laptopKeys);
};

TEST_F(StoreCloudSealTest, ACopyMadeUnderOneInstallationsKeysOpensUnderAnothers) {
    _home->Select(0, "家里的店");
    Play(*_home, 0, 4, 400);
    Pass(*_home);
    ASSERT_EQ(_home->Cards()[0].Status, "已同步");

    Pass(*_laptop);
    auto card = _laptop->Cards()[0];
    EXPECT_EQ(card.Status, "已同步");
    EXPECT_EQ(card.Title, "家里的店");
    EXPECT_EQ(card.Day, 4);
    EXPECT_EQ(card.Money, 400);

    // The laptop plays on and uploads; home takes it, and a reinstalled home (new keys, no files) too.
    Play(*_laptop, 0, 6, 650);
    Pass(*_laptop);
    EXPECT_EQ(_laptop->Cards()[0].Status, "已同步");
    Pass(*_home);
    EXPECT_EQ(_home->Cards()[0].Day, 6);
    auto reinstalled = Installation("reinstalled", InstallationKeys());
    Pass(*reinstalled);
    EXPECT_EQ(reinstalled->Cards()[0].Day, 6);
    EXPECT_EQ(reinstalled->Cards()[0].Status, "已同步");

    // One seal for the account, whichever device made it.
    int seals = 0;
    for (const auto& archive : Await(_cloud->ListAsync())) seals += archive.Name == StoreCloudSeal::ArchiveName;
    EXPECT_EQ(seals, 1);
}

TEST_F(StoreCloudSealTest, AnEarlierCopySealedWithAnInstallationsKeysOpensThereAndIsReplaceableElsewhere) {
    _home->Select(0, "店");
    Play(*_home, 0, 3, 300);
    UploadSealedWith(_homeKeys, *_home, 0);

    // The installation that sealed it still reads it as the agreed copy.
    Pass(*_home);
    EXPECT_EQ(_home->Cards()[0].Status, "已同步");

    // Another installation with a store of its own in the slot cannot open it: it may keep its own copy instead.
    _laptop->Select(0, "笔记本的店");
    Play(*_laptop, 0, 8, 80);
    Pass(*_laptop);
    const auto shown = _laptop->Cards()[0];
    EXPECT_EQ(shown.Status, "云端副本无法打开 · 请选择");
    EXPECT_TRUE(shown.Conflict);
    EXPECT_FALSE(shown.Remote.has_value());
    EXPECT_EQ(MessageOf([&] { Await(_laptop->ResolveAsync(0, false, shown.Local, shown.Remote)); }),
              "云端副本无法打开，只能保留本机进度。");
    Await(_laptop->ResolveAsync(0, true, shown.Local, shown.Remote));
    EXPECT_EQ(_laptop->Cards()[0].Status, "已同步");
    EXPECT_FALSE(_laptop->Cards()[0].Conflict);

    // The replacement is sealed for the account: home opens it and takes it over its unchanged copy.
    Pass(*_home);
    EXPECT_EQ(_home->Cards()[0].Status, "已同步");
    EXPECT_EQ(_home->Cards()[0].Title, "笔记本的店");
    EXPECT_EQ(_home->Cards()[0].Day, 8);

    // Without a device copy there is nothing to keep in its place: the slot only reports the failure.
    _home->Select(1, "第二家店");
    UploadSealedWith(_homeKeys, *_home, 1);
    auto fresh = Installation("fresh", InstallationKeys());
    Pass(*fresh);
    EXPECT_EQ(fresh->Cards()[1].Status, "同步失败 · 点击重试");
    EXPECT_FALSE(fresh->Cards()[1].Conflict);
}

// The personal progress copy travels with the same account seal: made under one installation's keys it opens under
// another's; one that an earlier version uploaded with an installation's own keys still opens there.
TEST_F(StoreCloudSealTest, ThePersonalCopyOpensOnEveryInstallationOfTheAccount) {
    constexpr const char* Name = "pellowick_persistent1_personal_v1";
    constexpr std::size_t Limit = 1024;
    auto account = std::make_shared<Features::Personal::Cloud::DirectoryAccountCloud>(_root.Path() / "cloud",
                                                                                     Testing::Account);
    AccountSealedCloud home(account, _homeKeys, Name, Limit);
    AccountSealedCloud laptop(account, _laptopKeys, Name, Limit);
    const std::vector<std::uint8_t> progress{'{', '"', 'v', '"', ':', '7', '}'};
    auto open = [&](const std::shared_ptr<const SaveFileProtection>& keys, const std::vector<std::uint8_t>& bytes) {
        bool legacy = false;
        return keys->UnprotectOrLegacy(bytes, Limit, legacy);
    };
    auto personal = [&] {
        for (const auto& archive : Await(account->ListAsync())) {
            if (archive.Name == Name) return archive;
        }
        throw std::runtime_error("no personal archive");
    };

    Await(home.UploadAsync(Name, "个人进度", _homeKeys->Protect(progress, Limit), std::nullopt));
    const auto stored = Await(account->DownloadAsync(personal()));
    EXPECT_NE(MessageOf([&] { open(_homeKeys, stored); }), "") << "the cloud holds the account's seal, not the keys";
    EXPECT_EQ(open(_laptopKeys, Await(laptop.DownloadAsync(personal()))), progress);
    // One seal for the account, the one the slot copies use.
    const auto seal = Await(StoreCloudSeal::LoadAsync(*account, false));
    ASSERT_NE(seal, nullptr);
    EXPECT_EQ(open(seal, stored), progress);
    std::size_t seals = 0;
    for (const auto& archive : Await(account->ListAsync())) seals += archive.Name == StoreCloudSeal::ArchiveName;
    EXPECT_EQ(seals, 1u);

    // A copy sealed with the home installation's own keys, as before: home still reads it.
    Await(account->UploadAsync(Name, "个人进度", _homeKeys->Protect(progress, Limit), personal()));
    EXPECT_EQ(open(_homeKeys, Await(home.DownloadAsync(personal()))), progress);
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Slots
