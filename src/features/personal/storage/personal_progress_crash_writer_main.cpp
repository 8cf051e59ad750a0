// The kill-loop test's child: writes the personal progress file in a loop until it is killed.
// Usage: personal_progress_crash_writer <directory>; the save keys come from the environment. Prints
// "B <n>" before and "E <n>" after each write of labour experience n.

#include <cstdio>
#include <exception>

#include "content/persistence/game/save_key_settings.hpp"
#include "features/personal/storage/personal_store_fixtures_for_tests.hpp"

namespace Personal = Quorvane::Pellowick::Features::Personal;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: personal_progress_crash_writer <directory>\n");
        return 2;
    }
    try {
        using Quorvane::Pellowick::Game::Persistence::SaveKeySettings;
        auto store =
            Personal::Testing::OpenStore(argv[1], SaveKeySettings::Load(SaveKeySettings::ProcessEnvironment()));
        auto snapshot = store->Capture();
        // Large enough that a kill often lands inside a write.
        Personal::Storage::GiftLedgers ledgers;
        for (int i = 0; i < 8; ++i) {
            Personal::Storage::AccountGiftRecord record;
            Personal::Storage::GiftJournal journal;
            journal.RequestId = std::string(31, 'a') + static_cast<char>('0' + i);
            journal.PlayerId = store->AccountId();
            journal.StoreKey = Personal::Storage::GiftLedger::AccountGiftStoreKey();
            journal.CodeHash = std::string(63, 'c') + static_cast<char>('0' + i);
            journal.Response = std::string(16'000, 'r');
            journal.RequestedUtc = 1;
            record.Journal = std::move(journal);
            ledgers.Gifts.push_back(std::move(record));
        }
        Personal::Storage::GiftLedger::Write(snapshot, ledgers);
        long long written = snapshot.Profile.Statistics.LaborExperience;
        for (;;) {
            ++written;
            snapshot.Profile.Statistics.LaborExperience = written;
            std::printf("B %lld\n", written);
            std::fflush(stdout);
            store->Write({snapshot, std::nullopt, false});
            std::printf("E %lld\n", written);
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "crash writer failed: %s\n", error.what());
        return 1;
    }
}
