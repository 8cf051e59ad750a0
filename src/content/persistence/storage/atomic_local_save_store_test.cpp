/*
 * Exercises the slot store against real files in a scratch directory, looking at file contents,
 * permissions and leftovers after each write. Most tests write a slot several times and then
 * compare the ".save" and ".bak" files with the payloads written before. Others plant a state that
 * a crash or an older save could leave, such as a stale staging file, an unreadable primary or an
 * unsealed one, and check what the next write does with it. The last tests cover argument checks
 * and the verified write that the store uses for staging.
 */
#include "content/persistence/storage/atomic_local_save_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/foundation/errors.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/persistence/storage/atomic_save_file.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {
namespace {

using Testing::Bytes;
using Testing::ReadFile;
using Testing::WriteFile;

// Gives each test its own directory, key pair and store. The scratch directory is declared before
// the store because the store's initialiser reads its path; members are also destroyed in reverse,
// so the store goes first. "saves" is not created here, which leaves that to the store's first
// write.
class AtomicLocalSaveStoreTest : public ::testing::Test {
protected:
    std::filesystem::path Dir() const { return _scratch.Path() / "saves"; }
    std::filesystem::path File(const std::string& name) const { return Dir() / name; }
    std::vector<std::uint8_t> Sealed(std::string_view text) const {
        return _protection->Protect(Bytes(text), 10'485'760);
    }
    // Returns an empty list when "r" does not exist. Directory iteration has no defined order, so
    // the names are sorted to let tests rely on positions.
    std::vector<std::string> RecoveryFiles() const {
        std::vector<std::string> names;
        if (std::filesystem::exists(Dir() / "r")) {
            for (const auto& entry : std::filesystem::directory_iterator(Dir() / "r")) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    Testing::ScratchDirectory _scratch;
    std::shared_ptr<const Serialization::SaveFileProtection> _protection = Testing::RandomProtection();
    AtomicLocalSaveStore _store{_scratch.Path() / "saves"};
};

unsigned Mode(const std::filesystem::path& path) {
    // Zero-initialised so that a failed stat, which is recorded without stopping the test, yields
    // mode 0 and not random bits.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

TEST_F(AtomicLocalSaveStoreTest, FirstAndSecondWrite) {
    // With no primary present the write is a plain commit of the staging file, so no backup
    // appears.
    _store.Write("slot-1", Bytes("first"));
    EXPECT_EQ(ReadFile(File("slot-1.save")), Bytes("first"));
    EXPECT_FALSE(std::filesystem::exists(File("slot-1.bak")));
    EXPECT_FALSE(std::filesystem::exists(File("slot-1.tmp")));
    // Directory and files are open to their owner only.
    EXPECT_EQ(Mode(Dir()), 0700u);
    EXPECT_EQ(Mode(File("slot-1.save")), 0600u);

    _store.Write("slot-1", Bytes("second"));
    EXPECT_EQ(ReadFile(File("slot-1.save")), Bytes("second"));
    // The second write finds a primary, which becomes the backup before the new file takes its
    // name.
    EXPECT_EQ(ReadFile(File("slot-1.bak")), Bytes("first"));
    EXPECT_EQ(Mode(File("slot-1.bak")), 0600u);
    EXPECT_FALSE(std::filesystem::exists(File("slot-1.tmp")));
    EXPECT_FALSE(std::filesystem::exists(File("slot-1.bak.tmp")));

    EXPECT_EQ(_store.TryReadPrimary("slot-1").Bytes, Bytes("second"));
    EXPECT_EQ(_store.TryReadBackup("slot-1").Bytes, Bytes("first"));
    EXPECT_EQ(_store.TryReadPrimary("other").Status, SaveFileReadStatus::Missing);
}

// The backup is the previous primary after every write, whatever staging file a crash left behind, and
// the two names never share later writes.
TEST_F(AtomicLocalSaveStoreTest, TheBackupIsThePreviousPrimaryAfterEveryWrite) {
    _store.Write("slot-1", Bytes("first"));
    // Planted under the backup's own staging name. The next write has to get past it and leave
    // none behind.
    std::ofstream(File("slot-1.bak.tmp")) << "left by a crash";
    const char* writes[] = {"second", "third", "fourth"};
    const char* previous = "first";
    for (const char* write : writes) {
        _store.Write("slot-1", Bytes(write));
        EXPECT_EQ(ReadFile(File("slot-1.save")), Bytes(write));
        EXPECT_EQ(ReadFile(File("slot-1.bak")), Bytes(previous)) << "after " << write;
        EXPECT_FALSE(std::filesystem::exists(File("slot-1.bak.tmp")));
        // The store may make the backup by linking a second name to the primary. The commit must
        // then rename a new file over the primary; writing in place would change both names, and
        // this check would see one file under two names.
        EXPECT_FALSE(std::filesystem::equivalent(File("slot-1.save"), File("slot-1.bak")));
        previous = write;
    }
}

TEST_F(AtomicLocalSaveStoreTest, PreservingTheBackupLeavesItUntouched) {
    _store.Write("slot-1", Bytes("first"));
    _store.Write("slot-1", Bytes("second"));
    // The backup step is skipped, so "second" is lost and the backup stays two writes behind the
    // primary.
    _store.WritePreservingBackup("slot-1", Bytes("third"));
    EXPECT_EQ(ReadFile(File("slot-1.save")), Bytes("third"));
    EXPECT_EQ(ReadFile(File("slot-1.bak")), Bytes("first"));
}

TEST_F(AtomicLocalSaveStoreTest, ALeftoverStagingFileIsReplaced) {
    std::filesystem::create_directories(Dir());
    // Staging creates its file as new and would refuse an existing one, so this passes only
    // because the store removes the leftover first.
    WriteFile(File("slot-1.tmp"), Bytes("half a save"));
    _store.Write("slot-1", Bytes("whole"));
    EXPECT_EQ(ReadFile(File("slot-1.save")), Bytes("whole"));
    EXPECT_FALSE(std::filesystem::exists(File("slot-1.tmp")));
}

TEST_F(AtomicLocalSaveStoreTest, AFailedWriteLeavesNoStagingFileAndTheFilesAsTheyWere) {
    _store.Write("slot-1", Bytes("first"));
    _store.Write("slot-1", Bytes("second"));
    // A primary that cannot be read makes the write fail after staging.
    std::filesystem::create_directories(Dir() / "slot-2.save" / "inside");
    // The non-empty directory standing at the primary's path causes the failure once slot-2.tmp
    // has been written. The store deletes that file before rethrowing, and the other slot is not
    // touched.
    EXPECT_THROW(_store.Write("slot-2", Bytes("new")), Foundation::IoError);
    EXPECT_FALSE(std::filesystem::exists(File("slot-2.tmp")));
    EXPECT_EQ(ReadFile(File("slot-1.save")), Bytes("second"));
    EXPECT_EQ(ReadFile(File("slot-1.bak")), Bytes("first"));
}

TEST_F(AtomicLocalSaveStoreTest, SealingAnUnsealedPrimaryKeepsRecoveryCopies) {
    _store.Write("slot-1", Bytes("{\"old\":1}"));
    // Two unsealed writes give the slot both a primary and a backup, so the sealed write that
    // follows has two originals to copy.
    _store.Write("slot-1", Bytes("{\"old\":2}"));
    const auto sealed = Sealed("{\"new\":1}");
    _store.Write("slot-1", sealed);

    const auto names = RecoveryFiles();
    ASSERT_EQ(names.size(), 2u);
    // Both copies of one event share a 32-digit hexadecimal stem. Sorting puts ".b", the old
    // backup, ahead of ".p", the old primary.
    const auto stem = names[0].substr(0, 32);
    EXPECT_EQ(names[0], stem + ".b");
    EXPECT_EQ(names[1], stem + ".p");
    EXPECT_EQ(stem.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(ReadFile(Dir() / "r" / names[1]), Bytes("{\"old\":2}"));
    EXPECT_EQ(ReadFile(Dir() / "r" / names[0]), Bytes("{\"old\":1}"));
    EXPECT_EQ(ReadFile(File("slot-1.save")), sealed);
    // The ordinary backup step still runs after the recovery copies are made, so the unsealed
    // primary ends up in both places.
    EXPECT_EQ(ReadFile(File("slot-1.bak")), Bytes("{\"old\":2}"));

    // The primary is sealed by now, so no further copies are made, even though the backup is still
    // unsealed at this point.
    _store.Write("slot-1", Sealed("{\"new\":2}"));
    EXPECT_EQ(RecoveryFiles().size(), 2u);
}

TEST_F(AtomicLocalSaveStoreTest, SealingAnUnsealedPrimaryWithoutBackupCopiesOnlyThePrimary) {
    _store.Write("slot-1", Bytes("{\"old\":1}"));
    _store.Write("slot-1", Sealed("{\"new\":1}"));
    const auto names = RecoveryFiles();
    ASSERT_EQ(names.size(), 1u);
    // The suffix follows the 32-character stem; with no ".bak" on disk there is no ".b" copy.
    EXPECT_EQ(names[0].substr(32), ".p");
}

TEST_F(AtomicLocalSaveStoreTest, FilesOverTheSizeLimitAreNotRead) {
    _store.Write("slot-1", Bytes("first"));
    // Growing the file to one byte over the limit keeps "first" at its start, so the refusal comes
    // from size and not from content.
    std::filesystem::resize_file(File("slot-1.save"), AtomicSaveFile::MaxFileBytes + 1);
    EXPECT_EQ(_store.TryReadPrimary("slot-1").Status, SaveFileReadStatus::TooLarge);
    EXPECT_TRUE(_store.TryReadPrimary("slot-1").Bytes.empty());
    // Such a primary is no save: it is replaced and the backup is left alone.
    _store.Write("slot-1", Bytes("second"));
    EXPECT_EQ(ReadFile(File("slot-1.save")), Bytes("second"));
    EXPECT_FALSE(std::filesystem::exists(File("slot-1.bak")));
}

TEST_F(AtomicLocalSaveStoreTest, SlotIds) {
    // Covers both ends of the allowed length, 1 and 64, and each kind of permitted character.
    for (const std::string& good : {std::string("a"), std::string("Store_2-b"), std::string(64, 'x')}) {
        EXPECT_NO_THROW(_store.Write(good, Bytes("x"))) << good;
    }
    // The length and blank check runs before the character check, which decides the message: 65
    // letters fail on length, "a b" on the space. The last ID is four characters long but has two
    // bytes outside ASCII, so it fails the character check.
    const struct {
        std::string Id;
        const char* Error;
    } bad[] = {
        {"", "Save slot ID must contain 1-64 safe characters."},
        {"   ", "Save slot ID must contain 1-64 safe characters."},
        {std::string(65, 'x'), "Save slot ID must contain 1-64 safe characters."},
        {"a.b", "Save slot ID contains an unsafe character."},
        {"a/b", "Save slot ID contains an unsafe character."},
        {"..", "Save slot ID contains an unsafe character."},
        {"a b", "Save slot ID contains an unsafe character."},
        {"caf\xC3\xA9", "Save slot ID contains an unsafe character."},
    };
    for (const auto& c : bad) {
        try {
            _store.Write(c.Id, Bytes("x"));
            FAIL() << c.Id;
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_STREQ(error.what(), c.Error) << c.Id;
            EXPECT_EQ(error.ParamName(), "slotId");
        }
        // Reads build their path through the same validation, so a bad ID throws and is not
        // reported as a missing file.
        EXPECT_THROW((void)_store.TryReadBackup(c.Id), Foundation::ArgumentError);
    }
}

TEST_F(AtomicLocalSaveStoreTest, ArgumentChecks) {
    // Empty payloads are refused before the store touches the disk.
    EXPECT_THROW(_store.Write("slot-1", {}), Foundation::ArgumentError);
    EXPECT_THROW(AtomicLocalSaveStore(" "), Foundation::ArgumentError);
    EXPECT_THROW(AtomicSaveFile::WriteVerified(File("x"), {}), Foundation::ArgumentError);
}

TEST_F(AtomicLocalSaveStoreTest, VerifiedWriteCreateNewRefusesAnExistingFile) {
    // The final argument demands a new file. The missing parents "a" and "b" are created along the
    // way, with owner-only permissions.
    AtomicSaveFile::WriteVerified(File("a/b/c.bin"), Bytes("one"), true);
    EXPECT_EQ(ReadFile(File("a/b/c.bin")), Bytes("one"));
    EXPECT_EQ(Mode(File("a/b")), 0700u);
    EXPECT_THROW(AtomicSaveFile::WriteVerified(File("a/b/c.bin"), Bytes("two"), true), Foundation::IoError);
    // Without that argument an existing file is replaced.
    AtomicSaveFile::WriteVerified(File("a/b/c.bin"), Bytes("two"));
    EXPECT_EQ(ReadFile(File("a/b/c.bin")), Bytes("two"));
    // Of these two codes only the first counts as worth retrying, so the check must look at the
    // exact code and not treat both alike.
    EXPECT_TRUE(AtomicSaveFile::IsRetryableReplaceError(0x80070020u));
    EXPECT_FALSE(AtomicSaveFile::IsRetryableReplaceError(0x80070005u));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Persistence::Storage
