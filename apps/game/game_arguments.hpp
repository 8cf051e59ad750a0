#pragma once

// The game's switches and the texts whose glyphs the window's font bakes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game_store.hpp"

namespace Quorvane::Pellowick::Apps::Game {

enum class CaptureMoment { Frame, Customers, Summary };

struct GameCaptureOptions {
    std::int32_t Frames = 0;  // 0: run until the window closes
    std::optional<std::filesystem::path> Screenshot;
    CaptureMoment When = CaptureMoment::Frame;
};

struct GameArguments {
    GameStoreOptions Store;
    GameCaptureOptions Capture;
};

// None with `error` for a malformed switch; unknown switches are left to the engine.
std::optional<GameArguments> ParseGameArguments(const std::vector<std::string>& arguments, std::string& error);

// The packaged tables and the texts of the store's HUD, summary, counters, shelves and tips.
std::vector<std::string> GameFontTexts();

}  // namespace Quorvane::Pellowick::Apps::Game
