#pragma once

// The checks every store-day state passes before a replica takes it, from a
// snapshot or from a commit.

#include "features/store_day/shared/store_day_records.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

// Raises InvalidOperationError with the failed rule's message ("Store day snapshot is
// invalid.", "Invalid next day vote state.", "Invalid next day countdown.", "Invalid next
// day voter.", "Invalid next day vote.", "Revenue is ahead of the day.", "Settlement does
// not belong to a completed day.") and lets the records' own validation failures through.
void ValidateStoreDayState(const Shared::StoreDaySnapshotDto& state);

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
