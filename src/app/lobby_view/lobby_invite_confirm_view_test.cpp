// The invitation question: each way of ending it answers once, and only a press answers yes.

#include "app/lobby_view/lobby_invite_confirm_view.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/controller/zadezi_lobby_invitations.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::App::LobbyView {
namespace {

using Controller::ZadEziLobbyInvitations;

class InviteConfirmTest : public Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        UiRootTest::SetUp();
        // The catalog holds just the view under test, built by its real template, so the button
        // bindings are exercised too.
        Initialize({std::make_shared<Ui::UiViewCatalog>(
            "Invite", std::vector<Ui::UiViewCatalog::Entry>{{LobbyInviteConfirmViewTemplate()}})});
    }

    LobbyInviteConfirmView& Ask(bool host) {
        auto& view = _root->Show<LobbyInviteConfirmView>();
        view.Present(host, [this](bool accepted) { _answers.push_back(accepted); });
        return view;
    }

    // Grows over the whole test and is compared in full, so a second answer from the same ending
    // would show up as an extra element.
    std::vector<bool> _answers;
};

TEST_F(InviteConfirmTest, EachEndingAnswersOnce) {
    auto& view = Ask(true);
    EXPECT_TRUE(view.AllowDuringFullScreen());
    EXPECT_EQ(view.Parts().Message->Text(), ZadEziLobbyInvitations::HostConfirmMessage);
    EXPECT_TRUE(_driver.Click(*view.Parts().Accept));
    EXPECT_FALSE(view.IsOpen());
    EXPECT_EQ(_answers, std::vector<bool>{true});

    // The later steps still read through `view` from the first call, so the test relies on Show
    // reopening the same instance.
    Ask(false);
    EXPECT_EQ(view.Parts().Message->Text(), ZadEziLobbyInvitations::GuestConfirmMessage);
    EXPECT_TRUE(_driver.Click(*view.Parts().Cancel));
    EXPECT_EQ(_answers, (std::vector<bool>{true, false}));

    // Closed from outside (the controller's expiry or log-out): a decline, once.
    Ask(false);
    EXPECT_TRUE(_root->Close<LobbyInviteConfirmView>());
    EXPECT_FALSE(view.IsAwaitingAnswer());
    // The outside close has already consumed the callback with false, so this late accept must add
    // nothing to the list.
    view.Answer(true);
    EXPECT_EQ(_answers, (std::vector<bool>{true, false, false}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::LobbyView
