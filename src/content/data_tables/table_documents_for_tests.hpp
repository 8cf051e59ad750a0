/*
 * Edited sends a table's default text through Parse, the caller's edit callback and the compact
 * writer. The other helpers serve that callback: Child and Row return references into the parsed
 * tree, so an assignment through them reaches the text that is written.
 */
#pragma once

// Editing table documents in tests: parse a default table, change members,
// write it back as compact text.

#include "content/data_tables/default_tables_for_tests.hpp"
#include "core/json/reader.hpp"
#include "core/json/value.hpp"
#include "core/json/writer.hpp"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::DataTables::Testing {

inline Json::Value Parse(std::string_view text) {
    auto read = Json::Read(text, {.MaxDepth = 64});
    if (!read.Ok()) {
        throw std::runtime_error("test document does not parse: " + read.Detail);
    }
    return std::move(*read.Root);
}

// Throws when the name is absent instead of adding it, so a misspelt name stops the test at the
// edit.
inline Json::Value& Child(Json::Value& object, std::string_view name) {
    for (auto& member : object.Members()) {
        if (member.Name == name) {
            return member.Value;
        }
    }
    throw std::runtime_error("test document lacks " + std::string(name));
}

inline Json::Value& Row(Json::Value& document, std::size_t index = 0) { return Child(document, "rows").Items().at(index); }

// Replaces an existing member where it stands and appends otherwise. The name is not doubled,
// which matters because the reader refuses duplicate members.
inline void Set(Json::Value& object, std::string_view name, Json::Value value) {
    for (auto& member : object.Members()) {
        if (member.Name == name) {
            member.Value = std::move(value);
            return;
        }
    }
    object.Members().push_back({std::string(name), std::move(value)});
}

inline void Remove(Json::Value& object, std::string_view name) {
    auto& members = object.Members();
    std::erase_if(members, [&](const Json::Member& member) { return member.Name == name; });
}

inline Json::Value Number(std::string token) {
    // Classified by spelling, not value: "1.0" and "3.5e38" count as non-integer tokens,
    // "2147483648" as an integer one although it exceeds an int.
    const bool integer = token.find_first_of(".eE") == std::string::npos;
    return Json::Value::NumberToken(std::move(token), integer);
}

// The default text of `tableId` after `edit`, as compact JSON.
inline std::string Edited(std::string_view tableId, const std::function<void(Json::Value&)>& edit) {
    Json::Value document = Parse(DefaultText(tableId));
    edit(document);
    return Json::ToCompactText(document);
}

}  // namespace Quorvane::Pellowick::DataTables::Testing
