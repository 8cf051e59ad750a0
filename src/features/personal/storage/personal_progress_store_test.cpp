// The personal progress file: loading with its fallbacks, migration of older envelopes, writing through a
// verified temporary file, and the recovery copies kept on the way.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/foundation/error_message_for_tests.hpp"
#include "core/json/writer.hpp"
#include "features/personal/shared/wire.hpp"
#include "features/personal/storage/personal_store_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {
namespace {

namespace fs = std::filesystem;
using Persistence::Testing::ReadFile;
using Persistence::Testing::WriteFile;
using Testing::OpenStore;

using ::Quorvane::Pellowick::Foundation::Testing::MessageOf;

// An envelope of any version over `payload`, sealed unless `plain`.
std::vector<std::uint8_t> Envelope(const Persistence::Serialization::ISavePayloadProtection& protection,
                                   std::int32_t version, const std::string& payload, bool plain = false) {
    // The checksum covers the payload text alone, so one payload can be wrapped under any version
    // number and still pass the checksum. A refusal then comes from the version or from the
    // protection.
    Json::Writer writer;
    writer.BeginObject();
    writer.Key("Version").Int(version);
    writer.Key("Payload").String(payload);
    writer.Key("Checksum").String(Shared::PersonalProgressWire::Hash(payload));
    writer.EndObject();
    const auto bytes = Persistence::Testing::Bytes(writer.Text());
    return plain ? bytes : protection.Protect(bytes, PersonalProgressFileCodec::MaximumFileBytes);
}

// The snapshot is taken by value, so the caller's copy keeps its labour. The result carries no
// cloud base, and everything else in the snapshot stays as captured.
PersonalProgressContents WithLabor(PersonalProgressSnapshot snapshot, std::int64_t labor) {
    snapshot.Profile.Statistics.LaborExperience = labor;
    return {std::move(snapshot), std::nullopt, false};
}

// The error_code overload yields an end iterator when the directory does not exist, so a store
// that has kept no copies gives an empty set instead of an exception.
std::set<std::string> RecoveryFiles(const PersonalProgressStore& store) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(store.RecoveryDirectory(), error)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class PersonalProgressStoreTest : public ::testing::Test {
protected:
    // Both members are shared by all stores of a test: the directory lets a second store find the
    // first one's files, and the one protection object lets it unseal them.
    Persistence::Testing::ScratchDirectory _scratch;
    std::shared_ptr<const Persistence::Serialization::SaveFileProtection> _protection =
        Persistence::Testing::RandomProtection();

    // Each call builds a new store over the same directory, so what it loads comes from disk and
    // not from the memory of an earlier store.
    std::unique_ptr<PersonalProgressStore> Open(std::optional<std::string> player = std::nullopt) {
        return OpenStore(_scratch.Path(), _protection, std::move(player));
    }
};

TEST_F(PersonalProgressStoreTest, RefusesBadArguments) {
    const auto wardrobe = Testing::StoreWardrobe();
    const auto rules = Testing::StoreCareerRules();
    // A copy of the rules, so that the zero limit below is the only difference from the set that
    // the other cases use.
    auto broken = std::make_shared<DataTables::CareerProgressRuleData>(*rules);
    broken->CouponDailyExchangeLimit = 0;
    const auto open = [&](fs::path dir, std::string account,
                          std::shared_ptr<const DataTables::CareerProgressRuleData> r,
                          std::optional<std::string> player) {
        PersonalProgressStore store(dir, std::move(account), wardrobe, std::move(r), {}, std::move(player),
                                    _protection);
    };
    // A directory of blanks counts as missing. An empty optional for the player is accepted, while
    // a player that is given but blank is refused in the last case. All four fail in the
    // constructor, before anything is loaded.
    EXPECT_EQ(MessageOf([&] { open("  ", "account-a", rules, {}); }), "Missing personal progress directory.");
    EXPECT_EQ(MessageOf([&] { open(_scratch.Path(), "", rules, {}); }), "Invalid personal account.");
    EXPECT_EQ(MessageOf([&] { open(_scratch.Path(), "account-a", broken, {}); }), "Invalid career rules.");
    EXPECT_EQ(MessageOf([&] { open(_scratch.Path(), "account-a", rules, " "); }), "Invalid personal player.");
}

TEST_F(PersonalProgressStoreTest, AFreshAccountWritesOnlyWhenSomethingChanges) {
    auto store = Open();
    std::vector<bool> saved;
    const auto subscription = store->Saved().Subscribe([&](bool urgent) { saved.push_back(urgent); });
    EXPECT_FALSE(store->HasFiles());
    // Capturing a fresh account yields a usable profile keyed to the account, yet creates no file;
    // the check two lines down holds that.
    const auto fresh = store->Capture();
    EXPECT_EQ(fresh.Profile.PlayerId, "account-a");
    EXPECT_FALSE(store->HasFiles());

    EXPECT_TRUE(store->Write(WithLabor(fresh, 5)));
    EXPECT_TRUE(fs::exists(store->PrimaryPath()));
    EXPECT_FALSE(store->Write(WithLabor(store->Capture(), 5)));  // identical: nothing written
    EXPECT_TRUE(store->Write(WithLabor(store->Capture(), 6)));
    // Three writes were asked for but only 5 and 6 changed anything, so the event fired twice. The
    // identical write in between raised none.
    EXPECT_EQ(saved, (std::vector<bool>{false, false}));  // labour alone is not urgent
    EXPECT_TRUE(fs::exists(store->BackupPath()));

    // A second store on the same directory shows that the last value, 6, reached the file.
    auto reopened = Open();
    EXPECT_EQ(reopened->Load().Statistics.LaborExperience, 6);
    EXPECT_TRUE(reopened->VerifyDurableContents());
}

TEST_F(PersonalProgressStoreTest, ATamperedPrimaryIsRefusedAndTheBackupUsedWithoutLosingEither) {
    {
        // The store lives in its own scope so that it is gone before the test alters the file
        // behind it. The second write leaves labour 2 in the primary and 1 in the backup.
        auto store = Open();
        store->Write(WithLabor(store->Capture(), 1));
        store->Write(WithLabor(store->Capture(), 2));
    }
    const auto primaryPath = Open()->PrimaryPath();
    auto tampered = ReadFile(primaryPath);
    // One flipped bit in the middle of the file keeps its length, so the damage has to be found
    // from the content.
    tampered[tampered.size() / 2] ^= 0x01;
    WriteFile(primaryPath, tampered);
    const auto backup = ReadFile(primaryPath.string() + ".bak");

    auto store = Open();
    // The value 1 shows that the backup was read: the primary held 2. Contents loaded this way do
    // not count as durable while the primary stays broken.
    EXPECT_EQ(store->Load().Statistics.LaborExperience, 1);
    EXPECT_FALSE(store->VerifyDurableContents());
    // Identical contents still rewrite the file after a backup load, keeping both old files first.
    EXPECT_TRUE(store->Write(WithLabor(store->Capture(), 1)));
    EXPECT_EQ(ReadFile(primaryPath.string() + ".bak"), backup);  // never overwritten by the broken primary
    const auto copies = RecoveryFiles(*store);
    ASSERT_EQ(copies.size(), 2u);
    // The two copies are told apart by suffix: the primary's copy must hold the damaged bytes
    // exactly as found, the other one the backup.
    for (const auto& name : copies) {
        const auto bytes = ReadFile(store->RecoveryDirectory() / name);
        EXPECT_EQ(bytes, name.ends_with("-primary.json") ? tampered : backup) << name;
    }
    EXPECT_TRUE(Open()->VerifyDurableContents());

    // With both files damaged there is nothing to fall back on. Loading must fail with a message
    // and leave the bytes on disk alone, not start a fresh profile over them.
    WriteFile(primaryPath, tampered);
    WriteFile(primaryPath.string() + ".bak", tampered);
    EXPECT_EQ(MessageOf([&] { Open()->Load(); }), "个人进度读取失败，原文件与备份已保留");
    EXPECT_EQ(ReadFile(primaryPath), tampered);
}

TEST_F(PersonalProgressStoreTest, EnvelopeVersionsAndProtection) {
    auto store = Open();
    const auto payload = ContentsJson(WithLabor(store->Capture(), 3));
    const auto path = store->PrimaryPath();
    // One version below the accepted range and one above it. Both envelopes are sealed and carry a
    // fitting checksum, so the version alone is the cause, and it has an error type of its own,
    // apart from damage.
    for (const std::int32_t version : {1, 8}) {
        const auto bytes = Envelope(*_protection, version, payload);
        WriteFile(path, bytes);
        EXPECT_THROW(Open()->Load(), PersonalProgressCompatibilityError) << version;
        EXPECT_EQ(MessageOf([&] { Open()->Load(); }),
                  "个人进度版本与当前游戏不兼容，原文件已保留（版本 " + std::to_string(version) + "）");
        EXPECT_EQ(ReadFile(path), bytes);
    }
    // An unprotected file is an older one: accepted for version 6 (and migrated), never for the current one.
    WriteFile(path, Envelope(*_protection, 6, payload, true));
    auto older = Open();
    EXPECT_EQ(older->Load().Statistics.LaborExperience, 3);
    // The labour is still 3, so equal contents would normally write nothing; the pending migration
    // is what makes this return true.
    EXPECT_TRUE(older->Write(WithLabor(older->Capture(), 3)));  // the migration rewrites and preserves
    EXPECT_EQ(RecoveryFiles(*older).size(), 1u);
    EXPECT_TRUE(_protection->IsProtected(ReadFile(path)));

    WriteFile(path, Envelope(*_protection, 7, payload, true));
    // A readable backup would let the load succeed and hide the refusal, so any that the migration
    // left is removed first.
    fs::remove(path.string() + ".bak");
    EXPECT_EQ(MessageOf([&] { Open()->Load(); }), "个人进度读取失败，原文件与备份已保留");
}

TEST_F(PersonalProgressStoreTest, OlderCopiesInSyncWithTheCloudStayInSync) {
    auto store = Open();
    const auto snapshot = WithLabor(store->Capture(), 4).Snapshot;
    // Version 4 kept its baseline over Profile, Pending, Gift and Gifts with SavedAt 0.
    Json::Writer baseline;
    // The baseline is a hash over the exact text, so the keys and their order here must stay as
    // version 4 wrote them.
    baseline.BeginObject().Key("Profile");
    Shared::WriteProfile(snapshot.Profile, baseline);
    baseline.Key("Pending")
        .Null()
        .Key("Gift")
        .Null()
        .Key("Gifts")
        .BeginArray()
        .EndArray()
        .Key("SavedAt")
        .Int(0)
        .EndObject();
    // The stored cloud base equals the version 4 hash of this same snapshot, which is what marks
    // the copy as in sync with the cloud.
    PersonalProgressContents contents{snapshot, Shared::PersonalProgressWire::Hash(baseline.Text()), true};
    WriteFile(store->PrimaryPath(), Envelope(*_protection, 4, ContentsJson(contents)));
    auto migrated = Open();
    // The current hash is taken over a different text, so the old base has to be replaced by the
    // new hash on loading. Left alone, it would make an unchanged profile look edited.
    EXPECT_EQ(migrated->CloudBase(), migrated->Capture().Hash());

    contents.CloudBase = std::string(64, '0');
    WriteFile(store->PrimaryPath(), Envelope(*_protection, 4, ContentsJson(contents)));
    EXPECT_EQ(Open()->CloudBase(), std::string(64, '0'));  // out of sync stays out of sync
}

TEST_F(PersonalProgressStoreTest, AProfileOfTheAccountIsRekeyedToThePlayer) {
    auto store = Open();
    auto contents = WithLabor(store->Capture(), 2);
    // The base equals the contents' own hash, so the file is in sync before it is rekeyed; the
    // player's store below must keep it so under the new hash.
    contents.CloudBase = contents.Snapshot.Hash();
    store->Write(contents, true);

    auto player = Open("player-b");
    const auto profile = player->Load();
    // The identity is repeated inside the wardrobe and the coupons, and all three must change
    // together. Rekeying also records one ancestor.
    EXPECT_EQ(profile.PlayerId, "player-b");
    EXPECT_EQ(profile.Wardrobe->PlayerId, "player-b");
    EXPECT_EQ(profile.Coupons->PlayerId, "player-b");
    EXPECT_EQ(profile.Ancestors.size(), 1u);
    EXPECT_EQ(player->CloudBase(), player->Capture().Hash());
    // Makes the rekeyed profile durable, so that the next store reads it from the file and does
    // not repeat the rekeying.
    player->EnsureDurable();
    EXPECT_EQ(Open("player-b")->Load(), profile);

    // The file now belongs to player-b. Only a profile still keyed to the account is handed to a
    // player, so a third identity is refused.
    EXPECT_THROW(Open("player-c")->Load(), PersonalProgressIdentityError);
}

TEST_F(PersonalProgressStoreTest, ProfilesOutsideTheRulesAreRefused) {
    auto store = Open();
    auto contents = WithLabor(store->Capture(), 0);
    contents.Snapshot.Profile.Careers = {{"outfit-chef", 10}};  // not owned
    EXPECT_EQ(MessageOf([&] { store->Write(contents); }), "Invalid configured personal career progress.");
    // Cleared so that the next refusal can come only from the boosts; both faults give the same
    // message.
    contents.Snapshot.Profile.Careers.clear();
    contents.Snapshot.Profile.BoostsToday = 4;
    EXPECT_EQ(MessageOf([&] { store->Write(contents); }), "Invalid configured personal career progress.");
    // The rules are checked before any file work, so a refused write does not even create the
    // primary.
    EXPECT_FALSE(fs::exists(store->PrimaryPath()));
}

TEST_F(PersonalProgressStoreTest, AFailedWriteLeavesTheFileAsItWas) {
    std::function<void(const fs::path&)> hook = [](const fs::path&) {};
    // The store's callback refers to the variable, not to its present value, so assigning the
    // variable later changes what this already opened store runs.
    auto store = OpenStore(_scratch.Path(), _protection, std::nullopt, [&](const fs::path& p) { hook(p); });
    store->Write(WithLabor(store->Capture(), 1));
    const auto before = ReadFile(store->PrimaryPath());

    // A directory occupies the temporary file's name. It is removed again below so that the next
    // attempt gets as far as the hook.
    fs::create_directory(store->PrimaryPath().string() + ".tmp");  // the temporary file cannot be written
    EXPECT_EQ(MessageOf([&] { store->Write(WithLabor(store->Capture(), 2)); }), "写入个人临时档失败");
    fs::remove(store->PrimaryPath().string() + ".tmp");

    // The hook gets the temporary file once it exists and before the primary is replaced. Throwing
    // here stands for an interruption between the two steps.
    hook = [](const fs::path& temporary) {
        EXPECT_TRUE(fs::exists(temporary));
        throw Foundation::IoError("stop");
    };
    EXPECT_THROW(store->Write(WithLabor(store->Capture(), 2)), Foundation::IoError);
    EXPECT_EQ(ReadFile(store->PrimaryPath()), before);
    // The refused contents are not kept in memory either: the store still answers 1, not 2.
    EXPECT_EQ(store->Load().Statistics.LaborExperience, 1);

    // The limit applies to the whole file, not to the payload. A payload as long as the limit
    // leaves no room for the envelope around it, while 200 bytes less leaves enough.
    const std::string huge(PersonalProgressFileCodec::MaximumFileBytes, 'x');
    const PersonalProgressFileCodec codec("account-a", "account-a", _protection);
    EXPECT_EQ(MessageOf([&] { codec.Encode(huge); }), "Personal progress exceeds file budget.");
    EXPECT_NO_THROW(codec.Encode(std::string(PersonalProgressFileCodec::MaximumFileBytes - 200, 'x')));
}

TEST_F(PersonalProgressStoreTest, TheAccountFolderLayoutTakesOverTheLegacyFile) {
    const auto hash = Shared::PersonalProgressWire::Hash("account-a");
    const auto folder = _scratch.Path() / hash / "personal";
    // The older file name, built from the account hash, placed inside the account's own folder.
    const auto legacy = folder / (hash + ".progress.json");
    {
        auto old = OpenStore(_scratch.Path(), _protection);  // the legacy layout
        old->Write(WithLabor(old->Capture(), 7));
        fs::create_directories(folder);
        fs::copy_file(old->PrimaryPath(), legacy);
    }
    // This store is opened on the account's folder, which selects the short file name. No such
    // file exists yet, but the legacy one already counts for HasFiles and is what Load reads.
    auto store = OpenStore(folder, _protection);
    EXPECT_EQ(store->PrimaryPath(), folder / "p.json");
    EXPECT_TRUE(store->HasFiles());
    EXPECT_EQ(store->Load().Statistics.LaborExperience, 7);
    store->EnsureDurable();
    EXPECT_TRUE(fs::exists(folder / "p.json"));
    // Taking over copies the contents into the new file and leaves the legacy file where it was.
    EXPECT_TRUE(fs::exists(legacy));
}

TEST_F(PersonalProgressStoreTest, OldRecoveryCopiesArePrunedButNeverTheNewest) {
    auto store = Open();
    const auto older = Envelope(*_protection, 6, SnapshotJson(WithLabor(store->Capture(), 1).Snapshot));
    std::set<std::string> seen;
    // Four rounds more than the limit, so the last ones can only pass if older copies are pruned.
    for (std::size_t i = 0; i < PersonalProgressStore::MaximumRecoverySets + 4; ++i) {
        bool migrated = false;
        EXPECT_EQ(store->DecodeSnapshot(older, &migrated).Profile.Statistics.LaborExperience, 1);
        EXPECT_TRUE(migrated);
        // Compared with the files left after the previous round, exactly one name must be new. If
        // pruning took the copy just made, none would be.
        const auto now = RecoveryFiles(*store);
        std::vector<std::string> added;
        for (const auto& name : now) {
            if (!seen.contains(name)) added.push_back(name);
        }
        ASSERT_EQ(added.size(), 1u);
        EXPECT_TRUE(added[0].ends_with("-original-cloud.json"));
        EXPECT_LE(now.size(), PersonalProgressStore::MaximumRecoverySets);
        seen = now;
    }
    // A current copy needs no recovery copy.
    EXPECT_FALSE(store->DecodeSnapshot(store->EncodeSnapshot(store->Capture())).Unsettled());
    // Decoding a copy in the current format leaves the recovery directory exactly as the last
    // round left it.
    EXPECT_EQ(RecoveryFiles(*store), seen);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Storage
