// The crash test's child: saves store checkpoints in a loop until it is killed.
// Usage: persistence_crash_writer <directory>; the save keys come from the
// environment. Prints "B <revision>" before and "E <revision>" after each save.

#include <cstdio>
#include <exception>
#include <memory>

#include "content/persistence/game/save_key_settings.hpp"
#include "content/persistence/storage/atomic_local_save_store.hpp"
#include "content/persistence/storage/save_crash_for_tests.hpp"
#include "content/persistence/storage/save_repository.hpp"

namespace Persistence = Quorvane::Pellowick::Persistence;

// A return of any kind fails the parent test, which expects death by signal: 2 for wrong
// arguments, 3 for a stored save that does not load, 1 for an exception.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: persistence_crash_writer <directory>\n");
        return 2;
    }
    try {
        using Quorvane::Pellowick::Game::Persistence::SaveKeySettings;
        auto protection = SaveKeySettings::Load(SaveKeySettings::ProcessEnvironment());
        auto codec = std::make_shared<const Persistence::Serialization::PersistenceJsonCodec>(64, protection);
        auto store = std::make_shared<Persistence::Storage::AtomicLocalSaveStore>(argv[1]);
        const Persistence::Storage::SaveRepository repository(store, codec);

        const auto loaded = repository.Load(Persistence::Testing::CrashSlotId);
        // An empty directory is a normal start. Stored data that does not load ends the child,
        // because carrying on would overwrite it.
        if (!loaded.Success && loaded.HasStoredData) {
            std::fprintf(stderr, "stored save does not decode: %s\n", loaded.Detail.c_str());
            return 3;
        }
        // Continues after the stored revision, so a stored 7 makes the first line "B 8".
        long long revision = loaded.Success ? loaded.Document->Revision : 0;
        for (;;) {
            ++revision;
            std::printf("B %lld\n", revision);
            // stdout is a pipe here and so fully buffered. Without the flush the parent would not
            // see the line before the save starts, and a kill would lose it.
            std::fflush(stdout);
            repository.Save(Persistence::Testing::CrashSlotId, Persistence::Testing::CrashDocument(revision));
            std::printf("E %lld\n", revision);
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "crash writer failed: %s\n", error.what());
        return 1;
    }
}
