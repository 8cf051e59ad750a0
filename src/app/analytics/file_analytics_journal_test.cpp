/*
 * Runs the journal against a real temporary folder and checks both what it returns and which files
 * it leaves. The fixture plants records, damaged bytes and back-dated files directly on disk, then
 * lets Read or Append come upon them. Time is passed in as kNow plus or minus an offset, so the
 * age limits are tested to the millisecond without waiting. The counters add up over a test, so an
 * expected count includes the steps before it.
 */
#include "app/analytics/file_analytics_journal.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "app/analytics/analytics_fixtures_for_tests.hpp"
#include "core/crypto/hashing.hpp"

namespace Quorvane::Pellowick::Analytics {
namespace {

namespace fs = std::filesystem;
using Testing::kNow;
using Testing::MakeEvent;

constexpr std::string_view kEnv = "production";

// Gives each test an empty folder and a journal on it, with helpers that go around the journal to
// the files themselves.
class FileJournal : public ::testing::Test {
protected:
    fs::path Partition(std::string_view user) const { return folder.Path() / JournalPartitionName(kEnv, user); }

    // A record file put on disk directly, as an earlier run would have left it.
    fs::path Put(const AnalyticsEvent& event) const {
        const auto partition = Partition(event.UserId);
        fs::create_directories(partition);
        const auto path = partition / JournalRecordFileName(event);
        WriteFile(path, EncodeJournalRecord(event));
        return path;
    }
    static void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static std::vector<std::uint8_t> ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Sets a file's write time through the file clock, the reverse of the conversion the journal
    // uses when it judges temporary files.
    static void SetWrittenAt(const fs::path& path, std::int64_t unixMilliseconds) {
        const std::chrono::sys_time<std::chrono::milliseconds> at{std::chrono::milliseconds(unixMilliseconds)};
        fs::last_write_time(path, std::chrono::file_clock::from_sys(at));
    }
    // Sorted, because a directory listing has no fixed order.
    static std::vector<std::string> Names(const fs::path& partition) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(partition)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A timestamp as the 16 digits of a record file name.
    static std::string Stamp(std::int64_t timestamp) {
        // Holds for non-negative timestamps of up to 16 digits; a longer one would make the
        // padding length wrap around.
        auto digits = std::to_string(timestamp);
        return std::string(16 - digits.size(), '0') + digits;
    }
    std::vector<std::string> Ids(const std::vector<AnalyticsEvent>& events) const {
        std::vector<std::string> ids;
        for (const auto& event : events) ids.push_back(event.Id);
        return ids;
    }

