#pragma once

// The host's bounded history of published commits, in revision order, from
// which joining and reconnecting clients catch up. A client that needs commits
// older than the journal holds gets a snapshot instead.

#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "core/protocol/command_messages.hpp"

namespace Quorvane::Pellowick::Server::Replication {

namespace Protocol = Networking::Protocol;

class AuthorityEventJournal {
public:
    static constexpr std::int64_t NoHeldBound = std::numeric_limits<std::int64_t>::max();

    // Raises ArgumentOutOfRangeError naming "maxCommits", "maxUtf8Bytes" or "maxHeldBytes" for a bound below 1.
    // `maxHeldBytes` bounds what the entries' storage reserves (HeldCapacityBytes without the spare entry): as the
    // commits grow, the journal keeps fewer of them instead of more bytes; the newest entry is always kept.
    AuthorityEventJournal(std::int32_t maxCommits, std::int32_t maxUtf8Bytes, std::int64_t maxHeldBytes = NoHeldBound);

    std::int32_t MaxCommits() const noexcept { return _maxCommits; }
    std::int32_t MaxUtf8Bytes() const noexcept { return _maxUtf8Bytes; }
    std::int64_t MaxHeldBytes() const noexcept { return _maxHeldBytes; }
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(_entries.size()); }
    // Sum of the entries' size estimates.
    std::int32_t Utf8Bytes() const noexcept { return static_cast<std::int32_t>(_utf8Bytes); }
    // What the journal's own storage reserves, in bytes: the capacities of its entries' texts and event lists, the
    // spare entry's included (the entry records themselves not counted).
    std::int64_t HeldCapacityBytes() const noexcept;
    // Revision of the oldest / newest entry; 0 when empty.
    std::int64_t OldestRevision() const noexcept;
    std::int64_t LatestRevision() const noexcept;

    // 64 plus, per event, its payload's UTF-8 bytes plus 12.
    static std::int64_t EstimateUtf8Bytes(const Protocol::CommitMessage& commit) noexcept;

    // The estimate Append would store the commit with; copies and changes nothing and raises what Append raises.
    std::int32_t CheckForAppend(const Protocol::CommitMessage& commit) const;
    void ValidateCanAppend(const Protocol::CommitMessage& commit) const;
    // Stores a copy as the newest entry, then drops the oldest entries while a bound is exceeded.
    void Append(const Protocol::CommitMessage& commit);

    // The commits after `appliedRevision`, oldest first. False (and no commits)
    // when the journal no longer reaches back to it. Raises
    // ArgumentOutOfRangeError naming "appliedRevision" for a negative revision.
    bool TryReadAfter(std::int64_t appliedRevision, std::vector<Protocol::CommitMessage>& commits) const;

    void Clear() noexcept;

private:
    struct Entry {
        Protocol::CommitMessage Commit;
        std::int32_t Utf8Bytes = 0;
        std::int64_t HeldBytes = 0;  // what the commit's storage reserved when it was appended
    };

    std::int32_t _maxCommits;
    std::int32_t _maxUtf8Bytes;
    std::int64_t _maxHeldBytes;
    std::deque<Entry> _entries;
    // The entry trimmed last: the next append copies into its storage, so a full journal allocates nothing.
    Entry _spare;
    std::int64_t _utf8Bytes = 0;  // at most the bound once an append has trimmed
    std::int64_t _heldBytes = 0;  // the entries' HeldBytes, the spare's not counted
};

}  // namespace Quorvane::Pellowick::Server::Replication
