#pragma once

// Follows the revision a replica has applied and classifies incoming commits.

#include <cstdint>

namespace Quorvane::Pellowick::Networking::Protocol {

enum class RevisionObservation : std::int32_t {
    Next = 1,
    DuplicateOrOld = 2,
    Gap = 3,
    Invalid = 4,
};

class RevisionGapResult {
public:
    RevisionGapResult(RevisionObservation observation, std::int64_t appliedRevision, std::int64_t expectedRevision,
                      std::int64_t receivedRevision) noexcept
        : _observation(observation),
          _appliedRevision(appliedRevision),
          _expectedRevision(expectedRevision),
          _receivedRevision(receivedRevision) {}

    RevisionObservation Observation() const noexcept { return _observation; }
    std::int64_t AppliedRevision() const noexcept { return _appliedRevision; }
    std::int64_t ExpectedRevision() const noexcept { return _expectedRevision; }
    std::int64_t ReceivedRevision() const noexcept { return _receivedRevision; }

    friend bool operator==(const RevisionGapResult&, const RevisionGapResult&) = default;

private:
    RevisionObservation _observation;
    std::int64_t _appliedRevision;
    std::int64_t _expectedRevision;
    std::int64_t _receivedRevision;
};

class RevisionGapTracker {
public:
    // Raises ArgumentOutOfRangeError on "appliedRevision" below 0 or at the largest value.
    explicit RevisionGapTracker(std::int64_t appliedRevision = 0);
    void Reset(std::int64_t appliedRevision);

    std::int64_t AppliedRevision() const noexcept { return _appliedRevision; }
    // AppliedRevision + 1; raises OverflowError once the applied revision is the largest value.
    std::int64_t ExpectedRevision() const;

    // Classifies a commit (previous revision, revision); changes nothing and never raises.
    RevisionGapResult Observe(std::int64_t previousRevision, std::int64_t revision) const noexcept;
    // Moves the applied revision on by one; raises InvalidOperationError for any
    // revision other than the expected one.
    void MarkApplied(std::int64_t revision);

private:
    std::int64_t _appliedRevision = 0;
};

}  // namespace Quorvane::Pellowick::Networking::Protocol
