#pragma once

// Product licences and the store level: on the host the licence authority
// (command 270, snapshot section 470, save section 130), restored from the
// checkpoint with the progress the saved day had already credited, and the
// services' store progression, progress report, order check, store level and
// owned licences; on every device the licence replica (the store's
// progression read model and product licence access) and, once bound, the
// licence client runtime. Runs when the session was given licence rows; the
// progression row must come with them.

#include <cstdint>
#include <memory>
#include <optional>

#include "features/progression/client/license_client_runtime.hpp"
#include "features/progression/client/license_replica.hpp"
#include "features/progression/server/license_authority_runtime.hpp"
#include "features/store_day/server/store_day_save_dto.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

// The day, paid customers and completion a restored store has already been credited for.
struct LicenceProgressBaseline {
    std::int32_t Day = 0;
    std::int32_t PaidCustomers = 0;
    bool Completed = false;

    friend bool operator==(const LicenceProgressBaseline&, const LicenceProgressBaseline&) = default;
};

class LicenceWiring final : public IStoreDayFeatureWiring {
public:
    using LicenseRules = Features::Licenses::Shared::LicenseRules;

    // InvalidOperationError "Licences require the progression table." when licence rows come without it.
    explicit LicenceWiring(StoreDayContext& session);
    ~LicenceWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Licences; }
    void ConfigureAuthority() override;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    // ArgumentError "Invalid licence save." for an unreadable section 130; the licence state's own checks.
    void ValidateSavedState(const StoreCheckpointState& checkpoint) override;
    // Section 130, or the migration of a store saved before licences; then the progress baseline.
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    void Bind(const Runtime::RuntimeComposition& composition) override;
    void Dispose() override;

    const std::shared_ptr<const LicenseRules>& Rules() const noexcept { return _rules; }
    const std::shared_ptr<Features::Licenses::Client::LicenseReplica>& Replica() const noexcept { return _replica; }
    Features::Licenses::Client::LicenseClientRuntime* Client() const noexcept { return _client.get(); }
    // Host only; null on a guest.
    Features::Licenses::Server::LicenseAuthorityRuntime* Authority() const noexcept { return _authority.get(); }

    // The day progression of the host: accepted without change before the authority exists.
    Plan PlanStoreProgression(std::int32_t day, std::int32_t paidCustomers, bool dayCompleted,
                              std::int32_t serviceScorePercent) const;

    // A saved day in Preparation after day 0 was completed the day before; otherwise the saved day counts as
    // completed only once it was. OverflowError when the saved transactions do not fit 32 bits.
    static LicenceProgressBaseline ProgressBaseline(const Features::StoreDay::Server::StoreDaySaveDto& day,
                                                    std::int64_t transactions);
    // The lowest level whose expansion allowance reaches `expansion`; 0 when none does or without rules.
    static std::int32_t ExpansionRequiredLevel(const LicenseRules* rules, std::int32_t expansion);

private:
    StoreDayContext& _session;
    std::shared_ptr<const LicenseRules> _rules;
    std::shared_ptr<Features::Licenses::Client::LicenseReplica> _replica;
    std::unique_ptr<Features::Licenses::Client::LicenseClientRuntime> _client;
    // Kept until the wiring is destroyed: the server's handlers refer to it.
    std::unique_ptr<Features::Licenses::Server::LicenseAuthorityRuntime> _authority;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
