/*
 * Checks the paths, names and argument errors of the current save generation, then deletes real
 * files through a player scope. The first tests use fixed paths and need no files, while the
 * fixture tests work in a scratch directory that serves as the persistent root. A helper turns an
 * expected exception into its message, so a test can compare the text and the parameter name. The
 * scope tests cover plain deletion, a redirected save directory, a linked root and an entry that
 * stays in place.
 */
#include "content/persistence/storage/save_generation.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/persistence/storage/save_file_tree.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {
namespace {

namespace fs = std::filesystem;

// Written out instead of computed with IdentityHash, so that a change of the hash, which would
// move the directories of existing saves, fails the path test.
const std::string kAccountHash = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";  // H("abc")

// Returns the message of the E that the action throws, or an empty string when it throws nothing.
// An exception of another type passes through and fails the test.
template <class E>
std::string Failure(const std::function<void()>& action, std::string* param = nullptr) {
    try {
        action();
        return "";
    } catch (const E& error) {
        // The branch is dropped at compile time for types outside ArgumentError, so E need not
        // offer ParamName.
        if constexpr (std::is_base_of_v<Foundation::ArgumentError, E>) {
            if (param != nullptr) {
                *param = error.ParamName();
            }
        }
        return error.what();
    }
}

TEST(SaveGenerationTest, DirectoriesAndCloudNames) {
    const fs::path root = "/data/app";
    const fs::path generation = "/data/app/Stores/Generations/persistent1";
    EXPECT_EQ(SaveGeneration::AccountDirectory(root, "abc"), generation / "ZadEziAccounts" / kAccountHash);
    EXPECT_EQ(SaveGeneration::SteamAccountDirectory(root, "abc"), generation / "SteamAccounts" / kAccountHash);
    // The trailing slash must make no difference: the root is normalised before the parts are
    // joined.
    EXPECT_EQ(SaveGeneration::ZadEziDirectory("/data/app/", "abc"), generation / "ZadEzi" / kAccountHash);
    EXPECT_EQ(SaveGeneration::OfflineDirectory(root), generation / "OfflineDevelopment");
    EXPECT_EQ(SaveGeneration::IdentityHash("abc"), SaveGeneration::IdentityHash("abc"));

    EXPECT_EQ(SaveGeneration::CloudName(0), "pellowick_persistent1_slot_1");
    EXPECT_EQ(SaveGeneration::CloudName(2), "pellowick_persistent1_slot_3");
    // These are the values just outside each end of the range 0 to 2.
    for (int slot : {3, -1}) {
        std::string param;
        EXPECT_FALSE(
            Failure<Foundation::ArgumentOutOfRangeError>([&] { (void)SaveGeneration::CloudName(slot); }, &param)
                .empty());
        EXPECT_EQ(param, "slot");
    }
}

TEST(SaveGenerationTest, ArgumentsAreCheckedRootFirst) {
    std::string param;
    // Both arguments are blank here, so the message shows which check runs first.
    EXPECT_EQ(Failure<Foundation::ArgumentError>([] { (void)SaveGeneration::AccountDirectory(" ", ""); }, &param),
              "Persistent root is required.");
    EXPECT_EQ(param, "persistentRoot");
    EXPECT_EQ(
        Failure<Foundation::ArgumentError>([] { (void)SaveGeneration::SteamAccountDirectory("/r", " "); }, &param),
        "Verified save identity is required.");
    EXPECT_EQ(param, "identity");
    EXPECT_EQ(Failure<Foundation::ArgumentError>([] { (void)SaveGeneration::OfflineDirectory(""); }),
              "Persistent root is required.");
    // Both are blank again, but this factory looks at the player id before the root, the reverse
    // of the directory functions.
    EXPECT_EQ(Failure<Foundation::ArgumentError>([] { (void)PlayerLocalSaveScope::ForZadEzi("", "\t"); }),
              "A verified local player identity is required.");
}

TEST(SaveGenerationTest, ContainmentIsStrictAndCaseSensitive) {
    const fs::path root = "/data/app";
    EXPECT_TRUE(SaveFileTree::IsStrictlyBelow(root, "/data/app/Stores"));
    EXPECT_FALSE(SaveFileTree::IsStrictlyBelow(root, "/data/app"));
    // "/data/app2" begins with the characters of the root but has no separator after them, so a
    // bare prefix comparison would accept it.
    EXPECT_FALSE(SaveFileTree::IsStrictlyBelow(root, "/data/app2/Stores"));
    EXPECT_FALSE(SaveFileTree::IsStrictlyBelow(root, "/data/App/Stores"));
    // A root that already ends in a separator must not require a second one.
    EXPECT_TRUE(SaveFileTree::IsStrictlyBelow("/data/app/", "/data/app/x"));
}

class PlayerLocalSaveScopeTest : public ::testing::Test {
protected:
    void CreateSaveFiles(const fs::path& directory, const std::string& slot) {
        fs::create_directories(directory);
        for (const char* suffix : {".save", ".bak", ".tmp"}) {
            Testing::WriteFile(directory / (slot + suffix), Testing::Bytes("x"));
        }
        // This neighbour belongs to no slot under test; its survival shows that deletion goes by
        // exact name and does not empty the directory.
        Testing::WriteFile(directory / "other.save", Testing::Bytes("x"));
    }
    Testing::ScratchDirectory _scratch;
};

TEST_F(PlayerLocalSaveScopeTest, DeletesTheThreeFilesOfItsSlot) {
    const auto scope = PlayerLocalSaveScope::ForZadEzi(_scratch.Path(), "abc");
    EXPECT_EQ(scope.SlotId(), "store");
    // The scope resolves its root, so the expected path needs canonical(); otherwise the two would
    // differ wherever the scratch path itself runs through a link.
    EXPECT_EQ(scope.DirectoryPath(), SaveGeneration::ZadEziDirectory(fs::canonical(_scratch.Path()), "abc"));
    CreateSaveFiles(scope.DirectoryPath(), "store");
    scope.DeleteFiles();
    EXPECT_FALSE(fs::exists(scope.DirectoryPath() / "store.save"));
    EXPECT_FALSE(fs::exists(scope.DirectoryPath() / "store.bak"));
    EXPECT_FALSE(fs::exists(scope.DirectoryPath() / "store.tmp"));
    EXPECT_TRUE(fs::exists(scope.DirectoryPath() / "other.save"));
    scope.DeleteFiles();  // nothing left: fine

    const auto offline = PlayerLocalSaveScope::ForOfflineDevelopment(_scratch.Path());
    EXPECT_EQ(offline.SlotId(), "offline-store");
}

TEST_F(PlayerLocalSaveScopeTest, RefusesARedirectedDirectoryBelowTheRoot) {
    const auto scope = PlayerLocalSaveScope::ForZadEzi(_scratch.Path(), "abc");
    const auto elsewhere = _scratch.Path() / "elsewhere";
    CreateSaveFiles(elsewhere, "store");
    // Only the parents are created, because the last component must be free for the link to take
    // its name.
    fs::create_directories(scope.DirectoryPath().parent_path());
    fs::create_directory_symlink(elsewhere, scope.DirectoryPath());
    EXPECT_EQ(Failure<Foundation::IoError>([&] { scope.DeleteFiles(); }),
              "Player save directory must not be redirected.");
    // The files behind the link carry the slot's exact names, so they would be gone had deletion
    // followed it.
    EXPECT_TRUE(fs::exists(elsewhere / "store.save"));
}

TEST_F(PlayerLocalSaveScopeTest, ARootReachedThroughALinkIsFine) {
    fs::create_directories(_scratch.Path() / "real");
    fs::create_directory_symlink(_scratch.Path() / "real", _scratch.Path() / "home");
    // The link is the root itself, not something below it, so it is resolved and DirectoryPath()
    // lies under "real".
    const auto scope = PlayerLocalSaveScope::ForZadEzi(_scratch.Path() / "home", "abc");
    CreateSaveFiles(scope.DirectoryPath(), "store");
    scope.DeleteFiles();
    EXPECT_FALSE(fs::exists(scope.DirectoryPath() / "store.save"));
}

TEST_F(PlayerLocalSaveScopeTest, AFileThatStaysIsReported) {
    const auto scope = PlayerLocalSaveScope::ForZadEzi(_scratch.Path(), "abc");
    CreateSaveFiles(scope.DirectoryPath(), "store");
    // Swaps the ".bak" file for a non-empty directory, which DeleteFiles leaves in place and then
    // reports.
    fs::remove(scope.DirectoryPath() / "store.bak");
    fs::create_directories(scope.DirectoryPath() / "store.bak" / "inside");
    EXPECT_EQ(Failure<Foundation::IoError>([&] { scope.DeleteFiles(); }), "Player save file could not be removed.");
    // ".save" comes before ".bak" in the suffix order, so it is already gone when the call fails.
    EXPECT_FALSE(fs::exists(scope.DirectoryPath() / "store.save"));
    EXPECT_TRUE(fs::exists(scope.DirectoryPath() / "store.bak" / "inside"));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Persistence::Storage
