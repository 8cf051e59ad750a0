/*
 * Joins the parts as plain text in a fixed order, without hashing them again: table hash, then
 * ":chat1:roomplayers4:appearance2", then the filter's tag.
 */
#include "session/store_day/spine/store_day_balance_hash.hpp"

#include "content/text_moderation/local_text_moderation.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

std::string StoreDayBalanceHash(const DataTables::TableSetCatalog& tables) {
    return tables.ComputeHash() + std::string(RuleGenerations) +
           Features::TextModeration::LocalTextModeration::CompatibilityTag();
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
