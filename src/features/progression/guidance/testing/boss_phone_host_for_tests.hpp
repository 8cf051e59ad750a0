#pragma once

// A boss phone authority on a real authority server, with a store-day stand-in the test sets: the business day,
// the preparation phase, whether the store is stranded, who stands near the phone and who is connected.

#include <set>
#include <string>

#include "features/progression/guidance/client/boss_phone_replica.hpp"
#include "features/progression/guidance/server/boss_phone_authority.hpp"
#include "features/progression/guidance/shared/boss_phone_script.hpp"
#include "features/progression/guidance/testing/guidance_server_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Testing {

constexpr std::int32_t RescueMilliseconds = 300'000;

inline std::int32_t ScriptLineCount(const Shared::PhoneCall& call) {
    return static_cast<std::int32_t>(Shared::BossPhoneScript::Lines(call, RescueMilliseconds, 3, 1).size());
}

struct PhoneStore {
    std::int32_t Day = 1;
    bool Preparation = false;
    bool Stranded = false;
    std::set<std::string, std::less<>> NearPhone{"host"};
    std::set<std::string, std::less<>> Connected{"host", "guest"};
    std::vector<Shared::ContentOpening> Openings;

    Server::BossPhoneAuthority MakeAuthority(Server::BossPhoneAuthority::CallMeasure lineDuration = {}) {
        return Server::BossPhoneAuthority(
            [this] { return Day; }, [this] { return Preparation; }, [this] { return Stranded; },
            [this](std::string_view player) { return NearPhone.contains(player); },
            [this](std::string_view player) { return Connected.contains(player); }, [this] { return Openings; },
            ScriptLineCount, RescueMilliseconds, std::move(lineDuration));
    }
};

struct PhoneHost {
    explicit PhoneHost(Server::BossPhoneAuthority::CallMeasure lineDuration = {})
        : Phone(Store.MakeAuthority(std::move(lineDuration))) {
        Phone.Register(Host.Server);
    }

    // One customer step as the store-day session runs it.
    Outcome Step(std::int32_t milliseconds) {
        Phone.AdvanceConversationClock(milliseconds);
        const auto plan = Phone.Maintain(0);
        EXPECT_TRUE(plan.Accepted()) << plan.Detail();
        if (!plan.Events().empty()) {
            Host.Server.Commands().EnqueueSystemPlan(Shared::BossPhoneWire::CauseId, plan);
        }
        return Host.Driver.Tick();
    }
    // Steps until the active call is on its last line, heard out.
    void PlayOutActiveCall() {
        for (int i = 0; i < 1000; ++i) {
            const auto& active = Phone.Capture().Active;
            if (!active || (active->Line + 1 >= ScriptLineCount(*active) &&
                            active->ElapsedMilliseconds >= LineDurationOf(*active))) {
                return;
            }
            Step(500);
        }
        ADD_FAILURE() << "the call never ended";
    }
    static std::int32_t LineDurationOf(const Shared::PhoneCall& call) {
        const auto lines = Shared::BossPhoneScript::Lines(call, RescueMilliseconds, 3, 1);
        return Shared::BossPhoneScript::LineDuration(lines.at(static_cast<std::size_t>(call.Line)));
    }
    Outcome Send(const std::string& player, Shared::PhoneAction action, std::int32_t revisionOffset = 0) {
        Shared::PhoneRequest request;
        request.Action = action;
        request.Revision = static_cast<std::uint32_t>(static_cast<std::int64_t>(Phone.Capture().Revision) + revisionOffset);
        return Host.Driver.Send(player, Shared::BossPhoneWire::Command, Shared::BossPhoneWire::Schema,
                                Shared::PhoneJson::Write(request));
    }
    // Commits an accepted plan as a system plan in one tick (the coupon path commits a paid rescue so).
    Outcome Commit(const Pellowick::Server::Commands::AuthorityCommandPlan& plan) {
        EXPECT_TRUE(plan.Accepted()) << plan.Detail();
        if (plan.Accepted() && !plan.Events().empty()) {
            Host.Server.Commands().EnqueueSystemPlan("coupon-rescue", plan);
        }
        return Host.Driver.Tick();
    }

    PhoneStore Store;
    GuidanceServer Host;
    Server::BossPhoneAuthority Phone;
};

}  // namespace Quorvane::Pellowick::Features::Tutorial::Testing
