#pragma once

// The journal of critical analytics events on disk: one small checksummed file per event until the backend has
// taken it, so that such events outlive a crash, a kill or a lost connection and a later run sends them.
//
// Layout under the root: one partition folder per (environment, user) (JournalPartitionName), one record file per
// event in it (JournalRecordFileName), written first to the record's name + ".tmp", flushed to the device and
// renamed, so a record appears whole or not at all. At most one damaged record per partition is kept as
// "corrupt.sample". Records expire after seven days; the whole journal holds at most 2,048 records and 4 MiB.
//
// A ".tmp" file is deleted only once it is older than TemporaryMinimumAgeMilliseconds: a younger one may be the
// write of another writer. The journal holds no open files between calls. One thread at a time.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "app/analytics/analytics_journal.hpp"

namespace Quorvane::Pellowick::Analytics {

class FileAnalyticsJournal final : public IAnalyticsJournal {
public:
    static constexpr std::size_t MaximumRecords = 2048;
    static constexpr std::uintmax_t MaximumBytes = 4'194'304;
    static constexpr std::int64_t RetentionMilliseconds = 604'800'000;
    static constexpr std::uintmax_t MaximumRecordFileBytes = 16'384;
    static constexpr std::int64_t TemporaryMinimumAgeMilliseconds = 300'000;
    static constexpr std::string_view RecordExtension = ".event";
    static constexpr std::string_view TemporaryExtension = ".tmp";
    static constexpr std::string_view CorruptSampleName = "corrupt.sample";

    // The root is kept as an absolute path; it is created by the first Append.
    explicit FileAnalyticsJournal(const std::filesystem::path& root);

    // True when the record is on disk afterwards (also when it already was). Refuses an event older than the
    // retention (ExpiredCount) and one that would pass the caps (FullCount); any I/O failure raises
    // IoFailureCount. Never throws.
    bool Append(std::string_view environment, const AnalyticsEvent& event, std::int64_t now) override;
    // Up to `limit` events of (environment, user), oldest first. Damaged records (too long, failing to decode, of
    // another user or under a name that is not their own) are counted in CorruptCount, kept as the partition's
    // "corrupt.sample" and skipped. Failures to read a record (IoFailureCount) or to list the partition pass on.
    std::vector<AnalyticsEvent> Read(std::string_view environment, std::string_view user, std::int64_t now,
                                     std::int32_t limit) override;
    // Deletes the event's record; a missing record is no error.
    void Remove(std::string_view environment, const AnalyticsEvent& event) override;

    const std::filesystem::path& Root() const noexcept { return _root; }
    // Records refused or deleted for age.
    std::int64_t ExpiredCount() const noexcept { return _expired; }
    // Appends refused for capacity.
    std::int64_t FullCount() const noexcept { return _full; }
    // Records found damaged.
    std::int64_t CorruptCount() const noexcept { return _corrupt; }
    // Appends that failed and record reads that failed.
    std::int64_t IoFailureCount() const noexcept { return _ioFailures; }

private:
    std::vector<std::filesystem::path> Clean(const std::filesystem::path& partition, std::int64_t now);
    void Quarantine(const std::filesystem::path& partition, const std::filesystem::path& file, std::uintmax_t size);

    std::filesystem::path _root;
    std::int64_t _expired = 0;
    std::int64_t _full = 0;
    std::int64_t _corrupt = 0;
    std::int64_t _ioFailures = 0;
};

}  // namespace Quorvane::Pellowick::Analytics
