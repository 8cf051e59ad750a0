// The accounts file of the machine's platform stand-in: made 0600 whatever the umask, read as JSON by account id,
// every other account kept when one is added, a broken file refused and left as it was.

#include "platform/game_standin_accounts.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// Gives each test an empty folder, so a test starts without an accounts file unless it writes one
// itself.
class StandinAccountsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes running at the same time out of each
        // other's folders.
        _folder = std::filesystem::path(::testing::TempDir()) / ("standin-accounts-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_folder);
        std::filesystem::create_directories(_folder);
    }
    void TearDown() override { std::filesystem::remove_all(_folder); }
    std::string Text() const {
        std::ifstream in(File());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path File() const { return _folder / "accounts.json"; }

    std::filesystem::path _folder;
};

TEST_F(StandinAccountsTest, TheFileIsMadeForTheUserOnlyAndEachProfileKeepsItsOwnToken) {
    // The umask belongs to the whole process, so the old one is kept and put back after the two
    // calls.
    const auto mask = ::umask(0);  // a permissive umask: the file is still never readable by others
    const auto host = StandinAccountToken(File(), "host");
    const auto guest = StandinAccountToken(File(), "guest");
    ::umask(mask);
    // The mask leaves the nine permission bits and their special bits, which must come to exactly
    // 0600.
    EXPECT_EQ(std::filesystem::status(File()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(host.size(), 32u);
    EXPECT_NE(host, guest);
    // Asking again must find the stored entry; a second random token here would mean the account
    // was added twice or not saved.
    EXPECT_EQ(StandinAccountToken(File(), "guest"), guest);
    EXPECT_EQ(StandinAccountToken(File(), "host"), host);
    // Just accounts.json and accounts.json.lock may remain. A leftover temporary ends in .tmp,
    // matches neither expected extension and fails here.
    for (const auto& entry : std::filesystem::directory_iterator(_folder)) {
        EXPECT_EQ(entry.path().extension(), entry.path().filename() == "accounts.json" ? ".json" : ".lock");
    }
}

TEST_F(StandinAccountsTest, TheTokenIsTheNamedAccountsAndTheOthersStayAsTheyWere) {
    // The unnamed stream closes at the end of this statement, so the text is on file before the
    // first call reads it.
    std::ofstream(File()) << R"({"accounts": [
        {"id": "alice", "token": "t-a", "name": "Alice"},
        {"id": "bob", "token": "t-b", "name": "Bob", "friends": ["alice"], "scopes": ["user_friends"]}]})";
    EXPECT_EQ(StandinAccountToken(File(), "bob"), "t-b");  // not the first token of the file
    EXPECT_EQ(StandinAccountToken(File(), "alice"), "t-a");
    const auto carol = StandinAccountToken(File(), "carol");
    const auto parsed = Json::Read(Text());
    ASSERT_TRUE(parsed.Root);
    const auto& accounts = parsed.Root->Find("accounts")->Items();
    // Asserted rather than expected, since the indexes 1 and 2 below need three entries: alice,
    // bob and the added carol.
    ASSERT_EQ(accounts.size(), 3u);
    // Bob's friends list is a field the token code never looks at, so finding it after carol's
    // addition shows that unknown fields survive the rewrite.
    EXPECT_EQ(*accounts[1].Find("friends")->Items()[0].AsString(), "alice");
    EXPECT_EQ(*accounts[2].Find("token")->AsString(), carol);
    EXPECT_EQ(StandinAccountToken(File(), "bob"), "t-b");
}

TEST_F(StandinAccountsTest, AFileThatIsNoAccountsListIsRefusedAndLeftAsItWas) {
    // Three ways to fail: text that is not JSON, an object without an accounts list, and a list
    // that names host but gives no token.
    for (const std::string text : {"{broken", R"({"players": []})", R"({"accounts": [{"id": "host"}]})"}) {
        std::ofstream(File(), std::ios::trunc) << text;
        EXPECT_THROW(StandinAccountToken(File(), "host"), Foundation::ArgumentError) << text;
        // The refusal comes before anything is written, so the text must match byte for byte.
        EXPECT_EQ(Text(), text);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
