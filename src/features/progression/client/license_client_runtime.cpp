/*
 * Sends licence purchases to the client entry as intents and turns two data tables into licence
 * rules. The gateway keeps no purchase state: a call reports queuing, and the outcome arrives
 * later through the command event. The catalogue reads licence rows through its base class and
 * keeps the progression table beside them, so that table must be bound before a progression row,
 * the rules or a validation is requested.
 */
#include "features/progression/client/license_client_runtime.hpp"

#include "content/data_tables/table_consistency.hpp"
#include "content/data_tables/table_json.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Client {

LicenseClientRuntime::LicenseClientRuntime(std::shared_ptr<Pellowick::Client::Entry::ClientEntry> client)
    : _client(std::move(client)) {
    if (!_client) {
        throw Foundation::ArgumentNullError("client");
    }
}

bool LicenseClientRuntime::Buy(std::string_view requestId, std::string_view licenseId) {
    const Shared::BuyLicenseRequest request{std::string(requestId), std::string(licenseId)};
    return _client->TrySubmitIntent(
        {Shared::LicenseWire::Command, Shared::LicenseWire::Schema, Shared::LicenseJson::Write(request)});
}

bool LicenseClientRuntime::IsReady() const noexcept {
    return _client->Replication().State() == Pellowick::Client::Replication::ClientSyncState::Ready;
}

void LicenseCatalog::BindProgression(DataTables::TableText progression) {
    _progression = std::move(progression);
    Invalidate();
}

const std::vector<DataTables::ProductLicenseData>& LicenseCatalog::Rows() {
    return ReadRows<DataTables::ProductLicenseData>();
}

DataTables::StoreProgressionData LicenseCatalog::ProgressionRow() const {
    if (!_progression) {
        throw Foundation::InvalidOperationError("Missing progression table.");
    }
    // The text is parsed again on each call and the first row is returned by value, so the result
    // doesn't depend on the local rows.
    auto rows = DataTables::TableJson::Load<DataTables::StoreProgressionData>(_progression->Text, "progression");
    DataTables::EnsureTableConsistency(rows, "progression");
    if (rows.empty()) {
        throw Foundation::InvalidOperationError("Missing progression table.");
    }
    return rows.front();
}

std::shared_ptr<const Shared::LicenseRules> LicenseCatalog::CreateRules(const std::vector<std::string>& productIds) {
    // Checked before either table is read, so a missing binding or an empty product list isn't
    // hidden by a table error.
    if (!_progression || productIds.empty()) {
        throw Foundation::InvalidOperationError("License catalog requires progression and products.");
    }
    return std::make_shared<const Shared::LicenseRules>(Rows(), ProgressionRow(), productIds);
}

void LicenseCatalog::ValidateData() {
    JsonTableAsset::ValidateData();
    if (!_progression) {
        throw Foundation::InvalidOperationError("Missing progression table.");
    }
    // Built just so that its constructor checks the curve and throws on bad data; the object
    // itself is then dropped.
    const Shared::StoreProgressionRules curve(ProgressionRow());
    (void)curve;
}

}  // namespace Quorvane::Pellowick::Features::Licenses::Client
