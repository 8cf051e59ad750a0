#pragma once

// The receiving side's floor of a host-originated sample stream. Sequences are the publishing authority's own and
// start again with every new authority or epoch (a restarted or replaced host), so the floor is kept per authority
// and epoch: a sample is taken only when its sequence is above the last one taken from the same authority in the
// same epoch; the first sample of a new authority or epoch starts a new floor.

#include <cstdint>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Client::Replication {

class AuthorityReceiveFloor {
public:
    // Whether the sample is new; when it is, it becomes the floor. Refuses sequence 0 and a sample without an
    // authority (an empty id or epoch 0: no authority is pinned yet).
    bool TryAccept(std::string_view authorityPlayerId, std::uint32_t authorityEpoch, std::uint64_t sequence);
    // Forgets the floor: the next sample is taken whatever its sequence.
    void Reset() noexcept;

    // The last sequence taken (0: none) and whose it is.
    std::uint64_t Floor() const noexcept { return _floor; }
    const std::string& AuthorityPlayerId() const noexcept { return _authority; }
    std::uint32_t AuthorityEpoch() const noexcept { return _epoch; }

private:
    std::string _authority;
    std::uint32_t _epoch = 0;
    std::uint64_t _floor = 0;
};

}  // namespace Quorvane::Pellowick::Client::Replication
