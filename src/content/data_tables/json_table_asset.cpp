/*
 * Ties the life of the cached rows to the bound text: binding, enabling and editing each end in
 * Invalidate, so the next ReadRows parses again.
 */
#include "content/data_tables/json_table_asset.hpp"

namespace Quorvane::Pellowick::DataTables {

JsonTableAsset::JsonTableAsset(std::string name) : _name(std::move(name)) {}

void JsonTableAsset::BindJson(TableText json) {
    _json = std::move(json);
    Invalidate();
}

// References handed out by ReadRows point into this cache and dangle after the reset.
void JsonTableAsset::Invalidate() { _rows.reset(); }

void JsonTableAsset::ValidateData() {
    if (!_json) {
        throw Foundation::InvalidOperationError(_name + ": missing JSON reference");
    }
    TableJson::Validate(_json->Text, TableId());
}

void JsonTableAsset::OnEnabled() { Invalidate(); }

void JsonTableAsset::OnEdited() { Invalidate(); }

}  // namespace Quorvane::Pellowick::DataTables
