/*
 * Carries one profile's personal progress into the account's store. The guards run first and
 * return before anything is written. Then a snapshot of the earlier store is given the account's
 * player id and installed, and only after that is the old folder renamed. This order means a
 * failed rename leaves the progress in both places, not in neither.
 */
#include "app/controller/profile_personal_move.hpp"

#include <system_error>

namespace Quorvane::Pellowick::App::Controller {
namespace {

// The id is repeated in nested parts that may be absent; each one present must change, or the
// profile would name two players.
void RekeyProfileTo(Features::Personal::Shared::PersonalProgressProfile& profile, const std::string& playerId) {
    profile.PlayerId = playerId;
    if (profile.Wardrobe) {
        profile.Wardrobe->PlayerId = playerId;
        if (profile.Wardrobe->Look) profile.Wardrobe->Look->PlayerId = playerId;
    }
    if (profile.Coupons) profile.Coupons->PlayerId = playerId;
}

ProfilePersonalMove KeptBecause(std::string why) { return {ProfilePersonalMove::Outcome::Kept, std::move(why)}; }

}  // namespace

ProfilePersonalMove MoveProfilePersonalIn(Features::Personal::Storage::PersonalProgressStore& earlier,
                                          const std::filesystem::path& earlierDirectory,
                                          Features::Personal::Sync::PersonalProgressService& account) {
    if (!earlier.HasFiles()) return {};
    if (!account.Ready() || account.IsBusy() || account.Conflict()) {
        return KeptBecause("the account's personal progress is not prepared yet");
    }
    auto snapshot = earlier.Capture();
    if (snapshot.Unsettled()) return KeptBecause("the profile's personal progress holds an unsettled operation");
    auto& target = account.Store();
    const auto held = target.Capture();
    // Revision 0 stands for a file never written; waiting gifts or an unsettled operation also
    // count as the account's own progress.
    if (held.Profile.Revision != 0 || !target.LoadGifts().empty() || held.Unsettled()) {
        return KeptBecause("the account has personal progress of its own");
    }
    RekeyProfileTo(snapshot.Profile, target.PlayerId());
    // The account's own (empty) files are kept as recovery copies; the cloud copy follows at the next save.
    target.Install(snapshot, std::nullopt, target.CloudBase());
    auto aside = earlierDirectory;
    aside += ProfilePersonalMovedSuffix;
    std::error_code error;
    if (std::filesystem::exists(aside, error)) {
        // Looks for a free name: when ".moved-to-account" is taken it tries ".moved-to-account-2",
        // then "-3". An error from `exists` ends the search and leaves the rename to report the
        // outcome.
        for (int n = 2; std::filesystem::exists(aside, error); ++n) {
            aside = earlierDirectory;
            aside += std::string(ProfilePersonalMovedSuffix) + "-" + std::to_string(n);
        }
    }
    std::filesystem::rename(earlierDirectory, aside, error);
    if (error) {
        // The account holds the progress now, so a later start finds progress of its own and keeps this file.
        return {ProfilePersonalMove::Outcome::Moved,
                "the profile's folder stays where it was (" + error.message() + ")"};
    }
    return {ProfilePersonalMove::Outcome::Moved, aside.string()};
}

}  // namespace Quorvane::Pellowick::App::Controller
