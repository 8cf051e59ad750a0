/*
 * Keeps analytics events as files and uses the file system as the only index: between calls the
 * object holds just the root path and four counters. Append walks the partitions under the root,
 * lets Clean delete what is too old, checks the totals against the caps and then writes under a
 * temporary name. Read lists one partition through Clean, decodes records in name order and hands
 * damaged ones to Quarantine. Read leaves good records in place, so the same events come back
 * until the caller passes them to Remove.
 */
#include "app/analytics/file_analytics_journal.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Analytics {
namespace {

namespace fs = std::filesystem;

// now - then > age, without overflow for any two 64-bit values.
bool OlderThan(std::int64_t then, std::int64_t now, std::int64_t age) noexcept {
    // A stamp ahead of the clock counts as not old, so a clock that was set back does not expire
    // newer records.
    if (then >= now) return false;
    // Unsigned subtraction gives the exact distance where the signed one could overflow. The
    // comparison is strict: with an age of 300'000, a distance of 300'000 is not older and 300'001
    // is. The age must not be negative.
    return static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(then) > static_cast<std::uint64_t>(age);
}

std::optional<std::int64_t> UnixMilliseconds(fs::file_time_type time) {
    try {
        const auto system = std::chrono::file_clock::to_sys(time);
        return std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch()).count();
    } catch (...) {
        return std::nullopt;
    }
}

// The part before the first dash must be a number from end to end: "0000000000000009-old.event"
// gives 9, while "x9-a.event" or a name without a dash gives nothing.
std::optional<std::int64_t> StampOf(const std::string& name) {
    const auto dash = name.find('-');
    if (dash == std::string::npos) return std::nullopt;
    std::int64_t stamp = 0;
    const auto* first = name.data();
    const auto* last = name.data() + dash;
    const auto [end, error] = std::from_chars(first, last, stamp);
    if (error != std::errc() || end != last) return std::nullopt;
    return stamp;
}

// Owns one descriptor, so the paths that leave through Fail still close it. A negative value, from
// a failed open or after Release, is not closed.
class Descriptor {
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor() {
        if (_fd >= 0) ::close(_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const noexcept { return _fd; }
    int Release() noexcept { return std::exchange(_fd, -1); }

private:
    int _fd;
};

[[noreturn]] void Fail(const std::string& what, const fs::path& path, int error) {
    throw Foundation::IoError(what + " '" + path.string() + "': " + std::strerror(error));
}

// Writes `bytes` to `temporary` under an exclusive lock, flushes it to the device and renames it to `target`.
void WriteDurably(const fs::path& temporary, const fs::path& target, const std::vector<std::uint8_t>& bytes) {
    // O_TRUNC is left out on purpose: a file left by a killed writer is reopened with its old
    // bytes, which go only once the lock is held. O_NOFOLLOW makes the open fail when the name is
    // a symbolic link.
    Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (file.Get() < 0) Fail("Cannot create analytics record", temporary, errno);
    // Truncated only under the lock, so a second writer of the same record never cuts the first one's bytes.
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) Fail("Analytics record is being written", temporary, errno);
    if (::ftruncate(file.Get(), 0) != 0) Fail("Cannot truncate analytics record", temporary, errno);
    std::size_t written = 0;
    // write may accept fewer bytes than asked, so the loop continues from `written`; an
    // interrupted call repeats the same part.
    while (written < bytes.size()) {
        const auto step = ::write(file.Get(), bytes.data() + written, bytes.size() - written);
        if (step < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot write analytics record", temporary, errno);
        }
        written += static_cast<std::size_t>(step);
    }
    // The bytes must reach the device before the rename, or a crash could leave the final name on
    // incomplete content.
    if (::fsync(file.Get()) != 0) Fail("Cannot flush analytics record", temporary, errno);
    // Release gives up ownership first, so the result of close can be checked without the
    // destructor closing the same number again.
    if (::close(file.Release()) != 0) Fail("Cannot close analytics record", temporary, errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0) Fail("Cannot rename analytics record", target, errno);
    // The rename itself reaches the device with the folder.
    Descriptor folder(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0) ::fsync(folder.Get());
}

// The whole file, or nothing when it no longer exists. IoError for any other failure or a file that grew past
// `limit` since it was measured.
std::optional<std::vector<std::uint8_t>> ReadWhole(const fs::path& path, std::uintmax_t limit) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (file.Get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        Fail("Cannot open analytics record", path, errno);
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[4096];
    for (;;) {
        const auto step = ::read(file.Get(), buffer, sizeof buffer);
        if (step < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot read analytics record", path, errno);
        }
        if (step == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + step);
        // Checked after each chunk, so a growing file costs at most one 4,096-byte buffer beyond
        // the limit.
        if (bytes.size() > limit) Fail("Analytics record grew while read", path, EFBIG);
    }
    return bytes;
}

}  // namespace

