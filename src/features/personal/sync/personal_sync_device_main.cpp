// The two-process test's child: one device of account "account-a" over a directory cloud.
// Usage: personal_sync_device <device folder> <cloud root> <step>...; save keys from the environment.
// Steps: "work=N" (labour N on this device's own lineage), "sync" (prints "state S labor N"),
// "fault=failing-call|silent|duplicate|misreport|latency", "resolve-local", "resolve-cloud" (settle a conflict).

#include <cstdio>
#include <exception>
#include <string>

#include "content/persistence/game/save_key_settings.hpp"
#include "features/personal/cloud/directory_account_cloud.hpp"
#include "features/personal/shared/lineage.hpp"
#include "features/personal/storage/personal_store_fixtures_for_tests.hpp"
#include "features/personal/sync/personal_progress_service.hpp"

namespace Personal = Quorvane::Pellowick::Features::Personal;

namespace {

// Throws where the run is unfinished or failed, which main turns into exit status 1.
void Await(const Quorvane::Pellowick::Foundation::Threading::Task<void>& task) {
    // Nothing here could wait for a run to go on, so one that is still open after the call counts
    // as an error.
    if (!task.IsCompleted()) throw std::runtime_error("the run did not complete");
    if (task.IsFaulted()) std::rethrow_exception(task.Error());
}

// Sets the labour to the given value and does not add to it. The old profile is copied before the
// edits because Advance needs both.
void Work(Personal::Storage::PersonalProgressStore& store, long long labor) {
    auto snapshot = store.Capture();
    const auto previous = snapshot.Profile;
    snapshot.Profile.Statistics.LaborExperience = labor;
    snapshot.Profile.SetRevision(previous.Revision + 1);
    Personal::Shared::PersonalProgressLineage::Advance(snapshot.Profile, previous);
    store.Write({snapshot, std::nullopt, false});
}

}  // namespace

int main(int argc, char** argv) {
    // The two folders are required, but the list of steps may be empty. Wrong usage returns 2, a
    // failed step 1.
    if (argc < 3) {
        std::fprintf(stderr, "usage: personal_sync_device <device folder> <cloud root> <step>...\n");
        return 2;
    }
    try {
        using Quorvane::Pellowick::Game::Persistence::SaveKeySettings;
        // One store, cloud and service serve all steps of the process. What a later process finds
        // again is what lies in the two folders.
        std::shared_ptr<Personal::Storage::PersonalProgressStore> store =
            Personal::Testing::OpenStore(argv[1], SaveKeySettings::Load(SaveKeySettings::ProcessEnvironment()));
        auto cloud = std::make_shared<Personal::Cloud::DirectoryAccountCloud>(argv[2], "account-a");
        // The clock stands still and Tick is not called, so runs start only from the steps.
        Personal::Sync::PersonalProgressService service(store, cloud, [] { return 0.0; });
        for (int i = 3; i < argc; ++i) {
            const std::string step = argv[i];
            // Refers to the cloud's live switches. A fault step must come before the sync it
            // should disturb, and no later step turns it off.
            auto& faults = cloud->Faults();
            if (step.rfind("work=", 0) == 0) {
                // Drops the five characters of the prefix, so "work=7" gives 7. Text that is no
                // number makes stoll throw and ends the process with 1.
                Work(*store, std::stoll(step.substr(5)));
            } else if (step == "sync") {
                Await(service.SynchronizeAsync());
                // The parent reads this line back as word, number, word, number, so both sides
                // must change together. The labour comes from the local store, so it is printed
                // even when the sync did not succeed.
                std::printf("state %d labor %lld\n", static_cast<int>(service.State()),
                            static_cast<long long>(store->Load().Statistics.LaborExperience));
            } else if (step == "fault=failing-call") {
                faults.FailingCalls = 1;
            } else if (step == "fault=silent") {
                faults.SilentlyDrop = true;
            } else if (step == "fault=duplicate") {
                faults.DuplicateOnUpload = true;
            } else if (step == "fault=misreport") {
                faults.MisreportSize = true;
            } else if (step == "fault=latency") {
                faults.Latency = std::chrono::milliseconds(30);
            } else if (step == "resolve-local" || step == "resolve-cloud") {
                // The conflict must already be known to this process, so a sync step normally
                // comes first. Its own hashes are passed back, which makes the choice match the
                // copies just found.
                const auto conflict = service.Conflict();
                if (!conflict) throw std::runtime_error("no conflict to resolve");
                Await(
                    service.ResolveCloudAsync(step == "resolve-local", conflict->Local.Hash(), conflict->Other.Hash()));
            } else {
                throw std::runtime_error("unknown step " + step);
            }
        }
        std::fflush(stdout);
        return 0;
    } catch (const std::exception& error) {
        // Goes to stderr so that it cannot mix with the state lines on stdout.
        std::fprintf(stderr, "device failed: %s\n", error.what());
        return 1;
    }
}
