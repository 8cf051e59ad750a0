/*
 * Runs the reconciler's decision over a table with a row for each outcome and for each kind of
 * mismatch.
 */
#include "content/persistence/reconciliation/save_reconciler.hpp"

#include <gtest/gtest.h>

namespace Quorvane::Pellowick::Persistence::Reconciliation {
namespace {

using Cloud::CloudSaveMetadata;
using Action = SaveReconciliationAction;

// The defaults describe one and the same save, so a row spells out only what it varies.
CloudSaveMetadata Meta(std::int64_t revision, std::string digest = "abc", std::string saveId = "store",
                       std::string owner = "p1") {
    return {"slot", std::move(saveId), std::move(owner), revision, 0, std::move(digest)};
}

TEST(SaveReconcilerTest, DecisionTable) {
    const std::optional<CloudSaveMetadata> none;
    // The rows with "other" and "P1" have local revision 5 against 1, which would mean an upload
    // if revisions were compared first. "P1" also shows that owners differ by letter case, while
    // digests do not.
    const struct {
        std::optional<CloudSaveMetadata> Local, Cloud;
        Action Expected;
    } cases[] = {
        {none, none, Action::None},
        {none, Meta(1), Action::DownloadCloud},
        {Meta(1), none, Action::UploadLocal},
        {Meta(5), Meta(1, "abc", "other"), Action::Conflict},
        {Meta(5), Meta(1, "abc", "store", "P1"), Action::Conflict},
        {Meta(5), Meta(4), Action::UploadLocal},
        {Meta(4), Meta(5), Action::DownloadCloud},
        {Meta(4, "ABCdef"), Meta(4, "abcDEF"), Action::AlreadySynchronized},
        {Meta(4, "abc"), Meta(4, "abd"), Action::Conflict},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SaveReconciler::Decide(c.Local, c.Cloud), c.Expected);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Persistence::Reconciliation
