/*
 * These tests run the repository over a real file store in a scratch directory. Most save through
 * the repository, then damage, enlarge or delete the slot's files directly, and check what the
 * next load reports. They pin down three things: which file a load uses, which error it reports
 * when none can be used, and what a save does to the backup. GoogleTest builds a new fixture for
 * each test, so no files carry over between them.
 */
#include "content/persistence/storage/save_repository.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/persistence/storage/atomic_save_file.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {
namespace {

using Serialization::SaveDecodeError;
using Testing::Bytes;
using Testing::ReadFile;
using Testing::StoreDocument;
using Testing::WriteFile;

class SaveRepositoryTest : public ::testing::Test {
protected:
    std::filesystem::path File(const std::string& name) const { return _scratch.Path() / name; }

    // Members are initialised in declaration order, and _repository uses both the scratch path and
    // _codec, so it must stay last. It is also destroyed first, before the directory object goes.
    Testing::ScratchDirectory _scratch;
    std::shared_ptr<const Serialization::PersistenceJsonCodec> _codec =
        std::make_shared<const Serialization::PersistenceJsonCodec>(64, Testing::RandomProtection());
    SaveRepository _repository{std::make_shared<AtomicLocalSaveStore>(_scratch.Path()), _codec};
};

TEST_F(SaveRepositoryTest, SavesSealedFilesAndLoadsThePrimary) {
    const auto written = _repository.Save("slot-1", StoreDocument(1));
    EXPECT_TRUE(Serialization::SaveFileProtection::IsProtected(written));
    EXPECT_EQ(ReadFile(File("slot-1.save")), written);
    // The second save leaves two generations on disk, so the checks below show that the newer one,
    // revision 2, is chosen.
    _repository.Save("slot-1", StoreDocument(2));

    const auto loaded = _repository.Load("slot-1");
    ASSERT_TRUE(loaded.Success);
    EXPECT_EQ(loaded.Source, SaveLoadSource::Primary);
    EXPECT_EQ(*loaded.Document, StoreDocument(2));
    EXPECT_TRUE(loaded.HasStoredData);
    EXPECT_EQ(loaded.Detail, "");
}

TEST_F(SaveRepositoryTest, NothingStored) {
    const auto loaded = _repository.Load("slot-1");
    EXPECT_FALSE(loaded.Success);
    EXPECT_EQ(loaded.Source, SaveLoadSource::None);
    // The error code alone does not identify this case; the false HasStoredData and the empty
    // Failures list below do.
    EXPECT_EQ(loaded.DecodeError, SaveDecodeError::EmptyInput);
    EXPECT_EQ(loaded.Detail, "No local save or backup exists.");
    EXPECT_FALSE(loaded.HasStoredData);
    EXPECT_FALSE(loaded.Document.has_value());
    EXPECT_TRUE(loaded.Failures.empty());
}

TEST_F(SaveRepositoryTest, ADamagedPrimaryFallsBackToTheBackupWhichTheNextSaveKeeps) {
    // Two saves are needed to get a backup: after the second, the primary holds revision 2 and the
    // backup revision 1.
    _repository.Save("slot-1", StoreDocument(1));
    _repository.Save("slot-1", StoreDocument(2));
    auto primary = ReadFile(File("slot-1.save"));
    // XOR with 0xFF flips every bit, so the byte is sure to change whatever the random sealing put
    // there. The index is unchecked, so the sealed file must be longer than 40 bytes.
    primary[40] ^= 0xFF;
    WriteFile(File("slot-1.save"), primary);
    const auto backupBefore = ReadFile(File("slot-1.bak"));

    const auto loaded = _repository.Load("slot-1");
    ASSERT_TRUE(loaded.Success);
    EXPECT_EQ(loaded.Source, SaveLoadSource::Backup);
    EXPECT_EQ(*loaded.Document, StoreDocument(1));
    ASSERT_EQ(loaded.Failures.size(), 1u);
    EXPECT_EQ(loaded.Failures[0].File, SaveLoadSource::Primary);
    // The test asks only that some error is recorded, not which one.
    EXPECT_NE(loaded.Failures[0].Error, SaveDecodeError::None);

    const auto written = _repository.Save("slot-1", StoreDocument(3));
    // The byte-for-byte comparison shows that the save neither rewrote the backup nor moved the
    // damaged primary over it, so revision 1 stays available while revision 3 becomes the primary.
    EXPECT_EQ(ReadFile(File("slot-1.bak")), backupBefore);
    EXPECT_EQ(ReadFile(File("slot-1.save")), written);
    EXPECT_FALSE(std::filesystem::exists(File("slot-1.tmp")));
    EXPECT_EQ(_repository.Load("slot-1").Document->Revision, 3);
}

// A refused load lists every file it tried with that file's own error; a load from the backup lists the primary's.
TEST_F(SaveRepositoryTest, ADamagedPrimaryWithoutBackupReportsItsErrorAndEveryFileTriedIsListed) {
    _repository.Save("slot-1", StoreDocument(1));
    // This plain envelope replaces the sealed file. Its hash is not a real one either, yet the
    // version is the error expected, so the version has to be reported ahead of the hash.
    WriteFile(File("slot-1.save"), Bytes("{\"envelopeVersion\":2,\"payloadSha256\":\"x\",\"payloadJson\":\"{}\"}"));
    auto loaded = _repository.Load("slot-1");
    EXPECT_FALSE(loaded.Success);
    EXPECT_EQ(loaded.DecodeError, SaveDecodeError::UnsupportedEnvelopeVersion);
    EXPECT_TRUE(loaded.HasStoredData);
    ASSERT_EQ(loaded.Failures.size(), 1u);
    EXPECT_EQ(loaded.Failures[0].File, SaveLoadSource::Primary);
    EXPECT_EQ(loaded.Failures[0].Error, SaveDecodeError::UnsupportedEnvelopeVersion);

    // Now both files exist and neither loads. The overall error switches from the primary's to the
    // backup's, while Failures keeps both, primary first.
    WriteFile(File("slot-1.bak"), Bytes(""));
    loaded = _repository.Load("slot-1");
    EXPECT_EQ(loaded.DecodeError, SaveDecodeError::EmptyInput);  // the backup's error
    EXPECT_TRUE(loaded.HasStoredData);
    ASSERT_EQ(loaded.Failures.size(), 2u);
    EXPECT_EQ(loaded.Failures[0].File, SaveLoadSource::Primary);
    EXPECT_EQ(loaded.Failures[0].Error, SaveDecodeError::UnsupportedEnvelopeVersion);
    EXPECT_EQ(loaded.Failures[1].File, SaveLoadSource::Backup);
    EXPECT_EQ(loaded.Failures[1].Error, SaveDecodeError::EmptyInput);

    // With the primary gone, a missing file adds no entry, so the list shrinks from two failures
    // to the backup's one.
    std::filesystem::remove(File("slot-1.save"));
    loaded = _repository.Load("slot-1");
    ASSERT_EQ(loaded.Failures.size(), 1u);
    EXPECT_EQ(loaded.Failures[0].File, SaveLoadSource::Backup);
    EXPECT_EQ(loaded.FailedFile, SaveLoadSource::Backup);
}

TEST_F(SaveRepositoryTest, AnOversizedPrimaryIsASizeLimitErrorAndIsNotRead) {
    _repository.Save("slot-1", StoreDocument(1));
    _repository.Save("slot-1", StoreDocument(2));
    // Growing the file in place puts it one byte over the limit without writing that much data.
    // The backup from the first save is untouched and must still load.
    std::filesystem::resize_file(File("slot-1.save"), AtomicSaveFile::MaxFileBytes + 1);
    auto loaded = _repository.Load("slot-1");
    ASSERT_TRUE(loaded.Success);
    EXPECT_EQ(loaded.Source, SaveLoadSource::Backup);

    // Without a backup to fall back on, the size error becomes the result of the load itself.
    std::filesystem::remove(File("slot-1.bak"));
    loaded = _repository.Load("slot-1");
    EXPECT_EQ(loaded.DecodeError, SaveDecodeError::SizeLimitExceeded);
    EXPECT_TRUE(loaded.HasStoredData);
}

TEST_F(SaveRepositoryTest, ArgumentChecks) {
    EXPECT_THROW(SaveRepository(nullptr, _codec), Foundation::ArgumentNullError);
    EXPECT_THROW(SaveRepository(std::make_shared<AtomicLocalSaveStore>(_scratch.Path()), nullptr),
                 Foundation::ArgumentNullError);
    auto invalid = StoreDocument();
    invalid.SaveId = "";
    EXPECT_THROW(_repository.Save("slot-1", invalid), Foundation::ArgumentError);
    // The refusal has to come before the store is touched, so no file may appear for the slot.
    EXPECT_FALSE(std::filesystem::exists(File("slot-1.save")));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Persistence::Storage
