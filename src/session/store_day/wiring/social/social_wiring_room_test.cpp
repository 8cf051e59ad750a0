// The social features as the room's players meet them: names learned from pose samples (forgotten when a player
// leaves, renewed when it rejoins), the room players panel and its host-only actions, the chat history of a late
// joiner and of a device in the room, and the management right over discarding a stocked box.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/foundation/error_message_for_tests.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/social/gm/gm_build_options.hpp"
#include "features/social/gm/ui/gm_panel_view.hpp"
#include "features/social/pressure/ui/network_pressure_view.hpp"
#include "features/social/shared/chat_rules.hpp"
#include "engine/ui/ui_build.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/event_day/event_day_wiring.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Testing::StoreDevice;
using Testing::StoreRoom;
using Testing::StoreRoomOptions;
using Status = Networking::Protocol::CommandResultStatus;

// Every device's store scene has an initialised UI root whose tips all show at once.
StoreRoomOptions SceneWithUi() {
    StoreRoomOptions options;
    options.ExtendScene = [](Engine::Scene scene) {
        auto& canvas = scene.CreateObject("UI");
        auto& root = Ui::UiSceneBuilders::BuildRoot(canvas);
        auto tips = Ui::UiSceneBuilders::TipQueueViewTemplate([](Engine::SceneObject&, Ui::UiTipQueueView& view) {
            view.SetEntryInterval(0.0f);
            view.SetDisplaySeconds(60.0f);
            view.SetMaxVisible(16);
        });
        root.Initialize(
            {std::make_shared<Ui::UiViewCatalog>("Tips", std::vector<Ui::UiViewCatalog::Entry>{{tips, true}})});
    };
    return options;
}

// The room binds the host's store scene; a guest here gets a scene of its own made by the room's extension.
void BindScene(StoreRoom& room, StoreDevice& guest) { room.BindScene(guest, room.Options().ExtendScene); }

// Starts the room's host and joins `guest` with a scene of its own.
void StartAndJoinWithScene(StoreRoom& room, StoreDevice& guest) {
    BindScene(room, guest);
    room.StartHost();
    room.Join(guest);
}

StoreRoomOptions Headless() {
    StoreRoomOptions options;
    options.BindScene = false;
    return options;
}

// The tips the device shows, once its queue has taken what waits (a few engine frames).
std::vector<std::string> Tips(const StoreDevice& device) {
    for (int frame = 0; frame < 4; ++frame) {
        device.Engine->Step(0.05);
    }
    auto* root = device.Engine->Scenes().ActiveScene().FindLastComponent<Ui::InGameUiRoot>();
    Ui::UiTipQueueView* tips = nullptr;
    return root != nullptr && root->TryGet(tips) ? tips->VisibleTexts() : std::vector<std::string>{};
}

// The device's player stands at (x, 0, z) with the name `name`, as its pose sample says; false while the device
// cannot send it.
bool SendPose(StoreDevice& device, std::uint64_t sequence, const std::string& name, float x = 1.0f, float z = 1.0f) {
    const std::string pose = "{\"x\":" + std::to_string(x) + ",\"y\":0,\"z\":" + std::to_string(z) +
                             ",\"yw\":0,\"p\":0,\"n\":\"" + name + "\"}";
    return device.Router().TrySetLatestClientEphemeral(
        Networking::Protocol::EphemeralMessage{"", sequence, 1000, 2, pose});
}

