/*
 * Covers the backend decision with a table of command lines and display states, and the URL check
 * with lists of accepted and rejected strings. No environment variable is read, as the display
 * state is passed in.
 */
#include "engine/desktop/backend_choice.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace Quorvane::Pellowick::Engine::Desktop {
namespace {

TEST(BackendChoiceTest, SwitchOrDisplayDecides) {
    struct Case {
        std::vector<std::string> Arguments;
        bool Display;
        BackendKind Kind;
        bool Refused;
        bool HasMessage;
    };
    // The columns are arguments, display, expected kind, Refused and whether a message is set. The
    // last row passes both values after an unrelated argument and expects the first one, headless,
    // to win.
    const Case cases[] = {
        {{}, true, BackendKind::Desktop, false, false},
        {{}, false, BackendKind::Headless, false, true},  // says so and points to the headless session
        {{"--pwk-backend=headless"}, true, BackendKind::Headless, false, false},
        {{"--pwk-backend=desktop"}, true, BackendKind::Desktop, false, false},
        {{"--pwk-backend=desktop"}, false, BackendKind::Headless, true, true},
        {{"--pwk-backend=vulkan"}, true, BackendKind::Headless, true, true},
        {{"--pwk-port=1", "--pwk-backend=headless", "--pwk-backend=desktop"},
         true,
         BackendKind::Headless,
         false,
         false},
    };
    for (const Case& c : cases) {
        const BackendChoice choice = ChooseBackend(c.Arguments, c.Display);
        EXPECT_EQ(choice.Kind, c.Kind) << testing::PrintToString(c.Arguments) << c.Display;
        EXPECT_EQ(choice.Refused, c.Refused) << testing::PrintToString(c.Arguments) << c.Display;
        EXPECT_EQ(!choice.Message.empty(), c.HasMessage) << choice.Message;
    }
    // The fallback message has to name the program to run instead.
    EXPECT_NE(ChooseBackend({}, false).Message.find("pellowick-headless"), std::string::npos);
}

TEST(BackendChoiceTest, OnlyWebAddressesAreOpened) {
    for (const char* url : {"https://example.org/help", "HTTP://example.org", "https://a.b/c?d=e&f=%20"}) {
        EXPECT_TRUE(IsOpenableUrl(url)) << url;
    }
    // These fail for different reasons: no "://", another scheme, nothing after the scheme, or a
    // space or line break inside.
    for (const char* url : {"", "file:///etc/passwd", "javascript:alert(1)", "example.org", "https://",
                            "https://a.b/ c", "ftp://a.b", "https://a.b/\n", "-xdg://a"}) {
        EXPECT_FALSE(IsOpenableUrl(url)) << url;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Desktop
