/*
 * Checks pedestrian records, moves them along their paths and turns them into JSON text and back.
 * The WireMapping tables tie each member to its key and say whether it may be absent or null.
 * Write and TryRead hand the work to CheckoutJson, while TryReadSnapshot maps an array item by
 * item and does not call Valid, so ranges are a separate check for its caller. Advance works on
 * the given record alone and keeps nothing between calls.
 */
#include "features/customers/street/shared/street_population_wire.hpp"

#include <cmath>

#include "features/checkout/shared/checkout_json.hpp"
#include "core/foundation/text.hpp"
#include "core/json/reader.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {
namespace {

// Both flags are needed: Required refuses a missing key, NotNull a key whose value is null.
constexpr auto Req = Mapping::FieldRule::Required | Mapping::FieldRule::NotNull;

}  // namespace

bool StreetPedestrianState::Valid() const {
    namespace Wire = StreetPopulationWire;
    // The limit counts UTF-16 units, not bytes. The prefix takes 11 of the 64, which leaves 53 for
    // the rest.
    if (!Wire::IsPedestrian(Id) || Foundation::Text::Utf16Length(Id) > Wire::MaximumIdUtf16Units) {
        return false;
    }
    if (Revision == 0 || Route < 0 || Route > Wire::MaximumRoute || !Wire::Point(Position)) {
        return false;
    }
    // NextCorner may equal the length, which means the path is walked to its end: 3 points allow 1
    // to 3. It is never 0, as Path[0] is the start.
    const auto length = static_cast<std::int64_t>(Path.size());
    if (length < 2 || length > Wire::MaximumCorners || NextCorner < 1 || NextCorner > length) {
        return false;
    }
    // A negated range, so that NaN, for which both comparisons are false, is refused. A hit
    // without an interruption is allowed.
    if (!(Speed >= 0.1f && Speed <= 10.0f) || (Interrupted && Hit == 0)) {
        return false;
    }
    for (const auto& point : Path) {
        if (!Wire::Point(point)) {
            return false;
        }
    }
    return true;
}

namespace StreetPopulationWire {

bool IsPedestrian(std::string_view id) noexcept { return id.starts_with(IdPrefix); }

// NextCorner 2 is the length of the path, so Advance finds no corner left and the pedestrian stays
// put.
bool IsTutorialWaiting(const StreetPedestrianState* state) noexcept {
    return state != nullptr && state->Id == TutorialWaitingId && state->Path.size() == 2 && state->NextCorner == 2 &&
           Point(state->Path[0]) && Point(state->Path[1]) && Distance(state->Path[0], state->Path[1]) == 0.0f;
}

float Distance(const StreetPoint& a, const StreetPoint& b) noexcept {
    if (a.size() < 3 || b.size() < 3) {
        return std::nanf("");
    }
    const float x = a[0] - b[0];
    const float y = a[1] - b[1];
    const float z = a[2] - b[2];
    return std::sqrt(x * x + y * y + z * z);
}

bool Finite(float x) noexcept { return std::isfinite(x) && std::fabs(x) < 10000.0f; }

bool Point(const StreetPoint* p) noexcept { return p != nullptr && Point(*p); }

bool Point(const StreetPoint& p) noexcept { return p.size() == 3 && Finite(p[0]) && Finite(p[1]) && Finite(p[2]); }

std::vector<StreetPoint> CopyPath(const std::vector<StreetPoint>& path) { return path; }

// Turns the time into a budget of metres and spends it corner by corner. At 1 m/s from (0,0,0)
// with corners (3,0,0) and (3,0,4), 4 s give 4 m: 3 m reach the first corner, NextCorner becomes
// 2, and t = 1/4 of the next leg ends at (3,0,1).
void Advance(StreetPedestrianState& state, float seconds) noexcept {
    if (!(seconds > 0.0f) || state.Interrupted || state.Position.size() != 3) {
        return;
    }
    float budget = state.Speed * seconds;
    while (state.NextCorner >= 0 && static_cast<std::size_t>(state.NextCorner) < state.Path.size()) {
        const auto& corner = state.Path[static_cast<std::size_t>(state.NextCorner)];
        // Must come before Distance: its NaN for a short point would make the comparison below
        // false, and the corner would count as reached.
        if (corner.size() != 3) {
            return;
        }
        const float d = Distance(state.Position, corner);
        // A budget equal to d reaches the corner. A valid speed keeps the budget at 0 or more, so
        // d is above 0 in this branch and the division is defined.
        if (budget < d) {
            const float t = budget / d;
            for (std::size_t i = 0; i < 3; ++i) {
                state.Position[i] += t * (corner[i] - state.Position[i]);
            }
            return;
        }
        state.Position = corner;
        ++state.NextCorner;
        budget -= d;
    }
}

std::string Write(const StreetPedestrianState& state) { return CheckoutJson::Write(state); }
std::string Write(const StreetPopulationCommit& commit) { return CheckoutJson::Write(commit); }
std::string Write(const StreetPopulationPose& pose) { return CheckoutJson::Write(pose); }

std::string WriteSnapshot(const std::vector<StreetPedestrianState>& states) {
    std::string text = "[";
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += Write(states[i]);
    }
    return text + "]";
}

