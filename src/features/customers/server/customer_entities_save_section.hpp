#pragma once

// Reading save section 104 back from a save document.

#include <optional>
#include <string>

#include "features/customers/server/customer_entities_save_records.hpp"
#include "content/persistence/documents/save_document.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

class CustomerEntitiesSaveSection {
public:
    CustomerEntitiesSaveSection() = delete;

    // True with the saved record; false with none and the reason for a missing section, another section, another
    // schema or a payload that does not read as the record. Never raises.
    static bool TryRead(const Persistence::Documents::SaveSection* section,
                        std::optional<CustomerEntitiesSaveDto>& save, std::string& error);
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
