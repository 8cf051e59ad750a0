/*
 * Builds the authorities a claw reward touches and connects them through callbacks, so tests can
 * run the reward path without the running store. The constructor sets the links between personal
 * progress, wardrobe and ads; `Install` then registers them with a server and creates the claw
 * authority, which reaches the others through the adapter. All of them share one store key, and
 * the outfit rules and the personal catalog are built from the same prize rows. Set
 * `World.Unlimited` before `Install`, then start the server and send the upload commands before
 * any claw request.
 */
#pragma once

// The host's claw machine with its real reward side for tests: personal progress, the wardrobe, rewarded ads
// with coupons and the claw authority, joined by `ClawRewardAdapter` on one authority server. One machine
// "claw-a" of six slots; the prize pool holds two career outfits. The store's credit of a duplicate's cash is the
// running store's (its wardrobe wiring); here a duplicate that pays cash finds none.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/claw/rewards/claw_reward_adapter.hpp"
#include "features/claw/server/claw_machine_rules.hpp"
#include "features/personal/server/personal_authority_for_tests.hpp"
#include "features/personal/shared/codec.hpp"
#include "features/rewarded_ads/testing/rewarded_ads_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Testing {

namespace PersonalTesting = Personal::Testing;
using Personal::Shared::PersonalProgressWire;

// Answers yes to every availability and operation question, so a refusal seen in a test does not
// come from the world.
class SceneWorld final : public Server::IClawWorld {
public:
    // The machine runs in the development-unlimited mode (grants without the players' claw chances).
    bool Unlimited = false;

    std::string Simulator() const override { return "host"; }
    std::vector<Shared::ClawState> InitialMachines() const override {
        Shared::ClawState machine;
        machine.Id = "claw-a";
        machine.DevelopmentUnlimited = Unlimited;
        // Poses are added in slot order, which lets a prize id from 0 to 5 serve as an index into
        // them.
        for (std::int32_t i = 0; i < 6; ++i) {
            machine.Poses.push_back(Server::ClawMachineRules::HomePose(i));
        }
        return {machine};
    }
    bool Available(std::string_view) const override { return true; }
    bool CanOperate(std::string_view, std::string_view) const override { return true; }
};

// The weight decides two things: a row with weight 0 is owned by default, and the others can drop.
// So "headwear-none" with weight 0 is owned from the start, while "outfit-chef" with weight 10 has
// to be won.
inline std::vector<DataTables::WardrobeItemData> PrizeRows() {
    std::vector<DataTables::WardrobeItemData> rows;
    for (const auto& [id, category, rarity, weight] : std::vector<std::tuple<std::string, int, int, int>>{
             {"player-beggar", 0, 0, 0}, {"headwear-none", 2, 0, 0}, {"outfit-chef", 1, 1, 10},
             {"outfit-nurse", 1, 2, 10}}) {
        auto row = PersonalTesting::Outfit(id, category == 1);
        row.Category = category;
        row.DefaultOwned = weight == 0;
        row.Rarity = rarity;
        row.DropWeight = weight;
        rows.push_back(row);
    }
    return rows;
}

// The callbacks capture `this`, so a host must stay at one address for its whole life; a copied or
// moved one would still call into the old object.
struct ClawRewardHost {
    ClawRewardHost() {
        // Must give the same text as `SessionId` in `ProfileOf`, or the uploaded profile would not
        // belong to the session importing it.
        Personal.ImportSession = [](const std::string& player) -> std::optional<std::string> {
            return "connection-" + player;
        };
        // Forwards to a member declared further down. That works because the callback is only
        // stored here, and by the time this body runs every member has been built.
        Personal.SynchronizeProjections = [this](const auto& profiles, const auto& imported) {
            Adapter.SynchronizeProjections(profiles, imported);
        };
        Wardrobe.DisableLegacyImport = true;
        // Lets the wardrobe ask whether the player's personal profile has been imported yet.
        Wardrobe.PersonalImportReady = [this](const std::string& player) { return Personal.IsImported(player); };
        // The benefit callback accepts without changing anything, so redeeming a coupon has no
        // effect outside the coupon record.
        Ads.ConfigureCoupons(std::make_shared<RewardedAds::Shared::AdCouponRules>(RewardedAds::Testing::CouponData(),
                                                                                  std::nullopt),
                             [](const std::string&, RewardedAds::Shared::CouponBenefit) {
                                 return std::optional(Server::AuthorityCommandPlan::AcceptNoChange());
                             },
                             [] { return 1; }, {}, {});
        // Read at call time from the same member the adapter uses, so an attempt's store and the
        // adapter's store agree.
        Ads.ClawStoreKey = [this] { return std::optional(StoreKey); };
    }

