#pragma once

// The documents of the crash test: the child saves CrashDocument(1), (2), ...
// in a loop and reports "B <n>" before and "E <n>" after each save on stdout.

#include <cstdint>
#include <string>

#include "content/persistence/documents/save_document.hpp"

namespace Quorvane::Pellowick::Persistence::Testing {

inline constexpr const char* CrashSlotId = "crash-slot";
inline constexpr const char* CrashOwnerId = "crash-owner";

inline Documents::SaveDocument CrashDocument(std::int64_t revision) {
    Documents::SaveDocument document;
    document.Kind = Documents::SaveKind::Store;
    document.SaveId = CrashSlotId;
    document.OwnerPlayerId = CrashOwnerId;
    document.Revision = revision;
    document.SavedAtUnixMilliseconds = revision * 1000;
    const auto mark = std::to_string(revision);
    // Large enough that a kill often lands inside a write.
    document.Sections = {{100, 1, "{\"revision\":" + mark + "}"},
                         {200, 1, "\"" + std::string(64 * 1024, static_cast<char>('a' + revision % 26)) + "\""}};
    return document;
}

}  // namespace Quorvane::Pellowick::Persistence::Testing
