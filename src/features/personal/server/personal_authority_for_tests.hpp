/*
 * Builds a server whose personal authority reads its day, time, online players and connections
 * from plain fields, so a test steers it by changing those fields between commands. Upload sends a
 * profile as numbered chunks and then an import command, while Work sends a labour record through
 * LaborFeature, whose plan carries it on as an event. Both return the driver's outcome, and Delta
 * extracts the personal progress event from a commit in it. PersonalHost's constructor runs any
 * other installers first, then registers the personal authority, then LaborFeature.
 */
#pragma once

// A real authority server with the personal progress authority registered, a labour-reporting test feature
// (command 901), and helpers that upload profiles in pieces and read the published deltas.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/personal/server/personal_progress_authority.hpp"
#include "features/personal/shared/codec.hpp"
#include "features/personal/shared/test_profiles.hpp"

namespace Quorvane::Pellowick::Features::Personal::Testing {

namespace Authority = ::Quorvane::Pellowick::Server;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
using Shared::PersonalProgressWire;

inline constexpr std::uint16_t LaborCommand = 901;

// The specialties must be spelled as PersonalCatalog::ActionName returns them, for example
// "Restock", or Specialty will not find them.
inline DataTables::WardrobeItemData Outfit(const std::string& id, bool career, std::vector<std::string> specialties = {}) {
    DataTables::WardrobeItemData row;
    row.Id = id;
    row.Category = career ? 1 : 0;
    row.Available = true;
    row.Career.Enabled = career;
    row.Career.Specialties = std::move(specialties);
    return row;
}

// The maximum becomes the third threshold, so it must lie above 300 and at most 1,000,000;
// otherwise the PersonalCatalog constructor throws.
inline std::shared_ptr<const Server::PersonalCatalog> TestCatalog(std::int32_t maximum = 600) {
    DataTables::CareerProgressRuleData career;
    career.TierExperienceThresholds = {100, 300, maximum};
    career.DailyLaborExperienceLimit = 50;
    career.CouponExperience = 20;
    career.CouponDailyExchangeLimit = 2;
    career.SpecialtyMultiplier = 2;
    // Each action is listed once on purpose: a second entry for the same action would make
    // ExperiencePerUnit return none.
    for (const auto* action : {"Restock", "Scan", "Checkout", "Clean", "OrderPack", "OrderDelivery", "CatchThief",
                               "Flyer", "Performance"}) {
        career.ActionExperience.push_back({action, 1});
    }
    return std::make_shared<const Server::PersonalCatalog>(
        std::vector<DataTables::WardrobeItemData>{Outfit("player-beggar", false), Outfit("headwear-none", false),
                                                  Outfit("outfit-chef", true, {"Restock"}), Outfit("outfit-nurse", true)},
        career);
}

// Accepts a labour record as the only event of its plan, as a feature's authority would.
class LaborFeature final : public Authority::Commands::IAuthorityCommandHandler {
public:
    std::uint16_t CommandTypeId() const override { return LaborCommand; }
    std::uint16_t SchemaVersion() const override { return 1; }
    Authority::Commands::AuthorityCommandPlan Plan(const Authority::Commands::AuthorityCommandContext&,
                                                   std::string_view payload) override {
        Labor::CareerLaborRecord record;
        Shared::TryReadLabor(payload, record);
        ++Commits;
        auto* commits = &Applied;
        return Authority::Commands::AuthorityCommandPlan::Accept([commits] { ++*commits; },
                                                                 {PersonalProgressWire::Labor(record)});
    }
    // Counts calls of Plan, whether or not the plan is committed. Applied grows only when the
    // commit callback runs, so a plan refused later leaves Commits ahead of Applied.
    int Commits = 0;
    int Applied = 0;
};

struct PersonalHost {
    PersonalHost() : PersonalHost(nullptr) {}
    // beforeRegister runs on the server before the personal authority registers (another feature's installers).
    explicit PersonalHost(const std::function<void(Authority::Entry::AuthorityServerEntry&)>& beforeRegister) {
        if (beforeRegister) {
            beforeRegister(Host);
        }
        // These callbacks read the fields through this at each call, so the PersonalHost must stay
        // at one address while the authority exists. A player counts as online unless listed in
        // Offline.
        Personal = std::make_unique<Server::PersonalProgressAuthority>(
            TestCatalog(), StoreKey, [this] { return Day; }, [this] { return Utc; },
            [this](const std::string& player) { return !Offline.contains(player); });
        // Connection starts at 0 for a player not seen before. Raising it stands for a reconnect:
        // "connection-p1-0" becomes "connection-p1-1".
        Personal->ImportSession = [this](const std::string& player) -> std::optional<std::string> {
            return "connection-" + player + "-" + std::to_string(Connection[player]);
        };
        Personal->Register(Host);
        Host.Commands().RegisterHandler(Labor);
    }

