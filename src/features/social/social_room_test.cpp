// Chat, room players and the store's appearance over the real session router: what every device mirrors,
// what the host refuses, and what survives a checkpoint and a host restart.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/persistence/sections/save_section_registry.hpp"
#include "content/persistence/storage/atomic_local_save_store.hpp"
#include "content/persistence/storage/checkpoint_fixtures_for_tests.hpp"
#include "content/persistence/storage/save_checkpoint_writer.hpp"
#include "content/persistence/storage/save_repository.hpp"
#include "features/social/testing/blocked_term_for_tests.hpp"
#include "features/social/testing/social_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Social::Testing {
namespace {

using Commands::AuthorityCommandRejection;
using Protocol::CommandResultStatus;
namespace Mapping = Protocol::Mapping;

// Pads the number on the left to 32 characters: Id(1) is 31 times the letter a, then 1. Different
// numbers give different ids, and the same number repeats an id on purpose.
std::string Id(int i) {
    auto digits = std::to_string(i);
    return std::string(32 - digits.size(), 'a') + digits;
}
std::string ChatPayload(const std::string& id, const std::string& text) {
    return Mapping::RecordJson::Write(Chat::Shared::ChatRequest{id, text});
}
// With kick left out, the request grants (true) or withdraws (false) the selling right.
std::string Manage(const std::string& player, bool sell, bool kick = false) {
    return Mapping::RecordJson::Write(RoomPlayers::Shared::RoomPlayerRequest{player, sell, kick});
}
// The revision is the one the sender believes is current; the host refuses the edit when it has
// moved on.
std::string Edit(const std::string& title, const std::string& palette, std::int64_t revision) {
    return Mapping::RecordJson::Write(StoreManagement::Shared::EditStoreRequest{title, palette, revision});
}
bool Accepted(const Entry::ClientCommandResultNotification& result) {
    return result.Result.Status == CommandResultStatus::Accepted;
}

class SocialRoomTest : public ::testing::Test {
protected:
    // The name has to be in place before the guest speaks, and its outer spaces let the chat test
    // see that the host trims it. "other" gets no entry, so its display name is looked up as
    // empty.
    void SetUp() override {
        room.Names["guest"] = " Mia ";
        room.StartHost();
        guest = &room.JoinGuest("guest");
        other = &room.JoinGuest("other");
    }

