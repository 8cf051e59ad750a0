#pragma once

// Earlier versions kept the personal progress of the window's single-player store in the profile's own folder
// (profiles/<name>/personal/PersonalProgress, under the development host's id "host"), apart from the signed-in
// account's personal file: what a player earned there never reached the account, and what the account holds
// (gift-code coupons, outfits won in rooms) was missing there. MoveProfilePersonalIn brings that file's progress
// into the account's file once and sets the profile's folder aside, renamed but readable. Conservative: nothing
// is moved while the account's progress is not prepared, while the profile's file holds an unsettled operation,
// or when the account already has progress of its own (both files are then kept as they are). Main thread.

#include <filesystem>
#include <string>

#include "features/personal/storage/personal_progress_store.hpp"
#include "features/personal/sync/personal_progress_service.hpp"

namespace Quorvane::Pellowick::App::Controller {

struct ProfilePersonalMove {
    enum class Outcome { Nothing, Moved, Kept };
    Outcome Result = Outcome::Nothing;
    // Why a file was kept, or where the profile's folder was set aside.
    std::string Detail;
};

// The player id the profile's own file was kept under.
inline constexpr const char* ProfilePersonalPlayerId = "host";
// The suffix the profile's folder is renamed with once its progress is in the account's file.
inline constexpr const char* ProfilePersonalMovedSuffix = ".moved-to-account";

// `earlier`: the profile's file, opened over `earlierDirectory` (its folder) for ProfilePersonalPlayerId with the
// store's rules; `account`: the signed-in account's personal progress. Moved: the account's file holds the
// profile's progress under the account's player (its own earlier files kept as recovery copies) and
// `earlierDirectory` is renamed with ProfilePersonalMovedSuffix. Raises with the files' errors.
ProfilePersonalMove MoveProfilePersonalIn(Features::Personal::Storage::PersonalProgressStore& earlier,
                                          const std::filesystem::path& earlierDirectory,
                                          Features::Personal::Sync::PersonalProgressService& account);

}  // namespace Quorvane::Pellowick::App::Controller