    // Registers every authority with the host's server.
    void Install(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry& server) {
        Economy.Register(server);
        Personal.Register(server);
        Wardrobe.Register(server);
        Ads.Register(server);
        // Made here rather than in the constructor because it needs the server. It is given the
        // world and the adapter, which are declared earlier and so outlive it.
        Claw = std::make_unique<Server::ClawAuthority>(server, World, &Adapter, Shared::ClawGameRules(3, 4, 1, 2, 1));
        Claw->PersonalSessionMatches = [this](std::string_view player, std::string_view session) {
            return Personal.SessionMatches(std::string(player), std::string(session));
        };
    }

    // A session-bound profile for this store's import session.
    static Personal::Shared::PersonalProgressProfile ProfileOf(const std::string& player) {
        auto profile = PersonalTesting::NewProfile(player);
        profile.RecoveryPolicy = 1;
        profile.SessionId = "connection-" + player;
        profile.Coupons->Balance = 3;
        return profile;
    }

    // The commands (type, payload) that upload the profile in pieces and import it.
    static std::vector<std::pair<std::uint16_t, std::string>> UploadCommands(
        const Personal::Shared::PersonalProgressProfile& profile) {
        namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
        // The profile is encoded once, and the hash, upload id and pieces all come from that one
        // text. The same profile therefore gives the same upload id every time.
        const auto text = Personal::Shared::PersonalProgressCodec::Encode(profile);
        const auto uploadId = PersonalTesting::HashOf(text).substr(0, 32);
        const auto pieces = Personal::Shared::SplitTransferText(text);
        std::vector<std::pair<std::uint16_t, std::string>> commands;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // Each piece carries the hash of the whole text, its own index and the total. Three
            // pieces give chunks 0, 1 and 2, each with a count of 3, followed by the import as a
            // fourth command.
            const Personal::Shared::PersonalProgressChunk chunk{uploadId, PersonalTesting::HashOf(text), pieces[i],
                                                                static_cast<std::int32_t>(i),
                                                                static_cast<std::int32_t>(pieces.size())};
            commands.emplace_back(PersonalProgressWire::Chunk, RecordJson::Write(chunk));
        }
        // The import holds no profile data; its request id equals the upload id of the pieces,
        // which ties it to them. It has to be sent last.
        Personal::Shared::PersonalProgressRequest import;
        import.RequestId = uploadId;
        import.SessionId = profile.SessionId;
        commands.emplace_back(PersonalProgressWire::Import, RecordJson::Write(import));
        return commands;
    }

    // Declared ahead of `Personal`, whose initializer reads it; members are initialized in
    // declaration order.
    std::string StoreKey = PersonalTesting::HashOf("claw-store");
    std::int32_t Day = 1;
    SceneWorld World;
    Personal::Server::PersonalProgressAuthority Personal{
        std::make_shared<const Personal::Server::PersonalCatalog>(PrizeRows(), PersonalTesting::TestCatalog()->Career()),
        StoreKey, [this] { return Day; }, [] { return std::int64_t{RewardedAds::Testing::Noon}; }};
    // Shared by the wardrobe and the adapter, so both judge a prize by the same rules. It has to
    // stay above them, as their initializers use it.
    std::shared_ptr<const Personal::Shared::WardrobeRules> Rules =
        std::make_shared<const Personal::Shared::WardrobeRules>(PrizeRows());
    // Duplicate prizes pay their rarity's base cash.
    Personal::Server::WardrobeAuthority Wardrobe{Rules, {}, {1000, 2500, 4000, 1500}};
    Economy::Server::EconomyAuthorityRuntime Economy;
    RewardedAds::Server::RewardedAdAuthority Ads{
        RewardedAds::Shared::RewardedAdRules(RewardedAds::Testing::AdRulesData()),
        [] { return RewardedAds::Testing::Noon; }, [] { return std::int64_t{0}; }, {}, {},
        [](RewardedAds::Shared::RewardedAdPlacement) { return true; }};
    // Services are looked up at each call instead of being stored as pointers. The last one
    // answers false until `Install` has created the claw authority.
    Server::ClawRewardAdapter Adapter{Server::ClawRewardServices{
        [this] { return &Ads; }, [this] { return &Wardrobe; }, [this] { return &Personal; }, Rules,
        [this] { return Day; }, [] { return 1; },
        [this] { return std::optional(StoreKey); }, [this] { return Claw != nullptr; }}};
    // Null until `Install`. As the last member it is destroyed first, while the world and adapter
    // it uses still exist.
    std::unique_ptr<Server::ClawAuthority> Claw;
};

}  // namespace Quorvane::Pellowick::Features::Lottery::Testing
