#pragma once

// The players' accounts on the machine's platform stand-in: its accounts file ("accounts.json" in the stand-in's
// state folder, readable by the user only) lists one account per profile, each with a random token of its own.
// The stand-in reads the file again when a log-in names an account it does not know yet.

#include <filesystem>
#include <string>

namespace Quorvane::Pellowick::Apps::Game {

// The token of `account` in `file`, read as JSON by account id. An account not listed is added (a new random
// token, the profile's name as its display name) with every other account kept as it was; the file is written to
// a temporary made 0600 from the start and moved in whole, under a lock beside it ("accounts.json.lock"), so that
// windows starting together each keep theirs. IoError when the file cannot be read or written; ArgumentError when
// it holds no accounts list, or lists the account without a token.
std::string StandinAccountToken(const std::filesystem::path& file, const std::string& account);

// An exclusive lock (flock) on `path` (made 0600 when missing), held until the object goes; IoError when it cannot
// be taken.
class StandinFileLock {
public:
    explicit StandinFileLock(const std::filesystem::path& path);
    StandinFileLock(const StandinFileLock&) = delete;
    StandinFileLock& operator=(const StandinFileLock&) = delete;
    ~StandinFileLock();

private:
    int _fd;
};

}  // namespace Quorvane::Pellowick::Apps::Game