TEST(SocialRoomTest, GuestsForgetAPlayerWhoLeftAndShowARejoinersNewName) {
    StoreRoom room(Headless());
    auto& host = room.AddHost();
    auto& guest1 = room.AddGuest("guest1");
    auto& guest2 = room.AddGuest("guest2");
    std::vector<std::string> removedFromRoom;
    host.Store->Social().SetRemoveFromRoom([&](const std::string& id) {
        removedFromRoom.push_back(id);
        return true;
    });
    room.StartHost();
    room.Join(guest1);
    room.Join(guest2);
    auto& seen = guest2.Store->Social();
    for (std::uint64_t sequence = 1; sequence <= 3; ++sequence) {
        ASSERT_TRUE(SendPose(guest1, sequence, "Ann"));
        room.Bench().StepFor(0.2);
    }
    ASSERT_TRUE(room.StepUntil([&] { return seen.ChatDisplayName("guest1") == "Ann"; }));
    EXPECT_TRUE(seen.ObservedPlayers().contains("guest1"));
    EXPECT_EQ(host.Store->Social().ChatDisplayName("guest1"), "Ann");

    // guest1 comes back under a new handshake; its device counts its poses from 1 again.
    room.Join(guest1);
    ASSERT_TRUE(room.StepUntil([&] { return SendPose(guest1, 1, "Bea"); }));
    ASSERT_TRUE(room.StepUntil([&] { return seen.ChatDisplayName("guest1") == "Bea"; }));
    EXPECT_EQ(host.Store->Social().ChatDisplayName("guest1"), "Bea");

    // Kicked by the host, guest1 leaves the room (the room's back end is asked to remove the member once):
    // every device forgets it at once.
    EXPECT_TRUE(removedFromRoom.empty());
    ASSERT_TRUE(host.Store->Social().KickRoomPlayer("guest1"));
    ASSERT_TRUE(room.StepUntil([&] { return !seen.ObservedPlayers().contains("guest1"); }));
    EXPECT_EQ(removedFromRoom, std::vector<std::string>{"guest1"});
    EXPECT_EQ(seen.ChatDisplayName("guest1"), "");
    for (const auto& player : seen.CaptureRoomPlayers()) {
        EXPECT_NE(player.PlayerId, "guest1");
    }
}

TEST(SocialRoomTest, OnlyTheHostManagesPlayersOneActionAtATime) {
    StoreRoom room(SceneWithUi());
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    StartAndJoinWithScene(room, guest);
    guest.Store->TickPresentation(0.05);
    auto& social = guest.Store->Social();
    social.OpenRoomPlayers();
    auto* panel = social.RoomPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->RowPlayer(0), std::optional<std::string>(Testing::HostId));
    EXPECT_EQ(panel->RowPlayer(1), std::optional<std::string>("guest1"));

    // A guest's toggle or kick sends nothing.
    EXPECT_FALSE(social.ChangeSalePermission("guest1", true));
    EXPECT_FALSE(social.KickRoomPlayer(Testing::HostId));
    EXPECT_FALSE(social.RoomActionPending());
    EXPECT_EQ(Tips(guest), (std::vector<std::string>{std::string(SocialWiring::HostOnlyText),
                                                     std::string(SocialWiring::HostOnlyText)}));

    auto& hosting = host.Store->Social();
    ASSERT_TRUE(hosting.ChangeSalePermission("guest1", true));
    EXPECT_FALSE(hosting.KickRoomPlayer("guest1"));  // the grant is still on its way
    EXPECT_EQ(Tips(host), std::vector<std::string>{std::string(SocialWiring::SyncingText)});
    ASSERT_TRUE(room.StepUntil([&] { return !hosting.RoomActionPending() && room.Settled(); }));
    EXPECT_TRUE(guest.Store->CanLocalSellBuildings());
    EXPECT_TRUE(hosting.CanManage("guest1"));

    // Another player's avatar has no profile card here; one's own does nothing.
    social.OpenRoomPlayerProfile("guest1");
    social.OpenRoomPlayerProfile(Testing::HostId);
    EXPECT_EQ(Tips(guest).back(), std::string(SocialWiring::NoProfileText));
    EXPECT_EQ(Tips(guest).size(), 3u);
}

