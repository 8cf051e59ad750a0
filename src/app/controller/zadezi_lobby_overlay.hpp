#pragma once

// The transition overlay a lobby snapshot asks for while a room is entered or recovered: its text and whether it
// can be cancelled, or closed, or the entry failure. Pure: the controller decides when it applies.

#include <cstdint>
#include <string>

#include "app/runtime/zadezi_lobby_snapshot.hpp"

namespace Quorvane::Pellowick::App::Controller {

struct ZadEziLobbyOverlay {
    enum class Kind : std::uint8_t { Closed, Shown, EntryFailure };

    static constexpr const char* EnteringText = "正在进入游戏…";
    static constexpr const char* PreparingText = "正在准备连接…";
    static constexpr const char* SynchronizingText = "正在同步店铺…";
    static constexpr const char* ReconnectingText = "正在恢复连接…";
    static constexpr const char* RestoringText = "正在恢复店铺数据…";

    Kind What = Kind::Closed;
    std::string Text;
    bool Cancellable = false;

    // received × 100 / total in 64 bits, clamped to 0..99; 0 for a total below 1.
    static std::int32_t SynchronizationPercent(std::int64_t received, std::int64_t total) noexcept;
    // The overlay while a room is entered, by the snapshot's flow state.
    static ZadEziLobbyOverlay ForEntry(const App::Runtime::ZadEziLobbySnapshot& snapshot, bool singlePlayer);
    // The text over gameplay while the room is recovered: with the percentage once a total is known.
    static std::string RecoveryText(const App::Runtime::ZadEziLobbySnapshot& snapshot);
};

}  // namespace Quorvane::Pellowick::App::Controller
