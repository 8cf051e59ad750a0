#pragma once

// The delivery drivers' lines: five personalities of seven lines each, chosen by the fleet's speech codes.

#include <cstdint>
#include <string_view>

namespace Quorvane::Pellowick::Features::Orders::Client::Scene {

struct DeliveryTruckDialogue {
    static constexpr int Styles = 5;
    static constexpr int LinesPerStyle = 7;

    // Line [style][code + 1] for a code from 1 to 5, else [style][1] for an express truck and [style][0]
    // otherwise. Styles and codes outside their ranges are taken modulo / as 0.
    static std::string_view Get(std::int32_t style, std::int32_t speech, bool express);
    // The driver's personality, fixed at the truck's birth from its id and departure time (SplitMix64 of
    // id XOR (departAt + 0x9E3779B97F4A7C15), modulo 5).
    static std::int32_t StyleAtBirth(std::int64_t truckId, std::int64_t departAt);
    static std::string_view Line(std::int32_t style, std::int32_t index);
};

}  // namespace Quorvane::Pellowick::Features::Orders::Client::Scene
