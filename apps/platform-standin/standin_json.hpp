#pragma once

// Small builders for the stand-in's JSON answers and the error its handlers raise.

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/json/value.hpp"

namespace Quorvane::Pellowick::Online::Standin::Detail {

// A refusal with the platform's code; the service answers it as {"ok": false, "code", "message"}.
class StandinError : public std::runtime_error {
public:
    StandinError(std::int32_t code, const std::string& message) : std::runtime_error(message), Code(code) {}
    std::int32_t Code;
};

inline Json::Value Object(std::initializer_list<Json::Member> members) {
    return Json::Value::Object(std::vector<Json::Member>(members));
}
inline Json::Member Field(std::string name, Json::Value value) {
    return Json::Member{std::move(name), std::move(value)};
}
inline Json::Value Text(std::string value) { return Json::Value::String(std::move(value)); }
inline Json::Value Number(std::int64_t value) { return Json::Value::Integer(value); }

}  // namespace Quorvane::Pellowick::Online::Standin::Detail