// The application's roster is the room player list: the host first, no blank, repeated or kicked entries; opening
// the panel refreshes the friend list; a member the roster gives a profile has its card opened by the bound
// opener, another gets the warning; a kick whose room-list removal is refused says the player stays banned.
TEST(SocialRoomTest, TheBoundRosterFeedsThePanelProfilesAndKicks) {
    StoreRoom room(SceneWithUi());
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    room.StartHost();
    room.Join(guest);
    auto& social = host.Store->Social();
    EXPECT_THROW(social.BindRoomPlayers({}), Foundation::ArgumentNullError);

    using Features::RoomPlayers::Shared::RoomPlayerInfo;
    const auto member = [](std::string id, bool profile) {
        RoomPlayerInfo info;
        info.PlayerId = std::move(id);
        info.DisplayName = "n-" + info.PlayerId;
        info.IsOnline = true;
        info.NetworkStatus = "已连接";
        info.HasSocialProfile = profile;
        return info;
    };
    std::vector<RoomPlayerInfo> roster{member("guest1", true), member(" ", true), member(Testing::HostId, false),
                                       member("guest1", false), member("carol", false)};
    int refreshed = 0;
    std::vector<std::string> opened;
    std::vector<std::string> removed;
    social.BindRoomPlayers({[&] { return roster; },
                            [&](const std::string& id) {
                                removed.push_back(id);
                                return false;
                            },
                            [&](const std::string& id) { opened.push_back(id); }, [&] { ++refreshed; }, nullptr});
    host.Store->TickPresentation(0.05);
    social.OpenRoomPlayers();
    EXPECT_EQ(refreshed, 1);
    auto* panel = social.RoomPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->RowPlayer(0), std::optional<std::string>(Testing::HostId));
    EXPECT_EQ(panel->RowPlayer(1), std::optional<std::string>("guest1"));
    EXPECT_EQ(panel->RowPlayer(2), std::optional<std::string>("carol"));
    EXPECT_EQ(panel->RowPlayer(3), std::nullopt);

    social.OpenRoomPlayerProfile("guest1");
    social.OpenRoomPlayerProfile(Testing::HostId);  // one's own: nothing
    EXPECT_EQ(opened, std::vector<std::string>{"guest1"});
    EXPECT_TRUE(Tips(host).empty());
    social.OpenRoomPlayerProfile("carol");  // no profile on the platform
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(Tips(host), std::vector<std::string>{std::string(SocialWiring::NoProfileText)});

    // Kicked, guest1 leaves the session but the room's list keeps it: the player stays banned and the host is told.
    ASSERT_TRUE(social.KickRoomPlayer("guest1"));
    ASSERT_TRUE(room.StepUntil([&] { return !removed.empty() && !social.RoomActionPending(); }));
    host.Store->TickPresentation(0.05);
    EXPECT_EQ(removed, std::vector<std::string>{"guest1"});
    EXPECT_EQ(Tips(host).back(), std::string(SocialWiring::BannedButListedText));
    for (const auto& player : social.CaptureRoomPlayers()) {
        EXPECT_NE(player.PlayerId, "guest1");
    }

    // Released with the room's runtime: the list falls back to the session's own players.
    social.ReleaseRoomPlayers();
    for (const auto& player : social.CaptureRoomPlayers()) {
        EXPECT_NE(player.PlayerId, "carol");
    }
}

// The scene's UI root brings the GM tools: in a development build its launcher shows once the root is up and
// opens the panel and the network monitor; a release build binds them inert and shows nothing. Unbinding the
// scene forgets them.
TEST(SocialRoomTest, TheStoreSceneBindsTheGmToolsOnItsUiRoot) {
    StoreRoom room(SceneWithUi());
    auto& host = room.AddHost();
    room.StartHost();
    auto& social = host.Store->Social();
    host.Store->TickPresentation(0.05);
    auto* gm = social.GmPanel();
    ASSERT_NE(gm, nullptr);
    ASSERT_NE(gm->Controller(), nullptr);
    auto* root = host.Engine->Scenes().ActiveScene().FindLastComponent<Ui::InGameUiRoot>();
    ASSERT_NE(root, nullptr);
    Features::Social::Gm::UI::GmLauncherView* launcher = nullptr;
    if (!Features::Social::Gm::BuildAllowsDevelopmentActions()) {
        EXPECT_FALSE(root->TryGet(launcher));
        return;
    }
    ASSERT_TRUE(root->TryGet(launcher));
    gm->OpenPanel();
    Features::Social::Gm::UI::GmPanelView* panel = nullptr;
    EXPECT_TRUE(root->TryGet(panel));
    gm->OpenNetworkPressure();
    Features::Social::Pressure::UI::NetworkPressureView* monitor = nullptr;
    EXPECT_TRUE(root->TryGet(monitor));
    for (int frame = 0; frame < 30; ++frame) {
        host.Store->TickPresentation(0.05);  // the monitor samples once a second
    }
    host.Store->UnbindScene();
    EXPECT_EQ(social.GmPanel(), nullptr);
}

