#pragma once

// The save dialect of JSON: full camel-case member names written in a fixed
// order, compact text, members required unless a record says otherwise (absent
// or null is an error), unknown members ignored, integers only from integer
// tokens in range, nesting of at most 64 levels (the codec's depth).
//
// Section records map themselves with two functions found by argument-
// dependent lookup, built on the helpers below:
//   void WriteSaveJson(Json::Writer& writer, const Record& value);
//   void ReadSaveJson(const Json::Value& json, Record& value);  // raises SaveJsonError
// `Json::Value` itself maps as is.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "content/persistence/documents/save_document.hpp"

namespace Quorvane::Pellowick::Persistence::Serialization {

// A JSON text that does not fit the record read from it; the message is the
// detail a decoder reports.
class SaveJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace SaveJson {

// `json` must be an object; the name is used in the message.
void RequireObject(const Json::Value& json, std::string_view what);
// The member, which must be present and not null.
const Json::Value& Required(const Json::Value& object, std::string_view name);
std::string RequiredString(const Json::Value& object, std::string_view name);
const std::vector<Json::Value>& RequiredArray(const Json::Value& object, std::string_view name);
// Absent or null gives `fallback`.
std::string OptionalString(const Json::Value& object, std::string_view name, std::string fallback = {});

template <class T>
T RequiredInteger(const Json::Value& object, std::string_view name) {
    const auto value = Required(object, name).AsInteger<T>();
    if (!value) {
        throw SaveJsonError("Member \"" + std::string(name) + "\" is not an integer in range.");
    }
    return *value;
}

std::string WriteDocument(const Documents::SaveDocument& document);
// A null JSON value reads as no document.
std::optional<Documents::SaveDocument> ReadDocument(const Json::Value& json);

std::string WriteEnvelope(const Documents::SaveFileEnvelope& envelope);
std::optional<Documents::SaveFileEnvelope> ReadEnvelope(const Json::Value& json);

}  // namespace SaveJson

inline void WriteSaveJson(Json::Writer& writer, const Json::Value& value) { writer.Write(value); }
inline void ReadSaveJson(const Json::Value& json, Json::Value& value) { value = json; }

}  // namespace Quorvane::Pellowick::Persistence::Serialization
