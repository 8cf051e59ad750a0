/*
 * Drives the registry with bodies the tests control: some finish at once, one fails at once and
 * one hangs on a completion source, so busy and idle states can be seen without a dispatcher. A
 * counter subscribed to Changed shows which calls notify. The expected counts depend on the order
 * of the calls within each test.
 */
#include <gtest/gtest.h>

#include "features/social/gm/gm_action_registry.hpp"
#include "core/foundation/error_message_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm {
namespace {

using Foundation::Testing::MessageOf;
using Foundation::Threading::CompletedTask;
using Foundation::Threading::TaskCompletionSource;

// Gives the empty text for a task that has not faulted, even one still pending, so a matching
// message also proves the refusal was immediate.
std::string FailureOf(const Task<void>& task) {
    if (!task.IsFaulted()) {
        return "";
    }
    return MessageOf([&] { task.Result(); });
}

std::shared_ptr<GmAction> Action(std::string id, std::string category = "c", std::int32_t order = 0) {
    return GmAction::Plain(std::move(id), std::move(category), "label", "", [] { return CompletedTask(); },
                           std::nullopt, nullptr, order);
}

TEST(GmActionRegistry, ActionsAreCheckedUniqueAndSorted) {
    // A space and a tab count as blank, so a check for zero length alone would not satisfy these
    // rows.
    for (const auto& [id, label] : {std::pair{"", "l"}, std::pair{" ", "l"}, std::pair{"id", "\t"}}) {
        EXPECT_EQ(MessageOf([&] { GmAction::Plain(id, "c", label, "", [] { return CompletedTask(); }); }),
                  "GM actions need a stable ID and a label.");
    }
    // Only the presence of a failure is checked here, not its wording.
    EXPECT_NE(MessageOf([] { GmAction::WithValue("v", "c", "l", "", std::nullopt, "", [](const auto&) {
                  return CompletedTask();
              }); }),
              "");

    GmActionRegistry registry;
    int changed = 0;
    auto subscription = registry.Changed().Subscribe([&] { ++changed; });
    EXPECT_TRUE(registry.GetActions().empty());
    registry.Register(Action("a", "b", 1));
    // Ids that differ only in case are distinct, so this is no duplicate of "a".
    registry.Register(Action("A", "b", 1));
    registry.Register(Action("z", "b", 0));
    registry.Register(Action("m", "a", 5));
    EXPECT_EQ(MessageOf([&] { registry.Register(Action("a", "other")); }), "Duplicate GM action ID: a");
    // Four accepted registrations raise once each; the refused duplicate adds nothing.
    EXPECT_EQ(changed, 4);

    std::vector<std::string> ids;
    for (const auto& action : registry.GetActions()) {
        ids.push_back(action->Id() + "/" + action->Category());
    }
    // "m" leads by category although its order 5 is the highest, "z" follows by order 0, and "A"
    // precedes "a" because ordinal comparison puts uppercase letters first.
    EXPECT_EQ(ids, (std::vector<std::string>{"m/a", "z/b", "A/b", "a/b"}));

    EXPECT_FALSE(registry.Remove("missing"));
    EXPECT_EQ(changed, 4);
    EXPECT_TRUE(registry.Remove("A"));
    EXPECT_EQ(changed, 5);
}

// One run at a time; refusals change nothing and raise nothing; a failing body leaves the registry idle.
TEST(GmActionRegistry, RunsOneActionAtATime) {
    GmActionRegistry registry;
    TaskCompletionSource<void> body;
    // The guard captures this variable by reference, so changing it later changes the answer of
    // the action already registered.
    std::optional<std::string> reason = "请先进入店铺。";
    std::vector<std::optional<std::string>> values;
    registry.Register(GmAction::Plain(
        "slow", "c", "slow", "", [&] { return body.GetTask(); }, std::nullopt, [&] { return reason; }));
    registry.Register(GmAction::Plain("confirm", "c", "confirm", "", [] { return CompletedTask(); }, "确定？"));
    registry.Register(GmAction::WithValue("value", "c", "value", "", "prompt", "6", [&](const auto& value) {
        values.push_back(value);
        return Task<void>::FromException(Foundation::InvalidOperationError("body failed"));
    }));
    // Seeds Progress so that the checks below can tell a refusal, which keeps "old", from an
    // accepted run, which clears it.
    registry.ReportProgress("old");
    int changed = 0;
    auto subscription = registry.Changed().Subscribe([&] { ++changed; });

    EXPECT_EQ(FailureOf(registry.ExecuteAsync("gone")), "此 GM 功能已被移除。");
    EXPECT_EQ(FailureOf(registry.ExecuteAsync("slow")), "请先进入店铺。");
    EXPECT_EQ(FailureOf(registry.ExecuteAsync("confirm")), "请先确认此操作。");
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(registry.Progress(), "old");
    EXPECT_TRUE(registry.ExecuteAsync("confirm", true).IsCompletedSuccessfully());
    // One notification for becoming busy and one for becoming idle; both come before ExecuteAsync
    // returns because the body is already complete.
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(registry.Progress(), "");

    reason = "";  // an empty reason lets it run
    const Task<void> running = registry.ExecuteAsync("slow");
    EXPECT_TRUE(registry.IsBusy());
    EXPECT_EQ(FailureOf(registry.ExecuteAsync("confirm", true)), "另一项 GM 操作正在执行。");
    EXPECT_EQ(MessageOf([&] { registry.Remove("confirm"); }), "Cannot remove actions during execution.");
    registry.Register(Action("late"));  // allowed while busy
    // Completing the body finishes the run inside this call, so the registry is idle on the next
    // lines without any stepping.
    body.SetResult();
    EXPECT_TRUE(running.IsCompletedSuccessfully());
    EXPECT_FALSE(registry.IsBusy());

    changed = 0;
    EXPECT_EQ(FailureOf(registry.ExecuteAsync("value", false, std::string("12"))), "body failed");
    // Without input the body receives no value; the default "6" is not filled in by the registry.
    EXPECT_EQ(FailureOf(registry.ExecuteAsync("value")), "body failed");
    EXPECT_EQ(values, (std::vector<std::optional<std::string>>{"12", std::nullopt}));
    EXPECT_FALSE(registry.IsBusy());
    // Two failing runs raise twice each, so a failure still gives the idle notification.
    EXPECT_EQ(changed, 4);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Social::Gm
