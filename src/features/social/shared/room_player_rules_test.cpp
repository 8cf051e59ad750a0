/*
 * Checks the avatar address rule, the JSON of the room player records and the limits on notices
 * and permission states. Most of it runs through tables whose case name is printed on failure. The
 * test of the local image host changes a port held for the whole process, so it begins by
 * requiring 0 and ends by restoring it. The other tests leave no state behind.
 */
#include "features/social/shared/room_player_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Shared {
namespace {

TEST(RoomPlayerAvatarUrl, NormalizeKeepsOnlyPlatformImagesOverHttps) {
    struct Case {
        const char* Name;
        std::string Input;
        std::string Expected;
    };
    // An empty expectation means refused. The accepted cases show one normalising step at a time,
    // for instance "/a/../b/./c" becoming "/b/c". The literal before "CHER" is split because C is
    // a hexadecimal digit and would be read as part of the escape.
    const std::vector<Case> cases = {
        {"plain address", "https://zadezi.com/a.png", "https://zadezi.com/a.png"},
        {"subdomain and query kept", "https://avatar.zadezi-img.com/u/1.png?s=64",
         "https://avatar.zadezi-img.com/u/1.png?s=64"},
        {"upper-case host and scheme", "HTTPS://CDN.ZadEziCDN.com/x", "https://cdn.zadezicdn.com/x"},
        {"explicit default port dropped", "https://zadezi.com:443/x", "https://zadezi.com/x"},
        {"empty path becomes a slash", "https://zadezi.com", "https://zadezi.com/"},
        {"dot segments removed", "https://zadezi.com/a/../b/./c", "https://zadezi.com/b/c"},
        {"spaces escaped", "https://zadezi.com/a b", "https://zadezi.com/a%20b"},
        {"unencrypted scheme", "http://zadezi.com/a.png", ""},
        {"port 8443", "https://zadezi.com:8443/a.png", ""},
        {"user information", "https://me@zadezi.com/a.png", ""},
        {"fragment", "https://zadezi.com/a.png#top", ""},
        {"domain without the dot boundary", "https://evilzadezi.com/a.png", ""},
        {"allowed domain as a label prefix", "https://zadezi.com.evil.net/a.png", ""},
        {"other host", "https://example.net/a.png", ""},
        {"relative", "/a.png", ""},
        {"empty", "", ""},
        {"international name in ASCII form", "https://B\xC3\x9C" "CHER.zadezi.com/a",
         "https://xn--bcher-kva.zadezi.com/a"},
        {"invalid host characters", "https://a_b%zz.zadezi.com/a", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoomPlayerAvatarUrl::Normalize(c.Input), c.Expected) << c.Name;
    }
    const std::string prefix = "https://zadezi.com/";
    // The prefix has 19 characters, so 1005 letters reach the limit of 1024 exactly and 1006 pass
    // it by one.
    EXPECT_FALSE(RoomPlayerAvatarUrl::Normalize(prefix + std::string(1024 - prefix.size(), 'a')).empty());
    EXPECT_TRUE(RoomPlayerAvatarUrl::Normalize(prefix + std::string(1025 - prefix.size(), 'a')).empty());
}

// The local stand-in's pictures only once the application admitted its port, and then nothing else of that host.
TEST(RoomPlayerAvatarUrl, TheLocalStandinsImagesOnlyOnceItsPortIsAdmitted) {
    const std::string picture = "http://127.0.0.1:4100/avatar/open-1a2b.png";
    // Fatal on purpose: with a port already admitted, the refusal expected next would mean
    // nothing.
    ASSERT_EQ(RoomPlayerAvatarUrl::LocalImageHost(), 0);
    EXPECT_EQ(RoomPlayerAvatarUrl::Normalize(picture), "");
    RoomPlayerAvatarUrl::AdmitLocalImageHost(4100);
    // Apart from the first and last, every address breaks one part of the exact form: port, id
    // characters, empty id, query, directory, host name or an id of 65 characters. The last shows
    // that admitting the local host leaves the https rule working.
    const struct {
        std::string Input;
        bool Admitted;
    } cases[] = {
        {picture, true},
        {"http://127.0.0.1:4101/avatar/open-1a2b.png", false},
        {"http://127.0.0.1:4100/avatar/../accounts.json", false},
        {"http://127.0.0.1:4100/avatar/a/b.png", false},
        {"http://127.0.0.1:4100/avatar/.png", false},
        {"http://127.0.0.1:4100/avatar/open.png?x=1", false},
        {"http://127.0.0.1:4100/cloud/open.png", false},
        {"http://localhost:4100/avatar/open.png", false},
        {"http://127.0.0.1:4100/avatar/" + std::string(65, 'a') + ".png", false},
        {"https://zadezi.com/a.png", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!RoomPlayerAvatarUrl::Normalize(c.Input).empty(), c.Admitted) << c.Input;
    }
    // The table asks just whether something came back; this checks that the picture's address is
    // returned unchanged.
    EXPECT_EQ(RoomPlayerAvatarUrl::Normalize(picture), picture);
    // Nothing between admitting the port and this line aborts the test, so the reset is reached
    // even when a case fails.
    RoomPlayerAvatarUrl::AdmitLocalImageHost(0);
    EXPECT_EQ(RoomPlayerAvatarUrl::Normalize(picture), "");
}

TEST(RoomPlayerRules, RecordsTravelWithTheirMemberNames) {
    // Empty lists are written out as [] and not left out of the object.
    EXPECT_EQ(Mapping::RecordJson::Write(RoomPermissionState{}), R"({"Sellers":[],"Kicked":[]})");
    EXPECT_EQ(Mapping::RecordJson::Write(RoomPlayerRequest{"p", true, false}),
              R"({"PlayerId":"p","CanSellBuildings":true,"Kick":false})");
    EXPECT_EQ(Mapping::RecordJson::Write(RoomOperationNotice{"p", "Mia", "改了价格"}),
              R"({"PlayerId":"p","DisplayName":"Mia","Operation":"改了价格"})");
}

TEST(RoomPlayerRules, NoticeAndStateLimits) {
    // The outer parentheses keep the macro from splitting its argument at the commas inside the
    // braces. Both texts sit exactly on their limits, and the next two lines go one unit over.
    EXPECT_TRUE((RoomOperationNotice{"p", std::string(24, 'n'), std::string(160, 'o')}.IsValid()));
    EXPECT_FALSE((RoomOperationNotice{"p", std::string(25, 'n'), "x"}.IsValid()));
    EXPECT_FALSE((RoomOperationNotice{"p", "n", std::string(161, 'o')}.IsValid()));
    EXPECT_FALSE((RoomOperationNotice{" ", "n", "x"}.IsValid()));

    struct Case {
        const char* Name;
        RoomPermissionState State;
        const char* Error;  // null: valid
    };
    std::vector<std::string> many;
    // Yields p0 to p128, all distinct, so the list fails for its count of 129 and not for a
    // duplicate.
    for (int i = 0; i < 129; ++i) {
        many.push_back("p" + std::to_string(i));
    }
    const std::vector<Case> cases = {
        {"empty", {}, nullptr},
        {"kicked seller", {{"a"}, {"a"}}, "Kicked player cannot sell."},
        {"129 kicked", {{}, many}, "Invalid room permission state."},
        {"duplicate", {{"a", "a"}, {}}, "Invalid room permission state."},
        {"blank id", {{""}, {}}, "Invalid room permission state."},
        {"id of 129 units", {{std::string(129, 'x')}, {}}, "Invalid room permission state."},
    };
    for (const auto& c : cases) {
        if (!c.Error) {
            EXPECT_NO_THROW(c.State.Validate()) << c.Name;
            continue;
        }
        try {
            c.State.Validate();
            // Reached just when Validate returns without throwing, which for these cases is the
            // failure.
            ADD_FAILURE() << c.Name;
        } catch (const Foundation::InvalidOperationError& error) {
            // Compares the wording too, since both errors share one exception type and the message
            // alone tells them apart.
            EXPECT_STREQ(error.what(), c.Error) << c.Name;
        }
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Shared
