#pragma once

// The message of what a call throws ("" when it returns), for tests of refusals and their texts.

#include <exception>
#include <functional>
#include <string>

namespace Quorvane::Pellowick::Foundation::Testing {

inline std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

}  // namespace Quorvane::Pellowick::Foundation::Testing
