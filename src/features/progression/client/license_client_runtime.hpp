#pragma once

// The client's command gateway for licence purchases, and the catalogue asset that builds the licence rules
// from the "licenses" and "progression" tables on every device.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/data_tables/json_table_asset.hpp"
#include "core/client/entry/client_entry.hpp"
#include "features/progression/shared/license_rules.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Client {

// What the licence page sends purchases through.
class ILicensePurchases {
public:
    virtual ~ILicensePurchases() = default;
    // Whether the purchase intent was queued.
    virtual bool Buy(std::string_view requestId, std::string_view licenseId) = 0;
    // Every command result of this client (of every feature).
    virtual Pellowick::Client::Entry::ClientEntry::CommandCompletedEvent& CommandCompleted() = 0;
};

class LicenseClientRuntime final : public ILicensePurchases {
public:
    // ArgumentNullError "client".
    explicit LicenseClientRuntime(std::shared_ptr<Pellowick::Client::Entry::ClientEntry> client);

    // Intent 270 (schema 4) with a BuyLicenseRequest; whether the client entry queued it.
    bool Buy(std::string_view requestId, std::string_view licenseId) override;
    Pellowick::Client::Entry::ClientEntry::CommandCompletedEvent& CommandCompleted() override {
        return _client->CommandCompleted();
    }
    bool IsReady() const noexcept;

private:
    std::shared_ptr<Pellowick::Client::Entry::ClientEntry> _client;
};

// The "licenses" table asset with the "progression" table beside it.
class LicenseCatalog final : public DataTables::JsonTableAsset {
public:
    explicit LicenseCatalog(std::string name = "LicenseCatalog") : JsonTableAsset(std::move(name)) {}

    std::string_view TableId() const override { return "licenses"; }

    void BindProgression(DataTables::TableText progression);
    const DataTables::TableText& ProgressionJson() const noexcept { return _progression; }

    // The licence rows in table order; the table's read errors.
    const std::vector<DataTables::ProductLicenseData>& Rows();
    // The first "progression" row; InvalidOperationError "Missing progression table." without one.
    DataTables::StoreProgressionData ProgressionRow() const;
    // Rules over the catalogue's product ids. InvalidOperationError "License catalog requires progression and
    // products." without progression or products; the rules' ArgumentErrors.
    std::shared_ptr<const Shared::LicenseRules> CreateRules(const std::vector<std::string>& productIds);
    // The licence rows' table checks, then "Missing progression table.", then the curve's own checks.
    void ValidateData() override;

private:
    DataTables::TableText _progression;
};

}  // namespace Quorvane::Pellowick::Features::Licenses::Client
