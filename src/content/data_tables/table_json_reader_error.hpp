#pragma once

#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"

#include <string>

namespace Quorvane::Pellowick::DataTables {

// A table text that the JSON reader cannot read as one object, or a value that cannot be
// converted into its record member (an optional number or boolean given as null). Content
// problems all derive from InvalidDataError.
class TableJsonReaderError : public Foundation::InvalidDataError {
public:
    TableJsonReaderError(std::string tableId, Json::ReadError reason, std::string message)
        : Foundation::InvalidDataError(std::move(message)), _tableId(std::move(tableId)), _reason(reason) {}

    const std::string& TableId() const noexcept { return _tableId; }
    // Syntax for conversion failures.
    Json::ReadError Reason() const noexcept { return _reason; }

private:
    std::string _tableId;
    Json::ReadError _reason;
};

}  // namespace Quorvane::Pellowick::DataTables
