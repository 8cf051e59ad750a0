/*
 * Builds the JSON arguments of a call and reads the answers back leniently. The three readers turn
 * a member they cannot get into empty text, zero or an empty list, so a caller that must tell a
 * missing member from an empty one has to look it up itself.
 */
#pragma once

// Small JSON helpers shared by the stand-in kit's files.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/json/value.hpp"
#include "online/standin/standin_wire.hpp"

namespace Quorvane::Pellowick::Networking::Kit::StandinDetail {

inline Json::Value Object(std::initializer_list<Json::Member> members) {
    return Json::Value::Object(std::vector<Json::Member>(members));
}
inline Json::Member Field(std::string name, Json::Value value) {
    return Json::Member{std::move(name), std::move(value)};
}
inline Json::Value Text(std::string value) { return Json::Value::String(std::move(value)); }
inline Json::Value Number(std::int64_t value) { return Json::Value::Integer(value); }

inline std::string TextOf(const Json::Value& object, std::string_view name) {
    const auto* text = Online::Standin::StringMember(object, name);
    return text != nullptr ? *text : std::string();
}
inline std::int64_t IntegerOf(const Json::Value& object, std::string_view name) {
    return Online::Standin::IntegerMember(object, name).value_or(0);
}
// The result refers into `object`, so that value must outlive the use; calling this on a temporary
// answer would leave a dangling reference. The fallback list is static so that its reference stays
// valid too.
inline const std::vector<Json::Value>& ItemsOf(const Json::Value& object, std::string_view name) {
    static const std::vector<Json::Value> none;
    const auto* list = object.Find(name);
    return list != nullptr && list->IsArray() ? list->Items() : none;
}

}  // namespace Quorvane::Pellowick::Networking::Kit::StandinDetail
