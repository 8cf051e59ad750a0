/*
 * Exercises the memory and file stores through their public calls, checking what a read gives back
 * and what bytes reach the disk. Each file test works in its own temporary folder, and usually
 * saves with one store object and reads with a second, so that values must have travelled through
 * the file. The failure cases kill a forked child in mid-save, start from unreadable content, and
 * put a plain file where a folder is needed.
 */
#include "engine/core/key_value_store.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

// Owns one temporary folder for the length of a test. Declare it before the stores that use it, so
// that it is destroyed after them.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pwk-kv-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's writable
        // buffer; the returned pointer is into that buffer and is copied into the path.
        _path = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder() {
        // With an error code remove_all reports failure without throwing, which matters because an
        // exception leaving a destructor ends the program.
        std::error_code error;
        std::filesystem::remove_all(_path, error);
    }
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

// Reads bytes untranslated so that comparisons are exact. A file that cannot be opened gives an
// empty string, not a failure.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

TEST(KeyValueStore, KeysHoldOneKindAndReadOthersAsTheDefault) {
    MemoryKeyValueStore store;
    store.SetString("name", "小店");
    store.SetInt("flag", 1);
    EXPECT_EQ(store.GetString("name"), "小店");
    EXPECT_EQ(store.GetInt("flag"), 1);
    EXPECT_EQ(store.GetInt("name", 7), 7);
    EXPECT_EQ(store.GetString("flag", "none"), "none");
    EXPECT_EQ(store.GetString("missing", "fallback"), "fallback");
    store.SetInt("name", 3);  // a key changes kind when set as the other
    EXPECT_EQ(store.GetInt("name"), 3);
    store.DeleteKey("flag");
    EXPECT_FALSE(store.HasKey("flag"));
    // 0xC3 opens a two-byte UTF-8 sequence, and here no second byte follows.
    EXPECT_THROW(store.SetString("bad", "\xC3"), Foundation::ArgumentError);  // would not save as JSON
    EXPECT_THROW(store.SetInt("", 1), Foundation::ArgumentError);
}

TEST(KeyValueStore, MemoryStoreSavesOnlyWithoutAnInjectedFault) {
    MemoryKeyValueStore store;
    store.SetString("a", "1");
    store.InjectSaveFault("disk full");
    EXPECT_THROW(store.Save(), Foundation::IoError);
    EXPECT_TRUE(store.SavedValues().empty());
    store.InjectSaveFault(std::nullopt);
    store.Save();
    // The count is 1 after two calls: the Save that threw is not counted.
    EXPECT_EQ(store.SaveCount(), 1);
    EXPECT_EQ(std::get<std::string>(store.SavedValues().at("a")), "1");
}

TEST(KeyValueStore, FileStoreSavesByAtomicReplaceAndReadsBack) {
    ScratchFolder folder;
    // The test does not create "settings", so the first Save has to.
    const auto path = folder.Path() / "settings" / "key-values.json";
    {
        FileKeyValueStore store(path);
        EXPECT_EQ(store.LoadStatus(), KeyValueLoadStatus::Missing);
        store.SetString("Pellowick.DeviceSettings.v1", "{\"fov\":60}");
        store.SetInt("ZadEzi.SignIn.22974.Opened", 1);
        store.Save();
        // Set after the last Save and then dropped with the store: destroying a file store does
        // not write pending changes.
        store.SetString("unsaved", "x");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1)
        << "nothing but the store is left beside it";
    // The text is compared whole, so it fixes the format: keys in map order, no spaces, integers
    // bare, and quotes inside a string value escaped.
    EXPECT_EQ(ReadAll(path), "{\"Pellowick.DeviceSettings.v1\":\"{\\\"fov\\\":60}\",\"ZadEzi.SignIn.22974.Opened\":1}");
    FileKeyValueStore reread(path);
    EXPECT_EQ(reread.LoadStatus(), KeyValueLoadStatus::Loaded);
    EXPECT_EQ(reread.GetString("Pellowick.DeviceSettings.v1"), "{\"fov\":60}");
    EXPECT_EQ(reread.GetInt("ZadEzi.SignIn.22974.Opened"), 1);
    EXPECT_FALSE(reread.HasKey("unsaved"));
}

