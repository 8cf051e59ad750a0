/*
 * Maps the recruited flag to one of two fixed replies; AllLines returns both, accepted first, as
 * views of string literals that stay valid for the whole program.
 */
#pragma once

// The passer-by's spoken reply to a flyer.

#include <array>
#include <string_view>

namespace Quorvane::Pellowick::Features::Flyers::Client {

struct FlyerDialogue {
    static constexpr std::string_view Accepted = "谢谢，我去店里看看。";
    static constexpr std::string_view Declined = "谢谢，不过我暂时不需要。";

    static constexpr std::string_view Text(bool recruited) noexcept { return recruited ? Accepted : Declined; }
    static constexpr std::array<std::string_view, 2> AllLines() noexcept { return {Accepted, Declined}; }
};

}  // namespace Quorvane::Pellowick::Features::Flyers::Client