    // Must be declared before the journal, whose initializer uses its path; members are built in
    // the order of declaration.
    Testing::TemporaryFolder folder;
    FileAnalyticsJournal journal{folder.Path()};
};

TEST_F(FileJournal, AppendedEventsAreReadOldestFirstUntilRemoved) {
    // Appended out of time order, so the expected order can only come from the sorting in Read.
    ASSERT_TRUE(journal.Append(kEnv, MakeEvent("a", "u1", "late", kNow - 1), kNow));
    ASSERT_TRUE(journal.Append(kEnv, MakeEvent("a", "u1", "early", kNow - 3), kNow));
    ASSERT_TRUE(journal.Append(kEnv, MakeEvent("a", "u1", "middle", kNow - 2), kNow));
    ASSERT_TRUE(journal.Append(kEnv, MakeEvent("a", "u2", "other", kNow), kNow));

    // The limit of 2 cuts off the newest event, not the one appended last.
    EXPECT_EQ(Ids(journal.Read(kEnv, "u1", kNow, 2)), (std::vector<std::string>{"early", "middle"}));
    const auto all = journal.Read(kEnv, "u1", kNow, 10);
    EXPECT_EQ(Ids(all), (std::vector<std::string>{"early", "middle", "late"}));
    // Environment and user together choose the partition, so a change in either one finds no
    // folder and gives an empty list.
    EXPECT_TRUE(journal.Read("development", "u1", kNow, 10).empty());
    EXPECT_TRUE(journal.Read(kEnv, "nobody", kNow, 10).empty());

    // Appending an event that is on disk changes nothing; removing one twice is no error.
    const auto path = Partition("u1") / JournalRecordFileName(all[0]);
    // An unchanged write time shows that Append returned on finding the record instead of writing
    // it again.
    const auto before = fs::last_write_time(path);
    EXPECT_TRUE(journal.Append(kEnv, all[0], kNow));
    EXPECT_EQ(fs::last_write_time(path), before);
    journal.Remove(kEnv, all[0]);
    journal.Remove(kEnv, all[0]);
    EXPECT_EQ(Ids(journal.Read(kEnv, "u1", kNow, 10)), (std::vector<std::string>{"middle", "late"}));
    // No name ends in ".tmp", so the finished appends have renamed their temporary files.
    for (const auto& name : Names(Partition("u1"))) EXPECT_TRUE(name.ends_with(".event")) << name;
    EXPECT_EQ(journal.CorruptCount() + journal.IoFailureCount() + journal.FullCount(), 0);
}

TEST_F(FileJournal, OldEventsAreRefusedAndOldRecordsDisappear) {
    // One millisecond past the retention is refused, while the event exactly 604'800'000 ms old
    // below is accepted.
    EXPECT_FALSE(journal.Append(kEnv, MakeEvent("a", "u1", "stale", kNow - 604'800'001), kNow));
    EXPECT_EQ(journal.ExpiredCount(), 1);
    // The refusal comes before the partition folder is created.
    EXPECT_FALSE(fs::exists(Partition("u1")));
    EXPECT_TRUE(journal.Append(kEnv, MakeEvent("a", "u1", "oldest kept", kNow - 604'800'000), kNow));

    // Records that aged on disk: the read partition on Read, every partition on Append.
    Put(MakeEvent("a", "u1", "aged", kNow - 700'000'000));
    Put(MakeEvent("a", "u2", "aged", kNow - 700'000'000));
    EXPECT_EQ(Ids(journal.Read(kEnv, "u1", kNow, 10)), (std::vector<std::string>{"oldest kept"}));
    // The refused append and u1's aged record make two; u2's record is untouched because Read
    // cleans only the partition it reads.
    EXPECT_EQ(journal.ExpiredCount(), 2);
    EXPECT_TRUE(journal.Append(kEnv, MakeEvent("a", "u1", "new", kNow), kNow));
    EXPECT_EQ(journal.ExpiredCount(), 3);
    // u2's partition was left empty and is gone.
    EXPECT_FALSE(fs::exists(Partition("u2")));
}

TEST_F(FileJournal, TheCapsCountEveryPartition) {
    // Even numbers go to u1 and odd ones to u2, 1,024 records each, so neither partition reaches
    // the cap alone. The stamps span about two seconds, well within the retention.
    for (int i = 0; i < 2048; ++i) Put(MakeEvent("a", i % 2 == 0 ? "u1" : "u2", std::to_string(i), kNow - i));
    EXPECT_FALSE(journal.Append(kEnv, MakeEvent("a", "u3", "one more", kNow), kNow));
    EXPECT_EQ(journal.FullCount(), 1);
    // Number 1 is odd and so belongs to u2. An event rebuilt with the same name, user, id and
    // timestamp is enough to find its file, and 2,047 records leave room for one.
    journal.Remove(kEnv, MakeEvent("a", "u2", "1", kNow - 1));
    EXPECT_TRUE(journal.Append(kEnv, MakeEvent("a", "u3", "one more", kNow), kNow));

    // Bytes count too, the damaged sample included.
    Testing::TemporaryFolder other;
    FileAnalyticsJournal small(other.Path());
    const auto partition = other.Path() / JournalPartitionName(kEnv, "u1");
    fs::create_directories(partition);
    const auto x = MakeEvent("a", "u1", "x", kNow);
    const auto recordBytes = EncodeJournalRecord(x).size();
    // Filled so that the sample and one record together make exactly MaximumBytes: x still fits,
    // and y would pass the cap. The zeros do not matter, as Append only adds up file sizes.
    WriteFile(partition / "corrupt.sample",
              std::vector<std::uint8_t>(FileAnalyticsJournal::MaximumBytes - recordBytes, 0));
    EXPECT_TRUE(small.Append(kEnv, x, kNow));
    EXPECT_FALSE(small.Append(kEnv, MakeEvent("a", "u1", "y", kNow), kNow));
    EXPECT_EQ(small.FullCount(), 1);
}

TEST_F(FileJournal, DamagedRecordsBecomeTheOneSample) {
    const auto first = Put(MakeEvent("a", "u1", "first", kNow - 3));
    const auto second = Put(MakeEvent("a", "u1", "second", kNow - 2));
    Put(MakeEvent("a", "u1", "good", kNow - 1));
    auto bytes = ReadFile(first);
    // The last byte belongs to the checksum, so the body is intact and the record still has to be
    // rejected.
    bytes.back() ^= 0x01;
    WriteFile(first, bytes);

    // Damaged files do not count toward the limit.
    EXPECT_EQ(Ids(journal.Read(kEnv, "u1", kNow, 2)), (std::vector<std::string>{"second", "good"}));
    EXPECT_EQ(journal.CorruptCount(), 1);
    EXPECT_EQ(ReadFile(Partition("u1") / "corrupt.sample"), bytes);

    auto secondBytes = ReadFile(second);
    // This byte lies in the body: 4 bytes of version, 2 for the name "a", 3 for the user "u1" and
    // 1 for the id's length come before it, so it is the first letter of "second". The stored
    // checksum no longer fits.
    secondBytes[10] ^= 0x01;
    WriteFile(second, secondBytes);
    EXPECT_EQ(Ids(journal.Read(kEnv, "u1", kNow, 10)), (std::vector<std::string>{"good"}));
    // The newer damaged record has replaced the earlier sample.
    EXPECT_EQ(ReadFile(Partition("u1") / "corrupt.sample"), secondBytes);

    // A sound record in another user's partition, or under another name, is damaged there.
    const auto foreign = Put(MakeEvent("a", "u1", "foreign", kNow - 5));
    fs::create_directories(Partition("u9"));
    // Its checksum and file name are right; only the user inside differs from the partition's.
    fs::copy_file(foreign, Partition("u9") / foreign.filename());
    // Keeps everything from the dash on and changes only the stamp, so the name no longer agrees
    // with the timestamp inside.
    fs::rename(foreign, Partition("u1") / (Stamp(kNow - 4) + foreign.filename().string().substr(16)));
    EXPECT_TRUE(journal.Read(kEnv, "u9", kNow, 10).empty());
    EXPECT_EQ(Ids(journal.Read(kEnv, "u1", kNow, 10)), (std::vector<std::string>{"good"}));
    // One each for "first" and "second", one for the copy under u9 and one for the renamed file.
    EXPECT_EQ(journal.CorruptCount(), 4);

    // One too long to be a record is deleted, not kept, and replaces the sample all the same.
    const auto huge = Partition("u1") / (Stamp(kNow - 6) + "-" + std::string(64, 'A') + ".event");
    // One byte over the limit, so Read quarantines it by size without loading it.
    WriteFile(huge, std::vector<std::uint8_t>(FileAnalyticsJournal::MaximumRecordFileBytes + 1, 0));
    EXPECT_EQ(Ids(journal.Read(kEnv, "u1", kNow, 10)), (std::vector<std::string>{"good"}));
    EXPECT_FALSE(fs::exists(huge));
    EXPECT_EQ(Names(Partition("u1")), (std::vector<std::string>{JournalRecordFileName(
                                          MakeEvent("a", "u1", "good", kNow - 1))}));  // the sample went with it
}

TEST_F(FileJournal, OnlyOldTemporaryFilesAreDeleted) {
    ASSERT_TRUE(journal.Append(kEnv, MakeEvent("a", "u1", "kept", kNow), kNow));
    const auto young = Partition("u1") / "0000000000000009-young.event.tmp";
    const auto old = Partition("u1") / "0000000000000009-old.event.tmp";
    const auto otherOld = Partition("u2") / "x.event.tmp";
    fs::create_directories(Partition("u2"));
    for (const auto& path : {young, old, otherOld}) WriteFile(path, {1, 2, 3});
    // 299 seconds old at kNow, one second short of the minimum age; the two files below are 301
    // seconds old.
    SetWrittenAt(young, kNow - FileAnalyticsJournal::TemporaryMinimumAgeMilliseconds + 1'000);
    SetWrittenAt(old, kNow - FileAnalyticsJournal::TemporaryMinimumAgeMilliseconds - 1'000);
    SetWrittenAt(otherOld, kNow - FileAnalyticsJournal::TemporaryMinimumAgeMilliseconds - 1'000);

    // Read cleans u1 only, so u2's old temporary file is still there for the append that follows.
    EXPECT_EQ(journal.Read(kEnv, "u1", kNow, 10).size(), 1u);
    EXPECT_TRUE(fs::exists(young));  // another writer may be writing it
    EXPECT_FALSE(fs::exists(old));

    // Append cleans every partition, and an emptied partition of another user goes with its last file.
    ASSERT_TRUE(journal.Append(kEnv, MakeEvent("a", "u1", "next", kNow), kNow));
    EXPECT_FALSE(fs::exists(Partition("u2")));
    EXPECT_TRUE(fs::exists(young));
    // Two seconds later the young file is 301 seconds old and goes as well. Only the `now`
    // argument moved, not the file's time.
    ASSERT_TRUE(journal.Append(kEnv, MakeEvent("a", "u1", "later", kNow), kNow + 2'000));
    EXPECT_FALSE(fs::exists(young));
}

TEST_F(FileJournal, AnUnusableRootIsAnIoFailure) {
    // A regular file as the root makes creating a partition under it fail, whatever rights the
    // test runs with.
    const auto file = folder.Path() / "not-a-folder";
    WriteFile(file, {0});
    FileAnalyticsJournal broken(file);
    EXPECT_FALSE(broken.Append(kEnv, MakeEvent("a", "u1", "x", kNow), kNow));
    EXPECT_EQ(broken.IoFailureCount(), 1);
    // The partition path is not a directory here, so Read returns early with an empty list instead
    // of throwing.
    EXPECT_TRUE(broken.Read(kEnv, "u1", kNow, 10).empty());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Analytics
