#pragma once

// Type ids of the construction commands, commit event, snapshot and save sections, the trailer preset
// command's contract, and the limits the authority puts on request and lease ids and on poses.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "features/construction/shared/construction_records.hpp"

namespace Quorvane::Pellowick::Construction::Shared {

struct ConstructionWireTypeIds {
    static constexpr std::uint16_t PlaceCommand = 240;
    static constexpr std::uint16_t MoveCommand = 241;
    static constexpr std::uint16_t SellCommand = 242;
    static constexpr std::uint16_t PurchaseExpansionCommand = 243;
    static constexpr std::uint16_t MovePreviewCommand = 244;
    static constexpr std::uint16_t SchemaVersion = 3;  // the five commands, event 330 and snapshot 440
    static constexpr std::uint16_t CommitEvent = 330;
    static constexpr std::uint16_t Snapshot = 440;
    static constexpr std::uint16_t SaveSection = 110;  // schema ConstructionStoreSaveDto::SchemaVersion
};

struct TrailerPresetContract {
    static constexpr std::uint16_t Command = 245;
    static constexpr std::uint16_t Schema = 1;
    static constexpr std::string_view StageComplete = "trailer.stage-complete";
    static constexpr std::int32_t LastStage = 13;
    static constexpr std::int64_t CashFloorCents = 30'000'000;
};

struct ConstructionWireContract {
    static constexpr std::size_t MaximumIdUtf16Units = 128;
    static constexpr std::size_t MaximumTransactionIdUtf8Bytes = 128;
    static constexpr std::string_view InvalidRequestJson = "Construction request JSON is invalid.";
    // Pose cells a request may name; every placement area lies well inside.
    static constexpr std::int32_t MaximumPoseCell = 10'000;

    // A request id (or a move-lease request's lease id) the authority accepts: not blank and at most
    // 128 UTF-16 code units.
    static bool IsAcceptedId(std::string_view id) noexcept;
    // A request id that also serves as an economy transaction id: accepted and at most 128 bytes of UTF-8.
    static bool IsAcceptedTransactionId(std::string_view id) noexcept;
    // Both pose cells within ±MaximumPoseCell.
    static bool IsAcceptedPose(const GridPoseDto& pose) noexcept;
    // The pose with its turns brought into 0..3.
    static GridPoseDto Normalized(const GridPoseDto& pose);
};

}  // namespace Quorvane::Pellowick::Construction::Shared
