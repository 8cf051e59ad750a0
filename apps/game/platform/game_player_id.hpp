#pragma once

// The player id of a joining window. Every process needs its own, or a third
// window would take the second one's seat: `--pwk-player-id=` names it;
// without it the window takes the first free profile slot under the profile
// folder (`<profiles>/players/1`, `2`, ...: a slot is held by a lock for the
// process's life) and uses the id kept there, made once at random. So one
// profile keeps its id from run to run, and windows running at once differ.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Apps::Game {

class GamePlayerIdentity {
public:
    static constexpr std::size_t MaxIdLength = 64;
    static constexpr int ProfileSlots = 16;

    // 1 to 64 of A-Z a-z 0-9 '.' '_' '-', and not the host's own id.
    static bool IsValidId(std::string_view id) noexcept;
    // `given` when set (checked with IsValidId); else the id of the first free slot under `profiles` (created
    // when missing). None with `error` for an invalid id, a folder that cannot be written or no free slot.
    static std::optional<GamePlayerIdentity> Resolve(const std::optional<std::string>& given,
                                                     const std::filesystem::path& profiles, std::string& error);
    // The profile folder: $XDG_DATA_HOME/pellowick, else ~/.local/share/pellowick, else under the temporary folder.
    static std::filesystem::path DefaultProfiles();

    GamePlayerIdentity(GamePlayerIdentity&& other) noexcept;
    GamePlayerIdentity& operator=(GamePlayerIdentity&& other) noexcept;
    GamePlayerIdentity(const GamePlayerIdentity&) = delete;
    GamePlayerIdentity& operator=(const GamePlayerIdentity&) = delete;
    // Frees the slot.
    ~GamePlayerIdentity();

    const std::string& Id() const noexcept { return _id; }
    // The slot's folder; empty for an id given by switch.
    const std::filesystem::path& Slot() const noexcept { return _slot; }

private:
    GamePlayerIdentity(std::string id, std::filesystem::path slot, int lock) noexcept
        : _id(std::move(id)), _slot(std::move(slot)), _lock(lock) {}

    std::string _id;
    std::filesystem::path _slot;
    int _lock = -1;
};

}  // namespace Quorvane::Pellowick::Apps::Game