    // Uploads the profile in pieces and imports it; the import's outcome.
    Authority::Testing::AuthorityCommandOutcome Upload(const Shared::PersonalProgressProfile& profile,
                                                       const std::string& sender = {},
                                                       std::optional<std::string> requestSession = std::nullopt) {
        const auto player = sender.empty() ? profile.PlayerId : sender;
        const auto text = Shared::PersonalProgressCodec::Encode(profile);
        // The counter goes into the hash so that uploading an identical profile twice still gives
        // two different upload ids.
        const auto uploadId = HashOf(text + std::to_string(++Uploads)).substr(0, 32);
        const auto pieces = Shared::SplitTransferText(text);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // Every piece carries the hash of the whole text, with its own zero-based index and
            // the total count.
            const Shared::PersonalProgressChunk chunk{uploadId, HashOf(text), pieces[i], static_cast<std::int32_t>(i),
                                                      static_cast<std::int32_t>(pieces.size())};
            const auto sent = Driver.Send(player, PersonalProgressWire::Chunk, 4, RecordJson::Write(chunk));
            EXPECT_TRUE(sent.Accepted()) << sent.Result.Reason;
            // Chunks alone must publish nothing; only the import that follows may produce a
            // commit.
            EXPECT_TRUE(sent.Commits.empty());
        }
        Shared::PersonalProgressRequest request;
        request.RequestId = uploadId;
        // A given requestSession replaces the session id in the request only, so a test can make
        // it disagree with the uploaded profile.
        request.SessionId = requestSession ? requestSession : profile.SessionId;
        return Driver.Send(player, PersonalProgressWire::Import, 4, RecordJson::Write(request));
    }

    // The command is sent by "host" while the record names the player as actor, so the sender and
    // the credited player differ.
    Authority::Testing::AuthorityCommandOutcome Work(const std::string& player, Labor::CareerActionKind kind,
                                                     std::int32_t units, std::string source = {}) {
        Labor::CareerLaborRecord record;
        record.ActorPlayerId = player;
        record.Kind = kind;
        record.Units = units;
        record.SourceId = std::move(source);
        return Driver.Send("host", LaborCommand, 1, Shared::LaborJson(record));
    }

    // Returns the first personal progress event. When there is none, the test is marked as failed
    // and an empty delta comes back, so the caller still runs on.
    static Shared::PersonalProgressDelta Delta(const Networking::Protocol::CommitMessage& commit) {
        for (const auto& event : commit.Events) {
            if (event && event->TypeId == PersonalProgressWire::Event) {
                Shared::PersonalProgressDelta delta;
                EXPECT_TRUE(RecordJson::TryReadObject(*event->Payload, delta));
                return delta;
            }
        }
        ADD_FAILURE() << "no personal progress delta";
        return {};
    }

    // A session-bound profile of a player who wears the chef outfit.
    static Shared::PersonalProgressProfile ChefProfile(const std::string& player) {
        auto profile = NewProfile(player);
        // With policy 1, an import of this profile is flagged as a session import in its patch.
        profile.RecoveryPolicy = 1;
        profile.SessionId = "session-" + player;
        profile.Wardrobe->Owned.push_back("outfit-chef");
        profile.Wardrobe->Look->OutfitId = "outfit-chef";
        profile.Coupons->Balance = 3;
        return profile;
    }

    std::string StoreKey = HashOf("store");
    // Set independently of Utc: moving the time forward does not start a new day unless Day is
    // changed as well.
    std::int32_t Day = 1;
    std::int64_t Utc = 1'767'225'600'000;  // 2026-01-01 08:00 UTC+8
    std::set<std::string> Offline;
    std::map<std::string, int> Connection;
    int Uploads = 0;
    Authority::Entry::AuthorityServerEntry Host{std::nullopt, 4, 30.0, 2048, 4194304};
    // Built from Host, so it has to be declared after it.
    Authority::Testing::AuthorityCommandDriver Driver{Host};
    std::shared_ptr<LaborFeature> Labor = std::make_shared<LaborFeature>();
    // Declared last and therefore destroyed first, while the server it registered with still
    // exists.
    std::unique_ptr<Server::PersonalProgressAuthority> Personal;
};

}  // namespace Quorvane::Pellowick::Features::Personal::Testing
