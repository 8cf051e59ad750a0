/*
 * Lets tests turn a record into JSON text and back through the protocol mapping, with parse and
 * mapping failures reported the same way.
 */
#pragma once

// Encoding and decoding inventory records in tests.

#include <optional>
#include <string>
#include <string_view>

#include "core/json/reader.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared::Testing {

template <class T>
std::string Encode(const T& record) {
    return Networking::Protocol::Mapping::ToJsonText(record);
}

// The decoded record, or none with `error` set.
template <class T>
std::optional<T> Decode(std::string_view text, std::string* error = nullptr) {
    auto read = Json::Read(text);
    std::string message;
    if (!read.Ok()) {
        message = "unreadable JSON: " + read.Detail;
    } else {
        // Starts from defaults and stays local, so a record filled only in part by a failed
        // mapping never reaches the caller.
        T record{};
        if (Networking::Protocol::Mapping::FromJsonValue(*read.Root, record, message)) {
            return record;
        }
    }
    // Written on failure only; after a success the caller's string keeps its earlier content.
    if (error != nullptr) {
        *error = message;
    }
    return std::nullopt;
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared::Testing
