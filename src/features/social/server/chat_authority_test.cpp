/*
 * Drives ChatAuthority without a server: the tests build the command context by hand and call Plan
 * directly. Send plays the server's part by running the commit action and raising the revision
 * when a plan publishes something; tests that call Plan themselves leave the authority's send
 * records untouched. Time is just a number in the context, so the rate limit is tested without
 * waiting.
 */
#include "features/social/server/chat_authority.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/player/shared/player_display_name.hpp"
#include "features/social/testing/blocked_term_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Chat::Server {
namespace {

using Commands::AuthorityCommandContext;
using Commands::AuthorityCommandPlan;
using Commands::AuthorityCommandRejection;
using Shared::ChatMessage;
using Shared::ChatRequest;
namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

// Pads the number with zeros to 32 digits, the compact form of a request id: Id(12) is thirty
// zeros and then 12.
std::string Id(int i) {
    auto digits = std::to_string(i);
    return std::string(32 - digits.size(), '0') + digits;
}

class ChatAuthorityTest : public ::testing::Test {
protected:
    AuthorityCommandPlan Send(const std::string& sender, double at, const std::string& id, const std::string& text) {
        AuthorityCommandContext context;
        context.Key.TrustedSenderPlayerId = sender;
        context.AuthorityRevision = revision;
        context.ReceivedAtSeconds = at;
        auto plan = authority.Plan(context, Mapping::RecordJson::Write(ChatRequest{id, text}));
        // A no-change acceptance has no events, so it is neither committed nor given a revision.
        if (plan.Accepted() && !plan.Events().empty()) {
            // The first call fetches the commit action, the second runs it.
            plan.Commit()();
            ++revision;
        }
        return plan;
    }
    // Reads the published message back from the event's JSON, so the checks see what receivers
    // would.
    static ChatMessage Line(const AuthorityCommandPlan& plan) {
        EXPECT_EQ(plan.Events().size(), 1u);
        ChatMessage message;
        EXPECT_TRUE(Mapping::RecordJson::TryReadObject(*plan.Events().front().Payload, message));
        return message;
    }

