/*
 * Settles a window's player id, either by checking a given one or by walking numbered slot folders
 * until one can be locked. The lock's descriptor moves into the returned identity, and closing it
 * is what frees the slot. Resolve reads and writes a slot's id file only while holding that slot's
 * lock, so two windows cannot both make an id for it.
 */
#include "platform/game_player_id.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/crypto/random.hpp"
#include "session/store_room/store_room_device.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

constexpr const char* IdFile = "player-id";
constexpr const char* LockFile = "lock";

std::optional<std::string> ReadId(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // WriteId ends the file with a newline, which IsValidId would refuse; untrimmed, each run
    // would make a new id.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    // An empty or damaged file counts as no id, so Resolve writes a fresh one over it.
    return GamePlayerIdentity::IsValidId(text) ? std::optional<std::string>(text) : std::nullopt;
}

// Written beside and renamed over, so a reader never sees half an id.
bool WriteId(const std::filesystem::path& file, const std::string& id) {
    const auto partial = std::filesystem::path(file).concat(".partial");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << id << '\n';
        // A full disk shows up here, before the rename, and the earlier id file stays as it was.
        if (!out.flush()) {
            return false;
        }
    }
    std::error_code failure;
    std::filesystem::rename(partial, file, failure);
    return !failure;
}

}  // namespace

bool GamePlayerIdentity::IsValidId(std::string_view id) noexcept {
    if (id.empty() || id.size() > MaxIdLength || id == Session::StoreRoom::StoreRoomHostPlayerId) {
        return false;
    }
    for (const char c : id) {
        // Spelled-out ranges do not depend on the locale, and the bytes of a non-ASCII UTF-8
        // character fall outside them.
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '_' || c == '-';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

std::filesystem::path GamePlayerIdentity::DefaultProfiles() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
        return std::filesystem::path(data) / "pellowick";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return std::filesystem::path(home) / ".local" / "share" / "pellowick";
    }
    return std::filesystem::temp_directory_path() / "pellowick";
}

std::optional<GamePlayerIdentity> GamePlayerIdentity::Resolve(const std::optional<std::string>& given,
                                                              const std::filesystem::path& profiles,
                                                              std::string& error) {
    if (given) {
        if (!IsValidId(*given)) {
            error = "--pwk-player-id= takes 1 to 64 of A-Z a-z 0-9 . _ - (and not the host's id).";
            return std::nullopt;
        }
        // With -1 for the lock the destructor has nothing to close.
        return GamePlayerIdentity(*given, {}, -1);
    }
    for (int index = 1; index <= ProfileSlots; ++index) {
        const auto slot = profiles / "players" / std::to_string(index);
        std::error_code failure;
        std::filesystem::create_directories(slot, failure);
        if (failure) {
            error = "The profile folder " + slot.string() + " cannot be made: " + failure.message();
            return std::nullopt;
        }
        // Close-on-exec matters: a program started from this process would otherwise inherit the
        // descriptor and could keep the slot locked after the window ends.
        const int lock = ::open((slot / LockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock < 0) {
            error = "The profile slot " + slot.string() + " cannot be locked.";
            return std::nullopt;
        }
        // Does not wait for a taken slot: with 1 and 2 held, the loop goes on to 3. The lock
        // belongs to this one open, so a second Resolve in the same process also moves on.
        if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
            ::close(lock);  // another window holds this slot
            continue;
        }
        auto id = ReadId(slot / IdFile);
        if (!id) {
            // 7 characters and up to 16 more make at most 23, well within MaxIdLength.
            id = "player-" + Crypto::NewGuidHex().substr(0, 16);
            if (!WriteId(slot / IdFile, *id)) {
                ::close(lock);
                error = "The player id cannot be kept in " + slot.string() + ".";
                return std::nullopt;
            }
        }
        return GamePlayerIdentity(std::move(*id), slot, lock);
    }
    error = "Every profile slot under " + profiles.string() + " is in use; give --pwk-player-id=.";
    return std::nullopt;
}

GamePlayerIdentity::GamePlayerIdentity(GamePlayerIdentity&& other) noexcept
    : _id(std::move(other._id)), _slot(std::move(other._slot)), _lock(other._lock) {
    // The temporary Resolve returns from is destroyed right after the move; still holding the
    // descriptor, it would close it and free the slot.
    other._lock = -1;
}

GamePlayerIdentity& GamePlayerIdentity::operator=(GamePlayerIdentity&& other) noexcept {
    if (this != &other) {
        // The slot held so far is given up first, or its descriptor would leak and keep it locked.
        if (_lock >= 0) {
            ::close(_lock);
        }
        _id = std::move(other._id);
        _slot = std::move(other._slot);
        _lock = other._lock;
        other._lock = -1;
    }
    return *this;
}

GamePlayerIdentity::~GamePlayerIdentity() {
    if (_lock >= 0) {
        ::close(_lock);
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