bool TryRead(std::string_view text, std::optional<StreetPedestrianState>& state) {
    return CheckoutJson::TryRead(text, state);
}
bool TryRead(std::string_view text, std::optional<StreetPopulationCommit>& commit) {
    return CheckoutJson::TryRead(text, commit);
}
bool TryRead(std::string_view text, std::optional<StreetPopulationPose>& pose) {
    return CheckoutJson::TryRead(text, pose);
}

bool TryReadSnapshot(std::string_view text, std::vector<std::optional<StreetPedestrianState>>& states) {
    states.clear();
    auto read = Json::Read(text);
    if (!read.Ok() || !read.Root->IsArray()) {
        return false;
    }
    // Filled apart and moved over at the end, so a failure leaves `states` empty, not half filled.
    std::vector<std::optional<StreetPedestrianState>> items;
    for (const auto& item : read.Root->Items()) {
        if (item.IsNull()) {
            items.emplace_back();
            continue;
        }
        StreetPedestrianState state;
        std::string error;
        if (!Mapping::FromJsonValue(item, state, error)) {
            return false;
        }
        items.emplace_back(std::move(state));
    }
    states = std::move(items);
    return true;
}

}  // namespace StreetPopulationWire

const Mapping::RecordMap<StreetPedestrianState>& WireMapping(Mapping::Tag<StreetPedestrianState>) {
    using T = StreetPedestrianState;
    // Built on the first call and kept, so the returned reference stays valid. The order of the
    // Add calls is the order of the keys in the text.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Id>("id", Req)
                                .Add<&T::Revision>("rev", Req)
                                .Add<&T::VisualSeed>("seed", Req)
                                .Add<&T::Route>("route", Req)
                                .Add<&T::Position>("pos", Req)
                                .Add<&T::Path>("path", Req)
                                .Add<&T::NextCorner>("next", Req)
                                .Add<&T::Speed>("speed", Req)
                                .Add<&T::Interrupted>("down", Req)
                                .Add<&T::Hit>("hit", Req);
    return map;
}

const Mapping::RecordMap<StreetPopulationCommit>& WireMapping(Mapping::Tag<StreetPopulationCommit>) {
    using T = StreetPopulationCommit;
    static const auto map =
        Mapping::RecordMap<T>().Add<&T::Removed>("Removed", Mapping::FieldRule::NotNull).Add<&T::State>("State", Req);
    return map;
}

// `next` indexes a path that the pose does not carry, so it has meaning only beside the state
// record of the same id.
const Mapping::RecordMap<StreetPedestrianPose>& WireMapping(Mapping::Tag<StreetPedestrianPose>) {
    using T = StreetPedestrianPose;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Id>("id", Req)
                                .Add<&T::Revision>("rev", Req)
                                .Add<&T::Position>("pos", Req)
                                .Add<&T::NextCorner>("next", Req);
    return map;
}

const Mapping::RecordMap<StreetPopulationPose>& WireMapping(Mapping::Tag<StreetPopulationPose>) {
    using T = StreetPopulationPose;
    static const auto map = Mapping::RecordMap<T>().Add<&T::Items>("Items", Req);
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