FileAnalyticsJournal::FileAnalyticsJournal(const fs::path& root) {
    std::error_code error;
    // An absolute root keeps the journal in one place when the working directory changes later. If
    // it cannot be resolved, the path is used as given.
    _root = fs::absolute(root, error);
    if (error) _root = root;
}

// Deletes expired records and old temporary files, then returns the remaining records sorted by
// name. Throws when the partition cannot be listed: Append turns that into a failure count, Read
// passes it on.
std::vector<fs::path> FileAnalyticsJournal::Clean(const fs::path& partition, std::int64_t now) {
    std::vector<fs::path> records;
    for (const auto& entry : fs::directory_iterator(partition)) {
        std::error_code error;
        if (!entry.is_regular_file(error)) continue;
        const auto& path = entry.path();
        const auto extension = path.extension();
        if (extension == TemporaryExtension) {
            const auto written = entry.last_write_time(error);
            const auto stamp = error ? std::nullopt : UnixMilliseconds(written);
            // Temporary files are judged by their write time, not by the stamp in their name,
            // because an old event may be in the middle of being written now. A file whose time
            // cannot be read stays.
            if (stamp && OlderThan(*stamp, now, TemporaryMinimumAgeMilliseconds)) fs::remove(path, error);
            continue;
        }
        if (extension != RecordExtension) continue;
        const auto stamp = StampOf(path.filename().string());
        // A record whose name has no readable stamp is kept in the list; Read then finds that its
        // name does not match its content.
        if (stamp && OlderThan(*stamp, now, RetentionMilliseconds)) {
            // remove returns false without an error when the file was already gone; that record is
            // dropped from the list but not counted as expired.
            if (fs::remove(path, error)) ++_expired;
            // A record that could not be deleted stays in the list and so still counts toward the
            // cap.
            if (!error) continue;
        }
        records.push_back(path);
    }
    // Stamps are padded to 16 digits, so text order is time order. Records with equal stamps
    // follow the hash in their names, not the order of appending.
    std::sort(records.begin(), records.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    return records;
}

bool FileAnalyticsJournal::Append(std::string_view environment, const AnalyticsEvent& event, std::int64_t now) {
    // Checked before the disk is touched, so a refused event leaves no partition folder behind.
    if (OlderThan(event.Timestamp, now, RetentionMilliseconds)) {
        ++_expired;
        return false;
    }
    try {
        const auto partition = _root / JournalPartitionName(environment, event.UserId);
        const auto target = partition / JournalRecordFileName(event);
        fs::create_directories(partition);
        // Comes before the caps, so repeating an append succeeds even when the journal is full.
        if (fs::exists(target)) return true;

        std::size_t records = 0;
        std::uintmax_t bytes = 0;
        for (const auto& entry : fs::directory_iterator(_root)) {
            std::error_code error;
            // is_directory follows links, so the second test is what keeps the clean-up from
            // deleting files in a folder elsewhere.
            if (!entry.is_directory(error) || entry.is_symlink(error)) continue;
            const auto& folder = entry.path();
            records += Clean(folder, now).size();
            // Runs after Clean, so deleted files no longer count. Temporary files and the damaged
            // sample add to the bytes but not to the number of records.
            for (const auto& file : fs::directory_iterator(folder)) {
                if (file.is_regular_file(error)) {
                    const auto size = file.file_size(error);
                    if (!error) bytes += size;
                }
            }
            // The event's own partition stays even when empty, since the record is about to be
            // written into it.
            if (folder != partition && fs::is_empty(folder, error) && !error) fs::remove(folder, error);
        }

        const auto record = EncodeJournalRecord(event);
        // With 2,047 records one more fits and makes 2,048; a total of exactly MaximumBytes is
        // still accepted.
        if (records >= MaximumRecords || bytes + record.size() > MaximumBytes) {
            ++_full;
            return false;
        }
        auto temporary = target;
        temporary += TemporaryExtension;
        WriteDurably(temporary, target, record);
        return true;
    } catch (...) {
        ++_ioFailures;
        return false;
    }
}

std::vector<AnalyticsEvent> FileAnalyticsJournal::Read(std::string_view environment, std::string_view user,
                                                       std::int64_t now, std::int32_t limit) {
    std::vector<AnalyticsEvent> events;
    const auto partition = _root / JournalPartitionName(environment, user);
    if (!fs::is_directory(partition)) return events;
    const auto records = Clean(partition, now);
    for (const auto& path : records) {
        // Counts decoded events, so damaged records do not use up the limit. A limit of zero or
        // less returns no events, though Clean has already run.
        if (static_cast<std::int64_t>(events.size()) >= limit) break;
        std::error_code error;
        const auto size = fs::file_size(path, error);
        if (error) {
            if (error == std::errc::no_such_file_or_directory) continue;  // removed since it was listed
            ++_ioFailures;
            throw Foundation::IoError("Cannot measure analytics record '" + path.string() + "': " + error.message());
        }
        std::optional<AnalyticsEvent> event;
        if (size <= MaximumRecordFileBytes) {
            std::optional<std::vector<std::uint8_t>> bytes;
            try {
                // The limit is passed again because the file may have grown since it was measured.
                bytes = ReadWhole(path, MaximumRecordFileBytes);
            } catch (...) {
                ++_ioFailures;
                throw;
            }
            if (!bytes) continue;
            event = DecodeJournalRecord(*bytes);
        }
        // A file above the size limit was never read and arrives here without an event. Decoding
        // has already checked the timestamp, so building the expected name does not throw.
        const bool damaged =
            !event || event->UserId != user || JournalRecordFileName(*event) != path.filename().string();
        if (damaged) {
            Quarantine(partition, path, size);
            continue;
        }
        events.push_back(std::move(*event));
    }
    return events;
}

void FileAnalyticsJournal::Quarantine(const fs::path& partition, const fs::path& file, std::uintmax_t size) {
    ++_corrupt;
    std::error_code error;
    // The previous sample goes first even if the new file is too long to be kept, so an oversized
    // record leaves the partition without a sample.
    fs::remove(partition / CorruptSampleName, error);
    if (size <= MaximumRecordFileBytes) {
        fs::rename(file, partition / CorruptSampleName, error);
        if (!error) return;
    }
    // Reached for an oversized file or a failed rename. If this deletion fails too, the file stays
    // and the next Read that reaches it counts it again.
    fs::remove(file, error);
}

// Finds the file from the user, name, id and timestamp alone; the other fields need not match.
// Errors other than an absent file are thrown and change no counter.
void FileAnalyticsJournal::Remove(std::string_view environment, const AnalyticsEvent& event) {
    fs::remove(_root / JournalPartitionName(environment, event.UserId) / JournalRecordFileName(event));
}

}  // namespace Quorvane::Pellowick::Analytics