    SocialRouterRoom room;
    SocialDevice* guest = nullptr;
    SocialDevice* other = nullptr;
};

// Follows one line from a guest through the host to all three devices, then sends a second line
// too soon and the first one again.
TEST_F(SocialRoomTest, AGuestsLineReachesEveryReplicaOnceAndMasked) {
    const auto term = BlockedTerm();
    const auto sent = room.Send(*guest, 640, ChatPayload(Id(1), "hello " + term));
    ASSERT_TRUE(Accepted(sent)) << sent.Result.Reason;
    const auto revision = sent.Result.ResultingRevision;
    // The answer to the sender says nothing about the other devices, so the test steps until each
    // of them holds the line.
    ASSERT_TRUE(room.StepUntil([&] {
        for (auto* device : room.Devices()) {
            if (device->Chat->Capture().size() != 1) {
                return false;
            }
        }
        return true;
    }));
    for (auto* device : room.Devices()) {
        const auto line = device->Chat->Capture().front();
        // The line carries the revision at which the host committed it, the same number on every
        // device.
        EXPECT_EQ(line.Sequence, revision) << device->Name;
        EXPECT_EQ(line.PlayerId, "guest");
        EXPECT_EQ(line.DisplayName, "Mia");
        EXPECT_EQ(line.Text, "hello " + std::string(term.size(), '*')) << device->Name;
    }

    // A new id makes this a new line and not a resend, so it meets the rate limit.
    const auto quick = room.Send(*guest, 640, ChatPayload(Id(2), "again"));
    EXPECT_EQ(quick.Result.Status, CommandResultStatus::Rejected);
    EXPECT_EQ(quick.Result.ReasonCode, static_cast<std::uint16_t>(AuthorityCommandRejection::RateLimited));
    EXPECT_EQ(quick.Result.Reason, "发送太快，请稍后再试");

    // Repeats the first id and text directly after a refusal for speed and is still accepted: a
    // known id is not treated as another line.
    const auto resent = room.Send(*guest, 640, ChatPayload(Id(1), "hello " + term));
    EXPECT_TRUE(Accepted(resent)) << "a resend is answered as accepted";
    EXPECT_EQ(resent.Result.ResultingRevision, resent.Result.CurrentRevision);
    // Gives a mistaken second event time to arrive; without the wait the count could be read too
    // early and pass.
    room.StepFor(0.5);
    EXPECT_EQ(other->Chat->Capture().size(), 1u) << "and gives no second line";

    auto& late = room.JoinGuest("late");
    EXPECT_TRUE(late.Chat->Capture().empty()) << "a late joiner starts with an empty history";
    EXPECT_EQ(guest->Chat->Capture().size(), 1u);
}

TEST_F(SocialRoomTest, KicksAndTheSellingRightOverTheRouter) {
    EXPECT_EQ(room.Send(*guest, 650, Manage("other", true)).Result.Reason, "只有房主可以管理玩家");
    // Revision 0 is correct for a new room, so this refusal is about the missing right and not
    // about a stale draft.
    const auto early = room.Send(*guest, 670, Edit("Mia's", "red", 0));
    EXPECT_EQ(early.Result.Reason, "需要经营管理权限");

    ASSERT_TRUE(Accepted(room.Send(room.Host(), 650, Manage("guest", true))));
    // The host's answer does not show that the guest's replica has the change; this wait does.
    ASSERT_TRUE(room.StepUntil([&] { return guest->Players->CanSell("guest", "host"); }));
    const auto renamed = room.Send(*guest, 670, Edit("Mia's", "red", 0));
    ASSERT_TRUE(Accepted(renamed)) << renamed.Result.Reason;
    ASSERT_TRUE(Accepted(room.Send(room.Host(), 650, Manage("guest", false))));
    ASSERT_TRUE(room.StepUntil([&] { return !other->Players->CanSell("guest", "host"); }));
    // One rename was accepted, so revision 1 is current and only the withdrawn right can cause the
    // refusal.
    EXPECT_EQ(room.Send(*guest, 670, Edit("Again", "red", 1)).Result.Reason, "需要经营管理权限");

    ASSERT_TRUE(Accepted(room.Send(room.Host(), 650, Manage("other", false, true))));
    ASSERT_TRUE(Accepted(room.Send(room.Host(), 650, Manage("guest", false, true))));
    // The room only records kicks and disconnects nobody, so the wait can include the two kicked
    // devices themselves.
    ASSERT_TRUE(room.StepUntil([&] {
        for (auto* device : room.Devices()) {
            if (!device->Players->IsKicked("other") || !device->Players->IsKicked("guest")) {
                return false;
            }
        }
        return true;
    }));
    std::vector<std::string> kicks;
    // Drains the host's queue: each call fills id, and the loop ends when the call returns false.
    for (std::string id; room.Players.TryDequeueKick(id);) {
        kicks.push_back(id);
    }
    EXPECT_EQ(kicks, (std::vector<std::string>{"other", "guest"})) << "in commit order";
    // The sender is the host this time, so the refusal is about the empty player id.
    EXPECT_EQ(room.Send(room.Host(), 650, Manage("", false, true)).Result.Reason, "请选择有效的玩家");
}

TEST_F(SocialRoomTest, ANoticedPlanRaisesOneTipPerReadyDevice) {
    room.Names["guest"] = "<b>Mia</b>";
    // The payload is the operation text itself and not JSON, because NoticedFeature hands it on
    // unchanged as the notice's operation.
    ASSERT_TRUE(Accepted(room.Send(*guest, NoticedFeature::Command, "调整了价格")));
    std::map<std::string, std::vector<RoomPlayers::Shared::RoomOperationNotice>> tips;
    // The condition does work of its own: draining takes the notices out of the replica, so they
    // are collected here. An entry in tips appears only when a notice arrives, which makes a size
    // of 3 mean that the host and both guests have one.
    room.StepUntil([&] {
        for (auto* device : room.Devices()) {
            for (auto& notice : device->Players->DrainNotices()) {
                tips[device->Name].push_back(std::move(notice));
            }
        }
        return tips.size() == 3;
    });
    room.StepFor(0.5);
    for (auto* device : room.Devices()) {
        const auto& notices = tips[device->Name];
        // Adds what was drained earlier to what came in during the extra half second, so a
        // duplicate is counted whenever it arrives.
        ASSERT_EQ(notices.size() + device->Players->DrainNotices().size(), 1u) << device->Name;
        // The angle brackets arrive as their fullwidth forms, so the name cannot act as markup.
        // The literal is split before the first b because b is a hexadecimal digit and would
        // otherwise be read as part of the escape.
        EXPECT_EQ(notices.front().DisplayName, "\xEF\xBC\x9C" "b\xEF\xBC\x9EMia\xEF\xBC\x9C/b\xEF\xBC\x9E");
        EXPECT_EQ(notices.front().Operation, "调整了价格");
    }
}

TEST_F(SocialRoomTest, ADepartedSellerLosesTheRightWhereIdentitiesAreUnverified) {
    ASSERT_TRUE(Accepted(room.Send(room.Host(), 650, Manage("guest", true))));
    ASSERT_TRUE(room.StepUntil([&] { return other->Players->CanSell("guest", "host"); }));
    // Changes only what the host is told about presence; the guest's device stays connected.
    room.Roster.erase("guest");
    // Asked before another frame is stepped: the right is refused at once, while the replicas
    // learn of it in the wait that follows.
    EXPECT_FALSE(room.Players.CanManage("guest"));
    ASSERT_TRUE(room.StepUntil([&] { return !other->Players->CanSell("guest", "host"); }));
    // Comes after the wait, so the right has really been removed by then and is not just hidden by
    // the absence.
    room.Roster.insert("guest");
    EXPECT_FALSE(room.Players.CanManage("guest")) << "a rejoin under the same id does not bring it back";
    EXPECT_TRUE(room.Players.Capture().Sellers.empty());
}

TEST(SocialRoomRestart, TheAppearanceSurvivesACheckpointAndAHostRestart) {
    Persistence::Testing::ScratchDirectory scratch;
    auto codec = std::make_shared<const Persistence::Serialization::PersistenceJsonCodec>(
        64, Persistence::Testing::RandomProtection());
    auto repository = std::make_shared<Persistence::Storage::SaveRepository>(
        std::make_shared<Persistence::Storage::AtomicLocalSaveStore>(scratch.Path()), codec);
    // Lives outside the block because the first room is destroyed at its end. What passes to the
    // second room goes through the repository; this copy only serves the comparison.
    StoreManagement::Shared::StoreAppearanceState saved;
    {
        SocialRouterRoom room;
        room.StartHost();
        auto& guest = room.JoinGuest("guest");
        ASSERT_TRUE(Accepted(room.Send(room.Host(), 650, Manage("guest", true))));
        const auto renamed = room.Send(guest, 670, Edit("  Corner Shop ", "navy", 0));
        ASSERT_TRUE(Accepted(renamed)) << renamed.Result.Reason;
        // The host may always manage, and the rename has raised the revision to 1, so an edit that
        // still expects 0 is refused as stale.
        const auto stale = room.Send(room.Host(), 670, Edit("Other", "red", 0));
        EXPECT_EQ(stale.Result.Reason, "Pellowick资料已更新，请重新打开后修改");
        ASSERT_TRUE(room.StepUntil([&] { return room.Host().Appearance->Capture().Revision == 1; }));

        auto sections = std::make_shared<Persistence::Sections::SaveSectionRegistry>();
        room.Appearance.RegisterSave(*sections);
        sections->Freeze();
        // The revision callback refers to room. The writer is declared after it and is therefore
        // destroyed first.
        Persistence::Storage::SaveCheckpointWriter writer(
            repository, sections, "slot-1", "host", 0, [] { return true; }, [&] { return room.Revision(); });
        auto task = writer.SaveAsync(room.UtcNow);
        // Loading before the writer reports success could find no save yet.
        ASSERT_TRUE(Persistence::Testing::WaitUntil([&] { return writer.LastSuccessfulRevision() == 1; }));
        saved = room.Appearance.Capture();
    }
    const auto loaded = repository->Load("slot-1");
    ASSERT_TRUE(loaded.Success);
    // Stays empty when the save has no section 200, so the check after the loop fails instead of a
    // default state being compared.
    std::optional<StoreManagement::Shared::StoreAppearanceState> restored;
    for (const auto& section : loaded.Document->Sections) {
        if (section.TypeId == 200) {
            restored = StoreManagement::Shared::StoreAppearanceRules::Decode(section.Payload);
        }
    }
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(*restored, saved);
    EXPECT_EQ(restored->Title, "Corner Shop");

    // The constructor only stores this function; it runs inside StartHost, so restored must still
    // exist then.
    SocialRouterRoom again([&](StoreManagement::Server::StoreAppearanceAuthority& authority) {
        authority.Restore(restored);
    });
    again.StartHost();
    EXPECT_THROW(again.Appearance.Restore(std::nullopt), Foundation::InvalidOperationError)
        << "not once the session runs";
    auto& late = again.JoinGuest("late");
    EXPECT_EQ(late.Appearance->Capture(), saved) << "a later guest receives it by snapshot";
    EXPECT_EQ(again.Host().Appearance->Capture(), saved);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Social::Testing