// A process killed while it writes the next version (here by the file size limit, mid-write) leaves the old file
// whole: the next process reads the old values.
TEST(KeyValueStore, AProcessKilledWhileSavingLeavesTheOldValues) {
    ScratchFolder folder;
    const auto path = folder.Path() / "key-values.json";
    {
        FileKeyValueStore store(path);
        store.SetString("Pellowick.DeviceSettings.v1", "{\"fieldOfView\":80}");
        store.Save();
    }
    const std::string before = ReadAll(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit. Returning would run the ScratchFolder destructor and
    // delete the folder that the parent still has to inspect.
    if (child == 0) {
        // Writing past 64 bytes raises SIGXFSZ, which kills the process by default; the
        // 4096-character value is sure to cross that limit. The zero core limit keeps the death
        // from leaving a core file.
        const rlimit small{64, 64};
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &small);
        FileKeyValueStore store(path);
        store.SetString("Pellowick.DeviceSettings.v1", std::string(4096, 'x'));
        // If Save threw instead of the signal killing the child, the child would exit with 0 and
        // the WIFSIGNALED check in the parent would fail.
        try {
            store.Save();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the saving process was killed while writing";
    // The temporary name carries the process id. TemporaryPathFor called here would use the
    // parent's id, so only its folder is taken and the file name is built from the child's id.
    EXPECT_TRUE(std::filesystem::exists(FileKeyValueStore::TemporaryPathFor(path).parent_path() /
                                        (path.filename().string() + "." + std::to_string(child) + ".tmp")))
        << "it died in its own temporary file";
    EXPECT_EQ(ReadAll(path), before);
    FileKeyValueStore reread(path);
    EXPECT_EQ(reread.LoadStatus(), KeyValueLoadStatus::Loaded);
    EXPECT_EQ(reread.GetString("Pellowick.DeviceSettings.v1"), "{\"fieldOfView\":80}");
}

TEST(KeyValueStore, UnreadableFileIsSetAsideNotOverwritten) {
    ScratchFolder folder;
    const auto path = folder.Path() / "key-values.json";
    // In turn: cut-off JSON, an array instead of an object, a number that is not an integer, and a
    // repeated key. The last is rejected as a whole; neither value of "a" is kept.
    for (const std::string content : {"{\"a\":", "[1,2]", "{\"a\":1.5}", "{\"a\":1,\"a\":2}"}) {
        // The unnamed stream closes at the end of this statement, so the content is on file before
        // the store loads it. It also truncates the {"b":2} left by the previous round.
        std::ofstream(path, std::ios::binary) << content;
        FileKeyValueStore store(path);
        EXPECT_EQ(store.LoadStatus(), KeyValueLoadStatus::Corrupt) << content;
        EXPECT_FALSE(store.LoadProblem().empty()) << content;
        EXPECT_FALSE(store.HasKey("a")) << content;
        store.SetInt("b", 2);
        store.Save();
        // Every round uses the same ".corrupt" name, so setting a file aside has to replace the
        // one from the round before.
        EXPECT_EQ(ReadAll(path.string() + ".corrupt"), content);
        EXPECT_EQ(ReadAll(path), "{\"b\":2}");
    }
}

TEST(KeyValueStore, SaveFailureIsAnIoError) {
    ScratchFolder folder;
    const auto blocker = folder.Path() / "file";
    // A regular file stands where the store's parent folder would be, so neither the folder nor a
    // temporary file can be created.
    std::ofstream(blocker) << "not a folder";
    FileKeyValueStore store(blocker / "key-values.json");
    store.SetInt("a", 1);
    EXPECT_THROW(store.Save(), Foundation::IoError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
