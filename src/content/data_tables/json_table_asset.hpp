#pragma once

// The base of every feature catalog that reads one balance table: it holds the
// table's packaged JSON text and caches the rows of the last successful read.

#include "content/data_tables/table_consistency.hpp"
#include "content/data_tables/table_json.hpp"
#include "content/data_tables/table_text_resource.hpp"
#include "core/foundation/errors.hpp"

#include <any>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::DataTables {

class JsonTableAsset {
public:
    explicit JsonTableAsset(std::string name);
    virtual ~JsonTableAsset() = default;
    JsonTableAsset(const JsonTableAsset&) = delete;
    JsonTableAsset& operator=(const JsonTableAsset&) = delete;

    // The asset's own name, used in its error messages.
    const std::string& Name() const noexcept { return _name; }
    // The bound JSON text resource; null when unbound.
    const TableText& Json() const noexcept { return _json; }

    virtual std::string_view TableId() const = 0;

    // Binds the JSON text and drops the cached rows.
    void BindJson(TableText json);

    // Drops the cached rows.
    virtual void Invalidate();

    // Validates the bound text against TableId() without converting it. InvalidOperationError
    // "<name>: missing JSON reference" when nothing is bound.
    virtual void ValidateData();

    // Engine hooks: the asset was enabled (loaded) or edited.
    virtual void OnEnabled();
    virtual void OnEdited();

protected:
    // The rows as records of type T, read, validated and cached on first use. InvalidOperationError
    // "<name>: missing <table id> JSON reference" when nothing is bound; a failure caches nothing.
    template <RowRecord T>
    const std::vector<T>& ReadRows();

private:
    std::string _name;
    TableText _json;
    std::any _rows;  // std::vector<T> of the last successful read
};

template <RowRecord T>
const std::vector<T>& JsonTableAsset::ReadRows() {
    if (const auto* cached = std::any_cast<std::vector<T>>(&_rows)) {
        return *cached;
    }
    if (!_json) {
        throw Foundation::InvalidOperationError(_name + ": missing " + std::string(TableId()) + " JSON reference");
    }
    std::vector<T> rows = TableJson::Load<T>(_json->Text, TableId());
    EnsureTableConsistency(rows, TableId());
    return _rows.emplace<std::vector<T>>(std::move(rows));
}

}  // namespace Quorvane::Pellowick::DataTables
