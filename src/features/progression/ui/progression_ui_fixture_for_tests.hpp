/*
 * Lets a test play the server's part for the progression pages. A page calls Buy or Submit, the
 * fake appends the request to Sent and returns Accepts, and nothing further happens until the test
 * calls Answer. Answer wraps the last recorded request in a notification and raises it on the same
 * event object that CommandCompleted hands out, so anything subscribed there receives it.
 * EconomyWith and TipLog cover the other two sides: the cash a page reads and the tips it raises.
 */
#pragma once

// What the progression page tests stand on: clients that record what the pages send and answer by hand, mirrors
// fed by hand, and the default catalogues.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "features/economy/client/economy_replica.hpp"
#include "features/economy/shared/economy_json.hpp"
#include "features/inventory/shared/catalogs_for_tests.hpp"
#include "features/progression/client/business_growth_replica.hpp"
#include "features/progression/client/license_client_runtime.hpp"
#include "features/progression/client/license_replica.hpp"
#include "features/progression/testing/progression_tables_for_tests.hpp"
#include "presentation/ui/ui_tips.hpp"

namespace Quorvane::Pellowick::Features::Progression::Testing {

namespace Protocol = Networking::Protocol;
using Notification = Pellowick::Client::Entry::ClientCommandResultNotification;

// Builds the notification as plain data; the reason is carried whether or not the command was
// accepted and is empty unless given.
inline Notification Answer(std::uint16_t type, std::string payload, bool accepted, std::string reason = {}) {
    Notification notification;
    notification.Command.CommandTypeId = type;
    notification.Command.Payload = std::move(payload);
    notification.Result.Status =
        accepted ? Protocol::CommandResultStatus::Accepted : Protocol::CommandResultStatus::Rejected;
    notification.Result.Reason = std::move(reason);
    return notification;
}

class FakeLicensePurchases final : public Licenses::Client::ILicensePurchases {
public:
    bool Buy(std::string_view requestId, std::string_view licenseId) override {
        // Recorded before Accepts is returned, so a refused purchase still shows up in Sent. The
        // views are copied into strings because the caller's buffers may be gone by the time the
        // test looks.
        Sent.push_back({std::string(requestId), std::string(licenseId)});
        return Accepts;
    }
    Pellowick::Client::Entry::ClientEntry::CommandCompletedEvent& CommandCompleted() override { return _completed; }
    // Takes any notification, so a test can also deliver one that matches no sent request.
    void Complete(const Notification& notification) { _completed.Raise(notification); }
    // Answers the last purchase sent.
    void Answer(bool accepted, std::string reason = {}) {
        // Guards Sent.back(), which is undefined on an empty vector. A fatal assertion returns
        // only from this method, so the calling test carries on unless it checks for the failure.
        ASSERT_FALSE(Sent.empty());
        // The Testing:: qualifier is needed because the member Answer hides the free function.
        // Sent keeps its entry, so a second call answers the same purchase again.
        Complete(Testing::Answer(Licenses::Shared::LicenseWire::Command,
                                 Licenses::Shared::LicenseJson::Write(Sent.back()), accepted, std::move(reason)));
    }

    bool Accepts = true;
    std::vector<Licenses::Shared::BuyLicenseRequest> Sent;

private:
    Pellowick::Client::Entry::ClientEntry::CommandCompletedEvent _completed;
};

class FakeBusinessRequests final : public BusinessGrowth::Client::IBusinessGrowthRequests {
public:
    bool IsReady() const override { return Ready; }
    bool Submit(const BusinessGrowth::Shared::BusinessGrowthRequest& request) override {
        Sent.push_back(request);
        return Accepts;
    }
    Pellowick::Client::Entry::ClientEntry::CommandCompletedEvent& CommandCompleted() override { return _completed; }
    Pellowick::Client::Entry::ClientEntry::PendingCommandsClearedEvent& PendingCommandsCleared() override {
        return _cleared;
    }
    void Complete(const Notification& notification) { _completed.Raise(notification); }
    void Answer(bool accepted, std::string reason = {}) {
        ASSERT_FALSE(Sent.empty());
        Complete(Testing::Answer(BusinessGrowth::Shared::BusinessGrowthWire::Command,
                                 BusinessGrowth::Shared::BusinessGrowthJson::Write(Sent.back()), accepted,
                                 std::move(reason)));
    }
    // Raises the cleared event only; the requests recorded in Sent stay.
    void Clear() { _cleared.Raise(); }

    bool Ready = true;
    bool Accepts = true;
    std::vector<BusinessGrowth::Shared::BusinessGrowthRequest> Sent;

private:
    Pellowick::Client::Entry::ClientEntry::CommandCompletedEvent _completed;
    Pellowick::Client::Entry::ClientEntry::PendingCommandsClearedEvent _cleared;
};

// An economy mirror holding `cash` in the store's cash.
inline std::shared_ptr<Economy::Client::EconomyReplica> EconomyWith(std::int64_t cash) {
    auto economy = Economy::Client::EconomyReplica::Create();
    Economy::Shared::EconomySnapshotDto snapshot;
    // Both currencies are listed, with the secondary at zero, so only the primary balance varies
    // between tests.
    snapshot.Balances = {{Economy::Shared::EconomyCurrencyId::Primary, cash},
                         {Economy::Shared::EconomyCurrencyId::Secondary, 0}};
    // The snapshot goes in as written JSON through Stage and Commit, so the mirror is filled by
    // its own parsing instead of by setting fields.
    economy->Stage(Economy::Shared::EconomyJson::Write(snapshot))->Commit();
    return economy;
}

inline std::shared_ptr<Inventory::Shared::ProductCatalog> DefaultCatalog() {
    return std::shared_ptr<Inventory::Shared::ProductCatalog>(Inventory::Shared::Testing::DefaultProductCatalog());
}

// Tips as the pages send them.
struct TipLog {
    Ui::UiTypedTipCallback Callback() {
        // The callback captures this, so the TipLog must outlive every copy of it and must not be
        // moved while one is in use.
        return [this](std::string_view message, Ui::UiTipKind kind) {
            Tips.push_back({std::string(message), kind});
            return true;
        };
    }
    std::vector<std::pair<std::string, Ui::UiTipKind>> Tips;
};

}  // namespace Quorvane::Pellowick::Features::Progression::Testing
