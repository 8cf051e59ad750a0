#pragma once

// The store's name and palette as host and clients share them: the ids, the twelve palettes in button order,
// the title rule, the check of a whole state and the two payload records (`StoreAppearanceState` for event
// 671, section 672 and save section 200; `EditStoreRequest` for command 670).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Shared {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

struct StoreAppearanceState {
    std::string Title = "Pellowick";
    std::string Palette = "green";
    std::int64_t Revision = 0;  // raised by exactly 1 with every accepted change
    std::int64_t NamedAt = 0;   // UTC Unix milliseconds of the last rename

    StoreAppearanceState Copy() const { return *this; }
    friend bool operator==(const StoreAppearanceState&, const StoreAppearanceState&) = default;
};

struct EditStoreRequest {
    std::string Title;
    std::string Palette;
    std::int64_t ExpectedRevision = 0;

    friend bool operator==(const EditStoreRequest&, const EditStoreRequest&) = default;
};

const Mapping::RecordMap<StoreAppearanceState>& WireMapping(Mapping::Tag<StoreAppearanceState>);
const Mapping::RecordMap<EditStoreRequest>& WireMapping(Mapping::Tag<EditStoreRequest>);

struct StoreAppearanceRules {
    StoreAppearanceRules() = delete;

    static constexpr std::uint16_t Command = 670;
    static constexpr std::uint16_t Event = 671;
    static constexpr std::uint16_t Snapshot = 672;
    static constexpr std::uint16_t Save = 200;
    static constexpr std::uint16_t Schema = 1;
    static constexpr std::string_view DefaultTitle = "Pellowick";
    static constexpr std::string_view DefaultPalette = "green";
    static constexpr std::size_t MaximumTitleUnits = 256;
    static constexpr std::size_t MaximumTitleElements = 24;

    // In the order of the palette buttons.
    static constexpr std::array<std::string_view, 12> PaletteIds = {
        "green", "grey", "pink", "blue", "navy", "lavender", "red", "orange", "yellow", "mint", "brown", "black"};

    // One of PaletteIds, case-sensitive.
    static bool ValidPalette(std::string_view id);
    // Typed text as a store name: control characters removed, trimmed, 1 to 24 user-perceived characters,
    // masked, with visible content. Nullopt otherwise (more than 256 UTF-16 units typed included).
    static std::optional<std::string> TryTitle(std::string_view value);
    // Raises ArgumentError "Invalid store appearance." unless revision and time are not negative, the palette
    // is valid and the title is 1 to 24 user-perceived characters (at most 256 units) without control characters.
    static void Validate(const StoreAppearanceState& state);
    // The moderated title, or "Pellowick" when moderation fails or nothing visible remains.
    static std::string DisplayTitle(std::string_view value);

    // Decodes a payload (event, section or save): raises InvalidDataError for text that is not JSON and
    // ArgumentError "Invalid store appearance." for null or a broken state.
    static StoreAppearanceState Decode(std::string_view payload);
};

}  // namespace Quorvane::Pellowick::Features::StoreManagement::Shared
