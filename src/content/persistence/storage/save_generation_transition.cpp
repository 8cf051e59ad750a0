/*
 * Clears one account's saves of retired generations, first on disk and then in the cloud. The
 * object and a running coroutine share one state that holds the resolved root, the account hash
 * and the results. The local step walks a fixed set of directories and file families, and checks
 * each tree for links before deleting it. The cloud step lists the archives, deletes those with
 * retired names, and lists again to decide whether it is complete. After each wait the account
 * callback is asked again before anything more is deleted or recorded.
 */
#include "content/persistence/storage/save_generation_transition.hpp"

#include <utility>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "content/persistence/storage/save_file_tree.hpp"
#include "content/persistence/storage/save_generation.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {

namespace Tree = SaveFileTree;
using Foundation::IoError;

struct SaveGenerationTransition::State {
    std::filesystem::path Root;  // resolved once
    std::string Hash;
    bool Steam = false;
    // Cleanup and Store point to the same object, seen through two interfaces; the constructor
    // sets both or leaves both null.
    std::shared_ptr<Cloud::IAccountCloudCleanup> Cleanup;
    std::shared_ptr<Cloud::IAccountCloudStore> Store;
    std::function<bool()> Current;
    bool LocalComplete = false;
    bool CloudComplete = false;
    std::optional<std::string> Message;

    void CheckPath(const std::filesystem::path& target) const {
        const auto path = Tree::Normalize(target);
        if (!Tree::IsStrictlyBelow(Root, path)) {
            throw IoError("Cleanup escaped its application root.");
        }
        // Climbs towards the root and stops there: for Root/Stores/ZadEzi/H it inspects ZadEzi,
        // then Stores. The root itself is not inspected.
        for (auto parent = path.parent_path(); Tree::IsStrictlyBelow(Root, parent); parent = parent.parent_path()) {
            if (Tree::Inspect(parent) == Tree::EntryKind::Link) {
                throw IoError("Cleanup refuses redirected directories.");
            }
        }
        if (Tree::Inspect(path) == Tree::EntryKind::Link) {
            std::error_code error;
            // This call follows the link, only to choose the message. With the error_code overload
            // a dangling link yields false instead of throwing, and is reported as a redirected
            // file.
            const bool toDirectory = std::filesystem::is_directory(path, error);
            throw IoError(toDirectory ? "Cleanup refuses redirected directories."
                                      : "Cleanup refuses redirected files.");
        }
    }

    // Checks the path and then, by recursion, each entry below it. A missing path passes, as there
    // is nothing to list.
    void CheckTree(const std::filesystem::path& path) const {
        CheckPath(path);
        if (Tree::Inspect(path) == Tree::EntryKind::Directory) {
            for (const auto& name : Tree::ListNames(path)) {
                CheckTree(path / name);
            }
        }
    }

    // The walk ends before the first deletion, so a link deep in the tree leaves all of that tree
    // in place. A missing path is skipped, which lets the clean-up be repeated.
    void Remove(const std::filesystem::path& path) const {
        CheckTree(path);
        if (Tree::Inspect(path) != Tree::EntryKind::Missing) {
            Tree::RemoveBelow(Root, path);
        }
    }

    // Removes the named file and its siblings with a further suffix. For "H.json" that takes
    // "H.json" and "H.json.tmp" but not "H.jsonx", because the dot is part of the prefix.
    void RemovePersonalFamily(std::string_view folder, const std::string& name) const {
        const auto directory = Root / std::string(folder);
        CheckPath(directory);
        if (Tree::Inspect(directory) != Tree::EntryKind::Directory) {
            return;
        }
        const auto family = name + ".";
        for (const auto& entry : Tree::ListNames(directory)) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            if (entry == name || entry.rfind(family, 0) == 0) {
                Remove(directory / entry);
            }
        }
    }

    // The first failure throws out of the sequence: what earlier steps removed stays removed, and
    // the flag is not set. A later call passes over the missing paths and carries on.
    void CleanLocal() {
        if (!Current()) {
            return;
        }
        const std::string accounts = Steam ? "SteamAccounts" : "ZadEziAccounts";
        const auto stores = Root / "Stores";
        Remove(stores / "Generations" / "beta2" / accounts / Hash);
        Remove(stores / accounts / Hash);
        if (!Steam) {
            Remove(stores / "Generations" / "beta2" / "ZadEzi" / Hash);
            Remove(stores / "ZadEzi" / Hash);
            RemovePersonalFamily("PersonalProgress", Hash + ".progress.json");
            RemovePersonalFamily("PersonalWardrobe", Hash + ".json");
            RemovePersonalFamily("PersonalAdCoupons", Hash + ".json");
        }
        LocalComplete = true;
    }
};

