/*
 * Keeps a compile-time table that ties each id to its kind, its owner and a short text, and a
 * lookup that answers whether a pair of kind and id is in it. The named ephemeral ids come first
 * because rows of the table are built from them, so those numbers are written once here. Nothing
 * in this code registers a handler or sends a message: the table is a record to check against, at
 * run time or in a static_assert. The data is constant, so reading it needs no call order and no
 * lock.
 */
#pragma once

// Every room protocol id of the game with the feature that owns it: command, event, snapshot section, save
// section and ephemeral state type ids (unsigned 16-bit). Each kind is its own number space; within a kind no
// two owners share an id (game_type_ids_test checks it). A feature picks a new id from the gaps of its kind and
// adds it here first; features whose ids are reserved below are not built yet, their numbers stay taken.

#include <array>
#include <cstdint>
#include <string_view>

namespace Quorvane::Pellowick::Networking::Protocol {

// The kind is half of the key. The same number may stand under several kinds without a clash, as
// 650 does for the room players command and the traffic snapshot section. The values run from 0 in
// the order written and none of them means "no kind", so a zero-filled entry would read as a
// command with id 0. As a scoped enum, a kind does not convert silently to a number, nor a number
// to a kind.
enum class GameTypeIdKind : std::uint8_t { Command, Event, SnapshotSection, SaveSection, EphemeralState };

// A plain aggregate that the table rows fill by position: kind, id, owner, name. Reordering the
// members breaks the rows, and swapping Owner and Name would do so without a compile error,
// because both have the same type.
struct GameTypeId {
    // Must be compared together with Id, since a search by number alone can hit the wrong row: 220
    // is both the economy's price command and the flyers' save section.
    GameTypeIdKind Kind;
    // Brace initialisation forbids narrowing, so a constant above 65,535 in a row fails to compile
    // instead of wrapping. Zero is no usable ephemeral state id, because
    // EphemeralBatchProtocol::TryValidateItem refuses a state type of 0. The ids listed below run
    // from 100 to 65,535.
    std::uint16_t Id;
    // A view, not a copy: the rows point to string literals, which live as long as the program,
    // while an entry made at run time depends on its text staying alive. Words in brackets are
    // part of the text, so "features/events" and "features/events (combat)" are different owners
    // to a plain comparison.
    std::string_view Owner;  // the feature folder, or the feature still to come
    // Descriptive text that the lookup does not read. It is not unique even within one kind:
    // commands 710, 711, 716, 717 and 718 all carry "personal progress", so it cannot serve as a
    // key.
    std::string_view Name;
};

// Named ids other layers compare against; the feature contracts keep their own constants equal to these.
struct GameEphemeralStateIds {
    // The table takes its row from this constant, as it does for the other constants of this
    // struct, so changing a value here changes the row as well. Copies of the number kept
    // elsewhere do not follow and must be changed in the same step. The dog and drone ids 1090 to
    // 1092 stand as plain numbers in the table and have no constant here.
    static constexpr std::uint16_t PlayerPose = 1000;
    // Owned by features/staff, whose employee rows in the other kinds are command 260, event 350,
    // snapshot section 460 and save section 120. Those numbers are independent of this one.
    static constexpr std::uint16_t EmployeePose = 1001;
    // Listed under "features/customers/motion", a different owner text from "features/customers",
    // which holds event 321 and snapshot section 431 for the customer entities. After it, 1003 to
    // 1089 are unlisted for this kind.
    static constexpr std::uint16_t CustomerMotion = 1002;
    // Stands for box physics of features/inventory. It is separate from snapshot section 420, the
    // network physics of core/multiplayer/physics, which has its own row and owner.
    static constexpr std::uint16_t InventoryPhysics = 1100;
    // Broom combat's ragdoll pose; no sender exists yet, so the host registers no handler for it.
    static constexpr std::uint16_t CombatRagdollPose = 1200;
    // The same owner, features/customers/street, also has event 390 and snapshot section 490, but
    // no command or save section in the table.
    static constexpr std::uint16_t StreetPopulationPose = 1210;
    // Live construction previews, relayed unchanged by the host (no authority handler).
    static constexpr std::uint16_t ConstructionPreview = 1220;
    // Shares its owner text with event 654 and snapshot section 650, which are listed among the
    // reserved rows further down, while this id is listed with the ephemeral states.
    static constexpr std::uint16_t TrafficPose = 1230;
    // The row's owner is marked as reserved, like command 630, event 631, snapshot section 632 and
    // save section 170. The lookup still answers true for it, because a reserved id counts as
    // listed.
    static constexpr std::uint16_t RewardedAds = 1260;
    // The session router's own join notices (MultiplayerSessionRouter::JoinNoticeStateTypeId).
    static constexpr std::uint16_t RouterJoinNotice = 65535;
};

namespace GameTypeIdList {
using K = GameTypeIdKind;
// Type and size are deduced from the rows, so a new row needs no count to be updated, but every
// row must spell out GameTypeId because the deduction needs elements of one type. The rows are
// grouped by feature and not sorted: save section 101 stands before 100, so a binary search would
// miss ids. With inline, all sources that include the header share one object. A row whose id has
// a constant in GameEphemeralStateIds uses that constant, which keeps the two from drifting apart.
inline constexpr std::array All = {
    // core
    GameTypeId{K::Command, 500, "core/runtime (development)", "development counter"},
    GameTypeId{K::Event, 500, "core/runtime (development)", "development counter"},
    GameTypeId{K::SnapshotSection, 510, "core/runtime (development)", "development counter"},
    GameTypeId{K::SnapshotSection, 420, "core/multiplayer/physics", "network physics"},
    // inventory
    GameTypeId{K::Command, 210, "features/inventory", "pickup"},
    GameTypeId{K::Command, 211, "features/inventory", "drop"},
    GameTypeId{K::Command, 212, "features/inventory", "restock"},
    GameTypeId{K::Command, 213, "features/inventory", "settle physics"},
    GameTypeId{K::Command, 214, "features/inventory", "dispose box"},
    GameTypeId{K::Command, 215, "features/inventory", "return to box"},
    GameTypeId{K::Command, 216, "features/inventory", "clear lane label"},
    GameTypeId{K::Event, 310, "features/inventory", "commit"},
    GameTypeId{K::SnapshotSection, 410, "features/inventory", "snapshot"},
    GameTypeId{K::SaveSection, 101, "features/inventory", "store save"},
    // economy
    GameTypeId{K::Command, 220, "features/economy", "set product price"},
    GameTypeId{K::Command, 221, "features/economy", "borrow loan"},
    GameTypeId{K::Command, 222, "features/economy", "repay loan"},
    GameTypeId{K::Command, 223, "features/economy", "grant currency"},
    GameTypeId{K::Command, 224, "features/economy", "gift cash"},
    GameTypeId{K::Event, 311, "features/economy", "balance commit"},
    GameTypeId{K::Event, 312, "features/economy", "price commit"},
    GameTypeId{K::Event, 313, "features/economy", "loan commit"},
    GameTypeId{K::SnapshotSection, 411, "features/economy", "snapshot"},
    GameTypeId{K::SaveSection, 100, "features/economy", "store save"},
    // store day, customers, checkout
    GameTypeId{K::Command, 230, "features/store_day", "open day"},
    GameTypeId{K::Command, 231, "features/store_day", "close day"},
    GameTypeId{K::Command, 237, "features/store_day", "end day (development)"},
    GameTypeId{K::Command, 238, "features/store_day", "prepare next day"},
    GameTypeId{K::Event, 320, "features/store_day", "day opened"},
    GameTypeId{K::Event, 322, "features/store_day", "day closed"},
    GameTypeId{K::Event, 324, "features/store_day", "next day prepared"},
    GameTypeId{K::SnapshotSection, 430, "features/store_day", "snapshot"},
    GameTypeId{K::SaveSection, 103, "features/store_day", "store save"},
    GameTypeId{K::Command, 232, "features/customers", "checkout customer"},
    GameTypeId{K::Command, 234, "features/customers", "scan"},
    GameTypeId{K::Command, 235, "features/customers", "payment interaction"},
    GameTypeId{K::Command, 236, "features/customers", "summon event"},
    GameTypeId{K::Event, 321, "features/customers", "customer entity commit"},
    GameTypeId{K::SnapshotSection, 431, "features/customers", "customer entities"},
    GameTypeId{K::SaveSection, 104, "features/customers", "customer entities"},
    GameTypeId{K::Event, 390, "features/customers/street", "street population"},
    GameTypeId{K::SnapshotSection, 490, "features/customers/street", "street population"},
    GameTypeId{K::Command, 233, "features/checkout", "station lease"},
    GameTypeId{K::Event, 323, "features/checkout", "station change"},
    GameTypeId{K::SnapshotSection, 432, "features/checkout", "stations"},
    // construction
    GameTypeId{K::Command, 240, "features/construction", "place"},
    GameTypeId{K::Command, 241, "features/construction", "move"},
    GameTypeId{K::Command, 242, "features/construction", "sell"},
    GameTypeId{K::Command, 243, "features/construction", "purchase expansion"},
    GameTypeId{K::Command, 244, "features/construction", "move preview"},
    GameTypeId{K::Command, 245, "features/construction", "trailer preset (never registered)"},
    GameTypeId{K::Event, 330, "features/construction", "commit"},
    GameTypeId{K::SnapshotSection, 440, "features/construction", "snapshot"},
    GameTypeId{K::SaveSection, 110, "features/construction", "store save"},
    // orders
    GameTypeId{K::Command, 250, "features/orders", "place order"},
    GameTypeId{K::Command, 251, "features/orders", "check out cart"},
    GameTypeId{K::Command, 252, "features/orders", "edit cart"},
    GameTypeId{K::Event, 340, "features/orders", "order commit"},
    GameTypeId{K::Event, 341, "features/orders", "delivery fleet"},
    GameTypeId{K::SnapshotSection, 450, "features/orders", "orders"},
    GameTypeId{K::SnapshotSection, 451, "features/orders", "delivery fleet"},
    GameTypeId{K::SaveSection, 102, "features/orders", "store save"},
    GameTypeId{K::Command, 720, "features/orders", "auto purchase"},
    GameTypeId{K::Event, 721, "features/orders", "auto purchase"},
    GameTypeId{K::SnapshotSection, 722, "features/orders", "auto purchase"},
    GameTypeId{K::SaveSection, 224, "features/orders", "auto purchase"},
    // staff
    GameTypeId{K::Command, 260, "features/staff", "employees"},
    GameTypeId{K::Event, 350, "features/staff", "employees"},
    GameTypeId{K::Event, 351, "features/staff", "labor signal"},
    GameTypeId{K::SnapshotSection, 460, "features/staff", "employees"},
    GameTypeId{K::SaveSection, 120, "features/staff", "employees"},
    GameTypeId{K::Command, 290, "features/staff/cleaning", "clean litter"},
    GameTypeId{K::Command, 291, "features/staff/cleaning", "test litter (development hosts only)"},
    GameTypeId{K::Event, 395, "features/staff/cleaning", "litter change"},
    GameTypeId{K::SnapshotSection, 495, "features/staff/cleaning", "litter"},
    GameTypeId{K::SaveSection, 140, "features/staff/cleaning", "cleaning"},
    GameTypeId{K::Command, 700, "features/staff/drones", "first drone"},
    GameTypeId{K::Event, 701, "features/staff/drones", "first drone"},
    GameTypeId{K::SnapshotSection, 702, "features/staff/drones", "first drone"},
    GameTypeId{K::Command, 703, "features/staff/drones", "second drone"},
    GameTypeId{K::Event, 704, "features/staff/drones", "second drone"},
    GameTypeId{K::SnapshotSection, 705, "features/staff/drones", "second drone"},
    GameTypeId{K::SaveSection, 221, "features/staff/drones", "both drones"},
    GameTypeId{K::Command, 690, "features/staff/guard_dog", "pet the dog"},
    GameTypeId{K::Event, 691, "features/staff/guard_dog", "dog"},
    GameTypeId{K::SnapshotSection, 692, "features/staff/guard_dog", "dogs"},
    // progression
    GameTypeId{K::Command, 270, "features/progression", "buy licence"},
    GameTypeId{K::Command, 271, "features/progression", "set store level (no handler)"},
    GameTypeId{K::Event, 370, "features/progression", "licences"},
    GameTypeId{K::Event, 371, "features/progression", "licences (administrative, never published)"},
    GameTypeId{K::SnapshotSection, 470, "features/progression", "licences"},
    GameTypeId{K::SaveSection, 130, "features/progression", "licences"},
    GameTypeId{K::Command, 730, "features/progression", "business growth"},
    GameTypeId{K::Event, 731, "features/progression", "business growth"},
    GameTypeId{K::SnapshotSection, 732, "features/progression", "business growth"},
    GameTypeId{K::Event, 733, "features/progression", "business clock"},
    GameTypeId{K::SaveSection, 225, "features/progression", "business growth"},
    GameTypeId{K::Event, 396, "features/progression/guidance", "tutorial milestones"},
    GameTypeId{K::SnapshotSection, 496, "features/progression/guidance", "tutorial milestones"},
    GameTypeId{K::SaveSection, 150, "features/progression/guidance", "tutorial milestones"},
    GameTypeId{K::Event, 352, "features/progression/guidance", "store onboarding"},
    GameTypeId{K::SnapshotSection, 452, "features/progression/guidance", "store onboarding"},
    GameTypeId{K::SaveSection, 151, "features/progression/guidance", "store onboarding"},
    GameTypeId{K::Command, 760, "features/progression/guidance", "boss phone request"},
    GameTypeId{K::Event, 761, "features/progression/guidance", "boss phone"},
    GameTypeId{K::SnapshotSection, 762, "features/progression/guidance", "boss phone"},
    GameTypeId{K::SaveSection, 226, "features/progression/guidance", "boss phone"},
    // curbside, flyers
    GameTypeId{K::Command, 660, "features/curbside", "curbside"},
    GameTypeId{K::Event, 661, "features/curbside", "curbside"},
    GameTypeId{K::SnapshotSection, 662, "features/curbside", "curbside"},
    GameTypeId{K::SaveSection, 210, "features/curbside", "curbside"},
    GameTypeId{K::Command, 680, "features/flyers", "flyers"},
    GameTypeId{K::Event, 681, "features/flyers", "flyers"},
    GameTypeId{K::SnapshotSection, 682, "features/flyers", "flyers"},
    GameTypeId{K::SaveSection, 220, "features/flyers", "flyers"},
    // social
    GameTypeId{K::Command, 640, "features/social", "chat"},
    GameTypeId{K::Event, 641, "features/social", "chat"},
    GameTypeId{K::SnapshotSection, 642, "features/social", "chat"},
    GameTypeId{K::Command, 650, "features/social", "room players"},
    GameTypeId{K::Event, 651, "features/social", "room players"},
    GameTypeId{K::SnapshotSection, 652, "features/social", "room players"},
    GameTypeId{K::Event, 653, "features/social", "room player notice"},
    GameTypeId{K::Command, 670, "features/social", "store appearance"},
    GameTypeId{K::Event, 671, "features/social", "store appearance"},
    GameTypeId{K::SnapshotSection, 672, "features/social", "store appearance"},
    GameTypeId{K::SaveSection, 200, "features/social", "store appearance"},
    // reserved for features still to come
    GameTypeId{K::Command, 280, "features/events (combat)", "combat"},
    GameTypeId{K::Event, 380, "features/events (combat)", "combat"},
    GameTypeId{K::SnapshotSection, 480, "features/events (combat)", "combat"},
    GameTypeId{K::Command, 297, "features/events", "begging"},
    GameTypeId{K::Event, 397, "features/events", "begging"},
    GameTypeId{K::SnapshotSection, 497, "features/events", "begging"},
    GameTypeId{K::SaveSection, 190, "features/events", "begging signs"},
    GameTypeId{K::Command, 298, "features/claw", "claw machines"},
    GameTypeId{K::Event, 398, "features/claw", "claw machines"},
    GameTypeId{K::SnapshotSection, 498, "features/claw", "claw machines"},
    GameTypeId{K::SaveSection, 180, "features/claw", "claw machines"},
    GameTypeId{K::Command, 300, "wardrobe (reserved)", "wardrobe, 300 to 303"},
    GameTypeId{K::Command, 301, "wardrobe (reserved)", "wardrobe"},
    GameTypeId{K::Command, 302, "wardrobe (reserved)", "wardrobe"},
    GameTypeId{K::Command, 303, "wardrobe (reserved)", "wardrobe"},
    GameTypeId{K::Event, 510, "wardrobe (reserved)", "wardrobe"},
    GameTypeId{K::SnapshotSection, 610, "wardrobe (reserved)", "wardrobe"},
    GameTypeId{K::SaveSection, 160, "wardrobe (reserved)", "wardrobe"},
    GameTypeId{K::Command, 630, "rewarded ads (reserved)", "rewarded ads"},
    GameTypeId{K::Event, 631, "rewarded ads (reserved)", "rewarded ads"},
    GameTypeId{K::SnapshotSection, 632, "rewarded ads (reserved)", "rewarded ads"},
    GameTypeId{K::SaveSection, 170, "rewarded ads (reserved)", "rewarded ads"},
    GameTypeId{K::Event, 654, "features/events (traffic)", "traffic"},
    GameTypeId{K::SnapshotSection, 650, "features/events (traffic)", "traffic"},
    GameTypeId{K::Command, 710, "features/personal", "personal progress"},
    GameTypeId{K::Command, 711, "features/personal", "personal progress"},
    GameTypeId{K::Command, 716, "features/personal", "personal progress"},
    GameTypeId{K::Command, 717, "features/personal", "personal progress"},
    GameTypeId{K::Command, 718, "features/personal", "personal progress"},
    GameTypeId{K::Event, 712, "features/personal", "personal progress"},
    GameTypeId{K::Event, 714, "features/personal", "personal progress (internal)"},
    GameTypeId{K::Event, 715, "features/personal", "personal progress (internal)"},
    GameTypeId{K::SnapshotSection, 713, "features/personal", "personal progress"},
    GameTypeId{K::SaveSection, 230, "features/personal", "personal progress"},
    GameTypeId{K::Command, 750, "features/events", "radio switch"},
    GameTypeId{K::Event, 751, "features/events", "radio state"},
    GameTypeId{K::SnapshotSection, 752, "features/events", "radio"},
    GameTypeId{K::Command, 1800, "features/events", "special event (development)"},
    GameTypeId{K::Command, 1801, "features/events", "special event (development)"},
    GameTypeId{K::Event, 1802, "features/events", "special event"},
    GameTypeId{K::Event, 1804, "features/events", "special event"},
    GameTypeId{K::SnapshotSection, 1803, "features/events", "special event"},
    GameTypeId{K::SaveSection, 240, "features/events", "special event"},
    // ephemeral states
    GameTypeId{K::EphemeralState, GameEphemeralStateIds::PlayerPose, "features/player", "player pose"},
    GameTypeId{K::EphemeralState, GameEphemeralStateIds::EmployeePose, "features/staff", "employee pose"},
    GameTypeId{K::EphemeralState, GameEphemeralStateIds::CustomerMotion, "features/customers/motion",
               "customer motion"},
    GameTypeId{K::EphemeralState, 1090, "features/staff/guard_dog", "dog poses"},
    GameTypeId{K::EphemeralState, 1091, "features/staff/drones", "first drone clock sample"},
    GameTypeId{K::EphemeralState, 1092, "features/staff/drones", "second drone clock sample"},
    GameTypeId{K::EphemeralState, GameEphemeralStateIds::InventoryPhysics, "features/inventory", "box physics"},
    GameTypeId{K::EphemeralState, GameEphemeralStateIds::CombatRagdollPose, "features/events (combat)", "ragdoll pose"},
    GameTypeId{K::EphemeralState, GameEphemeralStateIds::StreetPopulationPose, "features/customers/street",
               "street population pose"},
    GameTypeId{K::EphemeralState, GameEphemeralStateIds::ConstructionPreview, "features/construction", "live preview"},
    GameTypeId{K::EphemeralState, GameEphemeralStateIds::TrafficPose, "features/events (traffic)", "traffic"},
    GameTypeId{K::EphemeralState, GameEphemeralStateIds::RewardedAds, "rewarded ads (reserved)", "rewarded ads"},
    GameTypeId{K::EphemeralState, GameEphemeralStateIds::RouterJoinNotice, "core/runtime (router)", "join notice"},
};
}  // namespace GameTypeIdList

// Whether the id of that kind is listed.
constexpr bool IsListedGameTypeId(GameTypeIdKind kind, std::uint16_t id) noexcept {
    // A plain walk from the first row, which works in any row order. An unlisted id costs a full
    // pass, so the cost grows with the table. As the function is constexpr, a static_assert on a
    // constant id moves that work to compile time.
    for (const GameTypeId& entry : GameTypeIdList::All) {
        // Both halves must match. For snapshot section 650 the walk passes over the room players
        // command with the same number, because the kind differs, and stops at the traffic row.
        // For event 650 no row matches, although the number appears twice in the table.
        if (entry.Kind == kind && entry.Id == id) {
            // The first match ends the walk, so a pair entered twice gives the same answer as one
            // entered once, and this lookup cannot reveal duplicates. True says only that the id
            // is taken, not that something handles it: command 271 is listed with the note "no
            // handler".
            return true;
        }
    }
    // Reached only when no row matched. Command 299, for example, lies in the gap between 298 and
    // 300 and gives false. An id outside the table is an ordinary answer and not an error, so the
    // caller decides what follows from it.
    return false;
}

}  // namespace Quorvane::Pellowick::Networking::Protocol
