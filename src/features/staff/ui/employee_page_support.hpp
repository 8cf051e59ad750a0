#pragma once

// Small helpers the staff page's files share: the pending notice, request ids, null-safe widget writes and the
// roster lookup.

#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/staff/shared/employee_records.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::UI::Detail {

inline constexpr std::string_view Confirming = "正在确认…";
inline constexpr std::uint16_t EmployeeCommand = 260;

// A new random request id: 32 lower-case hexadecimal digits.
inline std::string NewRequestId() {
    static std::mt19937_64 random{std::random_device{}()};
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(random()),
                  static_cast<unsigned long long>(random()));
    return text;
}

inline void SetText(Engine::TextLabel* label, std::string_view text) {
    if (label) {
        label->SetText(text);
    }
}

inline void SetInteractable(Engine::Button* button, bool enabled) {
    if (button) {
        button->SetInteractable(enabled);
    }
}

inline const Shared::EmployeeState* Find(const Shared::EmployeeSnapshot& roster, std::string_view id) {
    for (const auto& e : roster.Employees) {
        if (e.Id == id) {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace Quorvane::Pellowick::Features::Employees::Client::UI::Detail
