/*
 * Picks the action for two copies of a save by ruling out cases in a fixed order: a missing copy,
 * a different identity, a different revision, and last a different digest.
 */
#include "content/persistence/reconciliation/save_reconciler.hpp"

#include <algorithm>
#include <string_view>

namespace Quorvane::Pellowick::Persistence::Reconciliation {
namespace {

// Folds only A to Z, whatever the locale. The size check must come first, since std::equal would
// read past the end of a shorter b.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

SaveReconciliationAction SaveReconciler::Decide(const std::optional<Cloud::CloudSaveMetadata>& local,
                                                const std::optional<Cloud::CloudSaveMetadata>& cloud) noexcept {
    if (!local) {
        return cloud ? SaveReconciliationAction::DownloadCloud : SaveReconciliationAction::None;
    }
    if (!cloud) {
        return SaveReconciliationAction::UploadLocal;
    }
    // Must precede the revision checks: revisions of two different saves say nothing about which
    // is newer.
    if (local->SaveId() != cloud->SaveId() || local->OwnerPlayerId() != cloud->OwnerPlayerId()) {
        return SaveReconciliationAction::Conflict;
    }
    if (local->Revision() > cloud->Revision()) {
        return SaveReconciliationAction::UploadLocal;
    }
    if (cloud->Revision() > local->Revision()) {
        return SaveReconciliationAction::DownloadCloud;
    }
    // At equal revisions with different content neither copy is newer, so no side is chosen.
    return EqualsIgnoringAsciiCase(local->PayloadSha256(), cloud->PayloadSha256())
               ? SaveReconciliationAction::AlreadySynchronized
               : SaveReconciliationAction::Conflict;
}

}  // namespace Quorvane::Pellowick::Persistence::Reconciliation