    // The first line published in a test gets sequence 8.
    std::int64_t revision = 7;
    std::map<std::string, std::string, std::less<>> names{{"a", "  Mia  "}, {"b", "Bo"}};
    ChatAuthority authority{
        [this](std::string_view id) {
            const auto found = names.find(id);
            return found == names.end() ? std::string() : found->second;
        },
        [](std::string_view name) { return Player::Shared::PlayerDisplayName::Normalize(name); }};
};

TEST_F(ChatAuthorityTest, PublishesOneCleanedLineAtTheNextRevision) {
    const auto plan = Send("a", 10.0, Id(1), "  hello\tthere ");
    ASSERT_TRUE(plan.Accepted());
    EXPECT_EQ(plan.Events().front().TypeId, 641);
    EXPECT_EQ(Line(plan), (ChatMessage{8, Id(1), "a", "Mia", "hello there"}));
    // No name is known for this sender, so the fallback stands in. It shares the time 10.0 with
    // the others because the limit is per sender.
    EXPECT_EQ(Line(Send("nobody", 10.0, Id(2), "x")).DisplayName, "玩家");
    const auto term = Social::Testing::BlockedTerm();
    EXPECT_EQ(Line(Send("b", 10.0, Id(3), term)).Text, std::string(term.size(), '*')) << "masked, not refused";
    EXPECT_EQ(authority.CapturePayload(), "[]");
}

TEST_F(ChatAuthorityTest, RefusalsTable) {
    struct Case {
        const char* Name;
        std::string Payload;
        const char* Text;
    };
    // The first payload is one unit over the limit of 2,048, the last text one letter over 80. A
    // hyphenated id is refused with the same text as a blank message, since one condition covers
    // both.
    const std::vector<Case> cases = {
        {"2,049 units", std::string(2049, ' '), "消息无效"},
        {"not JSON", "hello", "消息无效"},
        {"null", "null", "请输入1–80字的消息"},
        {"hyphenated id", Mapping::RecordJson::Write(ChatRequest{"01234567-89ab-cdef-0123-456789abcdef", "x"}),
         "请输入1–80字的消息"},
        {"blank text", Mapping::RecordJson::Write(ChatRequest{Id(1), "   "}), "请输入1–80字的消息"},
        {"81 letters", Mapping::RecordJson::Write(ChatRequest{Id(1), std::string(81, 'a')}), "请输入1–80字的消息"},
    };
    for (const auto& c : cases) {
        AuthorityCommandContext context;
        context.Key.TrustedSenderPlayerId = "a";
        const auto plan = authority.Plan(context, c.Payload);
        EXPECT_FALSE(plan.Accepted()) << c.Name;
        EXPECT_EQ(plan.Rejection(), AuthorityCommandRejection::InvalidPayload) << c.Name;
        EXPECT_EQ(plan.Detail(), c.Text) << c.Name;
    }
    AuthorityCommandContext context;
    // Passes every earlier check; the overlong sender id is caught when the finished message is
    // validated.
    context.Key.TrustedSenderPlayerId = std::string(129, 'p');
    EXPECT_EQ(authority.Plan(context, Mapping::RecordJson::Write(ChatRequest{Id(1), "x"})).Detail(), "消息无效");

    ChatAuthority off([](std::string_view) { return std::string(); }, [](std::string_view n) { return std::string(n); },
                      [] { return false; });
    // "{}" holds no usable request, yet the answer is that chat is off, because that test comes
    // before the payload is looked at.
    EXPECT_EQ(off.Plan(context, "{}").Detail(), "聊天已关闭");
    EXPECT_THROW(ChatAuthority({}, [](std::string_view n) { return std::string(n); }), Foundation::ArgumentNullError);
}

TEST_F(ChatAuthorityTest, RateLimitAndResends) {
    ASSERT_TRUE(Send("a", 10.0, Id(1), "one").Accepted());
    const auto quick = Send("a", 11.4, Id(2), "two");
    EXPECT_EQ(quick.Rejection(), AuthorityCommandRejection::RateLimited);
    EXPECT_EQ(quick.Detail(), "发送太快，请稍后再试");
    // The same request id from another sender is no resend, since the pair of sender and id is
    // compared.
    EXPECT_EQ(Send("b", 11.4, Id(2), "two").Events().size(), 1u) << "other senders are not limited";
    // The refused try at 11.4 was not recorded, so its id may be used again and the interval still
    // runs from 10.0.
    EXPECT_EQ(Send("a", 11.5, Id(2), "two").Events().size(), 1u) << "1.5 s later is allowed";

    const auto resent = Send("a", 11.6, Id(2), "two");
    EXPECT_TRUE(resent.Accepted());
    EXPECT_TRUE(resent.Events().empty()) << "a resend within the limit is a no-change acceptance";
    // Three lines were published, from 7 to 10; the refusal and the resend added nothing.
    EXPECT_EQ(revision, 10);

    // 30 further accepted lines push the pair out.
    for (int i = 0; i < 30; ++i) {
        // The queue already holds three pairs, the one for "a" and Id(2) being the newest. The
        // first 27 lines fill it to 30 and the last three push the old pairs out, so all 30 are
        // needed. Each has its own sender, which lets them share one time.
        ASSERT_EQ(Send("p" + std::to_string(i), 20.0, Id(100 + i), "x").Events().size(), 1u) << i;
    }
    EXPECT_EQ(Send("a", 30.0, Id(2), "two").Events().size(), 1u) << "forgotten, so published again";
    // The sends at 10.0, 11.4, 11.5, 11.6 and 30.0.
    EXPECT_EQ(authority.SendsFrom("a"), 5) << "every send judged counts, refused and resent ones too";
    EXPECT_EQ(authority.SendsFrom("b"), 1);
    EXPECT_EQ(authority.SendsFrom("c"), 0);
}

TEST_F(ChatAuthorityTest, PlanningAloneRecordsNothing) {
    AuthorityCommandContext context;
    context.Key.TrustedSenderPlayerId = "a";
    context.ReceivedAtSeconds = 5.0;
    const auto payload = Mapping::RecordJson::Write(ChatRequest{Id(1), "hi"});
    ASSERT_EQ(authority.Plan(context, payload).Events().size(), 1u);
    // Had the first Plan recorded anything, this one would be a resend without events.
    EXPECT_EQ(authority.Plan(context, payload).Events().size(), 1u) << "a discarded plan leaves no trace";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Chat::Server
