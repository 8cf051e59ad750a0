/*
 * Keeps one number, the last applied revision, and judges commits against it. Observe classifies
 * without moving the number, so a caller that applies a commit must call MarkApplied afterwards.
 * MarkApplied advances by exactly one, and Reset jumps to a new starting point.
 */
#include "core/protocol/revision_gap_tracker.hpp"

#include "core/foundation/errors.hpp"

#include <limits>
#include <string>

namespace Quorvane::Pellowick::Networking::Protocol {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// The largest value is refused as a start because no revision could follow it.
void CheckAppliedRevision(std::int64_t appliedRevision) {
    if (appliedRevision < 0 || appliedRevision == kMax) {
        throw Foundation::ArgumentOutOfRangeError("appliedRevision", appliedRevision,
                                                  "An applied revision must be between 0 and 9223372036854775806.");
    }
}

}  // namespace

RevisionGapTracker::RevisionGapTracker(std::int64_t appliedRevision) : _appliedRevision(appliedRevision) {
    CheckAppliedRevision(appliedRevision);
}

void RevisionGapTracker::Reset(std::int64_t appliedRevision) {
    // Checked before the assignment, so a refused value leaves the tracker as it was.
    CheckAppliedRevision(appliedRevision);
    _appliedRevision = appliedRevision;
}

std::int64_t RevisionGapTracker::ExpectedRevision() const {
    if (_appliedRevision == kMax) {
        throw Foundation::OverflowError();
    }
    return _appliedRevision + 1;
}

RevisionGapResult RevisionGapTracker::Observe(std::int64_t previousRevision, std::int64_t revision) const noexcept {
    const std::int64_t applied = _appliedRevision;
    // Saturates at the largest value instead of overflowing: observing input never raises.
    const std::int64_t expected = applied == kMax ? kMax : applied + 1;
    RevisionObservation observation;
    // A commit must lead upwards from a revision of at least 0: (7, 7) and (-1, 0) are both
    // Invalid.
    if (!(previousRevision < revision && previousRevision >= 0 && revision >= 0)) {
        observation = RevisionObservation::Invalid;
    } else if (applied < revision && previousRevision == applied) {
        // With 5 applied, (5, 6) is Next and (5, 7) is a Gap, although both start from the applied
        // revision.
        observation = revision == expected ? RevisionObservation::Next : RevisionObservation::Gap;
    } else {
        // With 5 applied, (4, 9) is a Gap and (3, 4) is DuplicateOrOld. At the largest applied
        // value no revision is higher, so a valid commit ends here as old.
        observation = applied < revision ? RevisionObservation::Gap : RevisionObservation::DuplicateOrOld;
    }
    return RevisionGapResult(observation, applied, expected, revision);
}

void RevisionGapTracker::MarkApplied(std::int64_t revision) {
    // Raises OverflowError at the end of the range, before the comparison.
    const std::int64_t expected = ExpectedRevision();
    if (revision != expected) {
        throw Foundation::InvalidOperationError("Revision " + std::to_string(revision) +
                                                " is not the expected revision " + std::to_string(expected) + ".");
    }
    _appliedRevision = revision;
}

}  // namespace Quorvane::Pellowick::Networking::Protocol