// The GM panel of the host's scene schedules special events: "开始万圣节" reaches the host, which runs the event, and
// the panel's status line names it; "停止当前事件" ends it there. On a guest the same actions explain they are the
// host's.
TEST(SocialRoomTest, TheGmPanelStartsAndStopsASpecialEventOnTheHostAndNamesIt) {
    if (!Features::Social::Gm::BuildAllowsDevelopmentActions()) {
        GTEST_SKIP() << "the GM panel runs actions only in builds with development actions";
    }
    StoreRoom room(SceneWithUi());
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    StartAndJoinWithScene(room, guest);
    room.PriceAndOpen(host);
    host.Store->TickPresentation(0.05);
    guest.Store->TickPresentation(0.05);
    auto* controller = host.Store->Social().GmPanel()->Controller();
    auto* registry = controller->Registry();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(controller->SpecialStatusLabel(), "当前事件：空闲");
    std::shared_ptr<const Features::Social::Gm::GmAction> onGuest;
    for (const auto& entry : guest.Store->Social().GmPanel()->Controller()->Registry()->GetActions()) {
        onGuest = entry->Id() == "special.start.halloween" ? entry : onGuest;
    }
    ASSERT_NE(onGuest, nullptr);
    EXPECT_EQ(onGuest->UnavailableReason(), "仅房主可调度特殊事件。");

    // Runs a GM action of the host's panel once the room is settled: its failure text, empty on success.
    const auto run = [&](std::string_view id) {
        std::string failure = "not finished";
        EXPECT_TRUE(room.StepUntil([&] { return room.Settled(); }));
        auto task = registry->ExecuteAsync(id);
        room.StepUntil([&] {
            host.Engine->Step(Testing::StoreRoom::FrameSeconds);  // the panel waits on the scene's dispatcher
            return task.IsCompleted();
        });
        if (task.IsCompleted()) {
            failure = Foundation::Testing::MessageOf([&] { task.Result(); });
        }
        return failure;
    };
    const auto state = [&] { return host.Store->SpecialEvents().Authority()->Capture(); };
    ASSERT_EQ(run("special.start.halloween"), "");
    ASSERT_EQ(state().Phase, Features::SpecialEvents::Shared::SpecialEventPhase::Active);
    EXPECT_EQ(state().EventId, "special.halloween");
    EXPECT_EQ(controller->SpecialStatusLabel(), state().DisplayName() + " · 运行中 · " + state().RunId);
    EXPECT_EQ(run("special.start.halloween"), "已有事件运行或收尾中。");

    ASSERT_EQ(run("special.stop"), "");
    EXPECT_NE(state().Phase, Features::SpecialEvents::Shared::SpecialEventPhase::Active) << "the host ended it";
    EXPECT_EQ(controller->SpecialStatusLabel().find("运行中"), std::string::npos) << controller->SpecialStatusLabel();
    guest.Store->UnbindScene();
}

// Sends one chat line from the device as the panel would.
void Say(StoreDevice& device, const std::string& text) {
    const auto payload = Networking::Protocol::Mapping::RecordJson::Write(
        Features::Chat::Shared::ChatRequest{Crypto::NewGuidHex(), text});
    ASSERT_TRUE(device.Composition->Client()->TrySubmitIntent(
        {Features::Chat::Shared::ChatRules::Command, Features::Chat::Shared::ChatRules::Schema, payload}));
}

TEST(SocialRoomTest, ChatShowsTheLastThirtyLinesSeenAndALateJoinerStartsEmpty) {
    StoreRoom room(SceneWithUi());
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    auto& late = room.AddGuest("guest2");
    BindScene(room, guest);
    BindScene(room, late);
    room.StartHost();
    room.Join(guest);
    // Two senders, each at most one line per 1.5 s.
    for (int round = 0; round < 16; ++round) {
        Say(host, "host " + std::to_string(round));
        Say(guest, "guest " + std::to_string(round));
        room.Bench().StepFor(1.6);
    }
    const auto history = [](const StoreDevice& device) { return device.Store->Social().Chat()->Capture(); };
    ASSERT_TRUE(room.StepUntil([&] { return !history(guest).empty() && history(guest).back().Text == "guest 15"; }));
    guest.Store->TickPresentation(0.05);
    auto* panel = guest.Store->Social().ChatPanel();
    ASSERT_NE(panel, nullptr);
    const auto& lines = panel->Messages();
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines.front().Text, "host 1");
    EXPECT_EQ(lines.back().Text, "guest 15");

    room.Join(late);
    EXPECT_TRUE(history(late).empty());
    Say(host, "welcome");
    ASSERT_TRUE(room.StepUntil([&] { return !history(late).empty() && history(guest).back().Text == "welcome"; }));
    late.Store->TickPresentation(0.05);
    ASSERT_NE(late.Store->Social().ChatPanel(), nullptr);
    ASSERT_EQ(late.Store->Social().ChatPanel()->Messages().size(), 1u);
    EXPECT_EQ(late.Store->Social().ChatPanel()->Messages().front().Text, "welcome");
    guest.Store->TickPresentation(0.05);
    EXPECT_EQ(panel->Messages().back().Text, "welcome");
    EXPECT_EQ(panel->Messages().size(), 30u);
}

