/*
 * Checks the tracker in two parts: a table of commits classified against a fixed applied revision,
 * then the calls that move or refuse to move that revision. The second test uses one tracker
 * throughout, so its steps depend on their order.
 */
#include "core/protocol/revision_gap_tracker.hpp"

#include "core/foundation/errors.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

namespace Quorvane::Pellowick::Networking::Protocol {
namespace {

TEST(RevisionGapTrackerTest, ClassifiesCommitsAgainstTheAppliedRevision) {
    using O = RevisionObservation;
    const RevisionGapTracker tracker(5);
    // With 5 applied, (6, 7) is a Gap because 6 was never applied, and (4, 9) because it does not
    // start at 5. (-1, 0) ascends but has a negative start.
    const std::tuple<std::int64_t, std::int64_t, O> cases[] = {
        {5, 6, O::Next},
        {5, 7, O::Gap},
        {6, 7, O::Gap},
        {4, 5, O::DuplicateOrOld},
        {3, 4, O::DuplicateOrOld},
        {7, 7, O::Invalid},
        {-1, 0, O::Invalid},
        {8, 6, O::Invalid},
        {4, 9, O::Gap},
    };
    for (const auto& [previous, revision, expected] : cases) {
        const auto result = tracker.Observe(previous, revision);
        // Compares the whole result, so the reported applied 5 and expected 6 are checked for
        // invalid commits too.
        EXPECT_EQ(result, RevisionGapResult(expected, 5, 6, revision)) << previous << "," << revision;
    }
    EXPECT_EQ(tracker.AppliedRevision(), 5) << "observing changes nothing";
}

TEST(RevisionGapTrackerTest, MarkAppliedAndRanges) {
    RevisionGapTracker tracker(5);
    // Catches by hand to compare the message; ADD_FAILURE covers the case where nothing is thrown.
    try {
        tracker.MarkApplied(7);
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_EQ(error.Message(), "Revision 7 is not the expected revision 6.");
    }
    tracker.MarkApplied(6);
    EXPECT_EQ(tracker.AppliedRevision(), 6);
    EXPECT_EQ(tracker.ExpectedRevision(), 7);

    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    for (const std::int64_t bad : {std::int64_t{-1}, max}) {
        EXPECT_THROW(RevisionGapTracker{bad}, Foundation::ArgumentOutOfRangeError);
        EXPECT_THROW(tracker.Reset(bad), Foundation::ArgumentOutOfRangeError);
    }
    // The refused Reset calls must not have changed the revision.
    EXPECT_EQ(tracker.AppliedRevision(), 6);

    // Reset does not accept the largest value itself, so the test reaches it by one last
    // MarkApplied.
    tracker.Reset(max - 1);
    tracker.MarkApplied(max);
    EXPECT_THROW((void)tracker.ExpectedRevision(), Foundation::OverflowError);
    EXPECT_EQ(tracker.Observe(max - 1, max).Observation(), RevisionObservation::DuplicateOrOld)
        << "observing never raises, even at the end of the range";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Protocol