SaveGenerationTransition::SaveGenerationTransition(const std::filesystem::path& persistentRoot,
                                                   std::string_view accountId, bool steam,
                                                   std::shared_ptr<Cloud::IAccountCloudCleanup> cloud,
                                                   std::function<bool()> current)
    : _state(std::make_shared<State>()) {
    // Checked before IdentityHash, which would report a blank id under another message and
    // parameter name. An id that is not valid UTF-8 still fails there.
    if (Foundation::Text::IsNullOrWhiteSpace(persistentRoot.string()) ||
        Foundation::Text::IsNullOrWhiteSpace(accountId)) {
        throw Foundation::ArgumentError("Verified account scope required.", "accountId");
    }
    _state->Root = Tree::ResolveRoot(persistentRoot);
    _state->Hash = SaveGeneration::IdentityHash(accountId);
    _state->Steam = steam;
    if (cloud) {
        // The cast must come before the pointer is moved into Cleanup below. RunCore lists through
        // Store and deletes through Cleanup, so it needs both.
        _state->Store = std::dynamic_pointer_cast<Cloud::IAccountCloudStore>(cloud);
        if (!_state->Store) {
            throw Foundation::ArgumentError("The cloud clean-up must also be the account's cloud store.", "cloud");
        }
    }
    _state->Cleanup = std::move(cloud);
    // Current is called without a test for emptiness, and an empty std::function would throw
    // bad_function_call.
    _state->Current = current ? std::move(current) : [] { return true; };
}

bool SaveGenerationTransition::IsRetiredCloudName(std::string_view name) noexcept {
    if (name == "pellowick_personal_v1") {
        return true;
    }
    for (const std::string_view prefix :
         {std::string_view("pellowick_slot_"), std::string_view("pellowick_beta2_slot_")}) {
        // The length test comes first, so back() is read from a non-empty name and exactly one
        // digit may follow the prefix: "pellowick_slot_12" is one character too long.
        if (name.size() == prefix.size() + 1 && name.substr(0, prefix.size()) == prefix && name.back() >= '1' &&
            name.back() <= '3') {
            return true;
        }
    }
    return false;
}

void SaveGenerationTransition::CleanLocal() { _state->CleanLocal(); }

Foundation::Threading::Task<void> SaveGenerationTransition::RunAsync() { return RunCore(_state); }

// Static, with the pointer taken by value, so that the coroutine frame holds its own reference; a
// member coroutine would keep only "this".
Foundation::Threading::Task<void> SaveGenerationTransition::RunCore(std::shared_ptr<State> state) {
    if (!state->Current()) {
        co_return;
    }
    state->CleanLocal();
    // A Steam account counts as complete in the cloud without a listing, even when a store was
    // supplied.
    if (state->Steam) {
        state->Message.reset();
        state->CloudComplete = true;
        co_return;
    }
    if (!state->Cleanup) {
        state->Message = std::string(PendingCloudMessage);
        state->CloudComplete = false;
        co_return;
    }
    // A failed listing or deletion ends the run with its exception and leaves Message and
    // CloudComplete at their earlier values.
    const auto archives = co_await state->Store->ListAsync();
    if (!state->Current()) {
        co_return;
    }
    for (const auto& archive : archives) {
        if (!IsRetiredCloudName(archive.Name)) {
            continue;
        }
        // Asked before each deletion, since the previous one may have suspended while the account
        // changed.
        if (!state->Current()) {
            co_return;
        }
        co_await state->Cleanup->DeleteAsync(archive);
    }
    if (!state->Current()) {
        co_return;
    }
    // A deletion that returns normally is not taken as proof; only a second listing without
    // retired names completes the cloud part.
    const auto remaining = co_await state->Store->ListAsync();
    if (!state->Current()) {
        co_return;
    }
    bool retiredLeft = false;
    for (const auto& archive : remaining) {
        retiredLeft = retiredLeft || IsRetiredCloudName(archive.Name);
    }
    if (retiredLeft) {
        state->Message = std::string(PendingCloudMessage);
        state->CloudComplete = false;
    } else {
        state->Message.reset();
        state->CloudComplete = true;
    }
}

bool SaveGenerationTransition::LocalComplete() const noexcept { return _state->LocalComplete; }
bool SaveGenerationTransition::CloudComplete() const noexcept { return _state->CloudComplete; }
const std::optional<std::string>& SaveGenerationTransition::Message() const noexcept { return _state->Message; }

}  // namespace Quorvane::Pellowick::Persistence::Storage