// The guest's keys as a player presses them: one engine frame, then the store's presentation frame.
void Press(StoreDevice& device, Engine::Key key) {
    device.Engine->Input().QueueKey(key, true);
    device.Engine->Step(0.02);
    device.Store->TickPresentation(0.02);
    device.Engine->Input().QueueKey(key, false);
    device.Engine->Step(0.02);
    device.Store->TickPresentation(0.02);
}

void Type(StoreDevice& device, const std::string& text) {
    device.Engine->Input().QueueText(text);
    device.Engine->Step(0.02);
    device.Store->TickPresentation(0.02);
}

// Enter opens the chat with the cursor in its input and sends what is typed there; a second line within 1.5 s is
// not sent (the host never hears of it) while the pause text shows; Enter while an input method composes is the
// input method's; Escape stops typing, then closes the chat. While the chat is typed in, the keys are not the
// player's.
TEST(SocialRoomTest, EnterOpensTheChatAndSendsAndEscapeStopsTypingThenClosesIt) {
    auto options = SceneWithUi();
    options.ExtendScene = [extend = options.ExtendScene](Engine::Scene scene) {
        extend(scene);
        Engine::UiBuild::EventSystem(scene.CreateObject("[UiInput]"));
        scene.CreateObject("Players").AddComponent<Features::Player::Client::PlayerFeatureRoot>();
    };
    StoreRoom room(options);
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    StartAndJoinWithScene(room, guest);
    guest.Store->TickPresentation(0.02);
    auto* panel = guest.Store->Social().ChatPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(panel->IsExpanded());
    const auto hostLines = [&host] {
        std::vector<std::string> lines;
        for (const auto& message : host.Store->Social().Chat()->Capture()) {
            lines.push_back(message.Text);
        }
        return lines;
    };

    Press(guest, Engine::Key::Enter);
    ASSERT_TRUE(panel->IsExpanded());
    ASSERT_TRUE(panel->InputFocused()) << "the cursor waits in the input";
    auto* player = guest.Engine->Scenes().ActiveScene().FindLastComponent<Features::Player::Client::PlayerFeatureRoot>();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->IsTyping());
    EXPECT_TRUE(player->IsInteractionInputBlocked()) << "typed keys neither walk nor interact";
    Type(guest, "大家好");
    guest.Engine->Input().QueueComposition("ni");
    Press(guest, Engine::Key::Enter);
    EXPECT_EQ(panel->Draft(), "大家好") << "Enter picks the input method's word, nothing is sent";
    guest.Engine->Input().QueueComposition("");
    guest.Engine->Step(0.02);
    guest.Engine->Step(0.02);
    Press(guest, Engine::Key::Enter);
    ASSERT_TRUE(room.StepUntil([&] { return hostLines() == std::vector<std::string>{"大家好"}; }));
    guest.Store->TickPresentation(0.02);

    // Within 1.5 s of the first line: the pause text, and no chat command reaches the host.
    ASSERT_TRUE(panel->InputFocused()) << "the player goes on typing";
    Type(guest, "再来");
    Press(guest, Engine::Key::Enter);
    const auto tips = Tips(guest);
    EXPECT_NE(std::find(tips.begin(), tips.end(), "发送太快，请稍后再试"), tips.end());
    room.Bench().StepFor(1.0);
    EXPECT_EQ(hostLines(), std::vector<std::string>{"大家好"});

    Press(guest, Engine::Key::Escape);
    EXPECT_TRUE(panel->IsExpanded());
    EXPECT_FALSE(panel->InputFocused()) << "the first Escape stops typing";
    EXPECT_FALSE(player->IsTyping());
    EXPECT_FALSE(player->IsInteractionInputBlocked());
    Press(guest, Engine::Key::Escape);
    EXPECT_FALSE(panel->IsExpanded());

    // Construction mode has the screen to itself: its Enter places the piece and leaves the chat closed.
    auto* root = guest.Engine->Scenes().ActiveScene().FindLastComponent<Ui::InGameUiRoot>();
    ASSERT_NE(root, nullptr);
    auto construction = root->BeginExclusiveVisibility();
    Press(guest, Engine::Key::Enter);
    EXPECT_FALSE(panel->IsExpanded());
    EXPECT_FALSE(player->IsTyping());
    construction.reset();
    Press(guest, Engine::Key::Enter);
    EXPECT_TRUE(panel->IsExpanded()) << "back in play, Enter opens the chat again";
}

