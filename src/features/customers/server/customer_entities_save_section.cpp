/*
 * Checks a save section in steps, type id first, then schema version, then payload, and hands the
 * record over after the last one succeeds.
 */
#include "features/customers/server/customer_entities_save_section.hpp"

#include "features/customers/shared/customer_json.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

bool CustomerEntitiesSaveSection::TryRead(const Persistence::Documents::SaveSection* section,
                                          std::optional<CustomerEntitiesSaveDto>& save, std::string& error) {
    // Cleared first, so that a refusal leaves no record from an earlier call.
    save.reset();
    error.clear();
    if (section == nullptr || section->TypeId != CustomerEntitiesSaveDto::SectionTypeId) {
        error = "Customer save section is missing.";
        return false;
    }
    if (section->SchemaVersion != CustomerEntitiesSaveDto::SchemaVersion) {
        error = "Unsupported customer save schema: " + std::to_string(section->SchemaVersion) + ".";
        return false;
    }
    std::string detail;
    std::optional<CustomerEntitiesSaveDto> read;
    // A read can succeed and still give no record, as for a JSON null; that is refused too, with
    // "null" as the reason when the reader gave none.
    if (!Shared::CustomerJson::TryRead(section->Payload, read, &detail) || !read) {
        error = "Customer save data is unreadable: " + (read || !detail.empty() ? detail : std::string("null")) + ".";
        return false;
    }
    save = std::move(read);
    return true;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