TEST(SocialRoomTest, OnlyAPlayerWithTheManagementRightDiscardsAStockedBox) {
    StoreRoom room(Headless());
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    room.StartHost();
    room.Join(guest);
    std::vector<Pellowick::Client::Entry::ClientCommandResultNotification> results;
    auto subscription = guest.Composition->Client()->CommandCompleted().Subscribe(
        [&results](const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
            results.push_back(result);
        });
    // The guest stands at a stocked box, takes it up and faces a bin there.
    Features::Inventory::Shared::ProductBoxStateDto box;
    for (const auto& candidate : guest.Inventory->Replica()->Capture().Boxes) {
        if (candidate.RemainingQuantity > 0 && candidate.HeldByPlayerId.empty() && candidate.Physics &&
            candidate.Physics->Position && candidate.BoxStorageSlotId.empty()) {
            box = candidate;
            break;
        }
    }
    ASSERT_FALSE(box.BoxEntityId.empty());
    const auto& at = *box.Physics->Position;
    ASSERT_TRUE(SendPose(guest, 1, "Ann", at.X, at.Z));
    ASSERT_TRUE(room.StepUntil([&] {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        return host.Inventory->Positions()->TryGetPlayerPosition("guest1", x, y, z) && std::abs(x - at.X) < 1e-3f;
    }));
    host.Store->InventoryAuthority()->RegisterDisposalTarget("bin.test", at.X, at.Y, at.Z);
    ASSERT_TRUE(guest.Inventory->Client()->TryPickup(StoreRoom::NewRequestId(), box.BoxEntityId));
    ASSERT_TRUE(room.StepUntil([&] { return !results.empty() && room.Settled(); }));
    ASSERT_EQ(results.back().Result.Status, Status::Accepted) << results.back().Result.Reason;

    const auto dispose = [&] {
        results.clear();
        EXPECT_TRUE(guest.Inventory->Client()->TryDisposeBox(StoreRoom::NewRequestId(), box.BoxEntityId, "bin.test"));
        EXPECT_TRUE(room.StepUntil([&] { return !results.empty() && room.Settled(); }));
        return results.empty() ? Pellowick::Client::Entry::ClientCommandResultNotification{} : results.back();
    };
    const auto refused = dispose();
    EXPECT_EQ(refused.Result.Status, Status::Rejected);
    EXPECT_EQ(refused.Result.Reason, "需要房主开启管理权限");

    room.GrantSelling("guest1");
    const auto allowed = dispose();
    EXPECT_EQ(allowed.Result.Status, Status::Accepted) << allowed.Result.Reason;
}

TEST(SocialRoomTest, TheStoreSignShowsTheMirroredNameUntilTheSceneIsUnbound) {
    auto options = SceneWithUi();
    options.ExtendScene = [ui = options.ExtendScene](Engine::Scene scene) {
        ui(scene);
        auto& sign = scene.CreateObject("Sign").AddComponent<Engine::TextLabel>();
        sign.SetText("?");
        scene.CreateObject("Appearance")
            .AddComponent<Features::StoreManagement::Client::StoreAppearanceView>()
            .SetSign(&sign);
    };
    StoreRoom room(options);
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    BindScene(room, guest);
    room.StartHost();
    room.Join(guest);
    const auto sign = [&guest]() -> std::string {
        for (auto* label : guest.Engine->Scenes().ActiveScene().FindComponents<Engine::TextLabel>()) {
            if (label->ObjectName() == "Sign") {
                return label->Text();
            }
        }
        return {};
    };
    guest.Store->TickPresentation(0.05);
    EXPECT_EQ(sign(), "Pellowick");

    const auto revision = host.Store->Social().AppearanceHost()->Capture().Revision;
    const auto payload = Networking::Protocol::Mapping::RecordJson::Write(
        Features::StoreManagement::Shared::EditStoreRequest{"Corner Shop", "blue", revision});
    ASSERT_TRUE(host.Composition->Client()->TrySubmitIntent({670, 1, payload}));
    ASSERT_TRUE(room.StepUntil(
        [&] { return room.Settled() && guest.Store->Social().Appearance()->Capture().Revision > revision; }));
    guest.Store->TickPresentation(0.05);
    EXPECT_EQ(sign(), "Corner Shop");

    guest.Store->UnbindScene();
    EXPECT_EQ(sign(), "?");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
