#pragma once

// What the window tests' switches ask of the input pilot (pilots/game_input_pilot.hpp, --pwk-input-pilot= and
// --pwk-lobby-pilot-plan=) and of the look capture (capture/game_look_capture.hpp, --pwk-look-shots=): read by the
// switches' parser in every build, played only where the pilots and captures are linked (development builds).

#include <filesystem>

namespace Quorvane::Pellowick::Apps::Game {

// Sale (a room's store, driven by the room pilot) answers the boss's calls of the preparation at the phone, takes
// the pricing gun and puts the fridge's juice on sale at ¥4.20 and the ambient shelf's cola at its default ¥3.50
// (a fresh store sells nothing no player has priced: its labels read 待定价), answers any new call, opens the day at
// the door panel if it is not open, takes the counter and serves in its cashier mode until one customer has paid,
// whatever it bought; each customer that leaves meanwhile is said with its outcome and feedback.
// Cashier serves at the counter as the sale plan prepares it (the boss's calls answered, juice and cola priced, the
// day opened) until customers have paid by card, in cash and by phone, each click aimed where its target shows
// through the cashier's camera; a product, payment item or note off the screen or under a panel fails the run
// with its name.
// FirstHour (a store chosen in the lobby, --pwk-lobby-pilot-plan=) plays a new store as a new player would: the
// boss's call answered, the juice box stocked and binned, a shelf and a counter (收银台) placed in construction
// mode, then the cashier plan's pricing, opening and a sale by each payment method at the initial counter; the
// player then leaves that counter (退出收银), takes the built one with E and serves there until a customer has paid
// at its station; it then says what the store holds whenever that changes, until the window is closed. FirstHourAgain finds the continued
// store with its built shelf and counter standing and says its money, sales and buildings.
// Friend (a room's store, driven by the room pilot) waits until its window has the focus and the mouse captured
// (windows sharing a display take turns), turns toward another player's figure until its name plate shows, then
// says what it sees ("finished: sees plates <id>=<name>; ...").
// Customers (a store chosen in the lobby) answers the boss's calls, opens the day with nothing priced and looks at
// the nearest customer until a speech bubble over a customer has shown a while (and, during a seasonal event, a
// pumpkin head on a customer or passer-by), saying each bubble line it sees (game_customers_pilot.cpp).
// Icons (a store chosen in the lobby) looks, after the boss's call, at the icons of the tablet's orders and stock
// pages' rows, then sells once as the sale plan does, serves on until the day is over and looks at the day summary's
// forecast card and its 商品销售 rows; each icon counts as drawn by the pixels in its rectangle (game_icons_pilot.cpp).
// FirstSale (a store chosen in the lobby) prepares and opens a new store as the sale plan does and serves at the
// initial counter until one customer has paid, then says where the payment item showed when it was clicked: on the
// screen, under no panel and hidden by no nearer object ("finished: sold once; the payment item ... clicked ...").
// ConstructionBuilder (a plain start, the boss's call answered) waits for another player in the room, enters
// construction mode from the tablet, checks the construction HUD is on the screen where a click reaches it, places a
// counter and a box rack (each preview held a while on its free cells for the other window to see), leaves the
// mode, puts the juice box on the rack's first slot with E and takes it off again. ConstructionWatcher (a joining
// window) says when it sees the builder's ghost of each, then each building standing, then the box on the rack and
// off it (game_construction_pilot.cpp).
// FriendsDayHost and FriendsDayGuest (a room's store, driven by the room pilot) play one business day together:
// the host answers the boss's call, opens the day and grants the guest 可售卖 from the room players panel; the
// guest, once its store lets it sell, stocks and prices the juice and serves at the counter until a customer paid
// by hand, and on until closing; each sees the day's summary, votes for the next day (the host after another
// player's vote shows) and sees day 2's preparation (game_friends_day_pilot.cpp).
// BoxesDropper (a plain start, the boss's call answered) waits for another player, picks the juice box up and drops
// it with Q, says where its scene shows the box at rest, waits until another player's restock flight starts on a
// lane of its screen, and keeps the room until that player has left. BoxesWatcher (a joining window) sees the other player hold and drop the box, says where
// its own scene shows it at rest, then picks it up and stocks three units into the fridge's second lane
// (game_boxes_pilot.cpp).
enum class PilotPlan {
    StoreDay,
    BoxPrompt,
    Manage,
    Visitor,
    Locked,
    Sale,
    Cashier,
    FirstHour,
    FirstHourAgain,
    Friend,
    FirstSale,
    ConstructionBuilder,
    ConstructionWatcher,
    BoxesDropper,
    BoxesWatcher,
    Activities,
    StaffOrdersHud,
    Icons,
    RoomSocial,
    FightHost,
    FightGuest,
    Customers,
    FriendsDayHost,
    FriendsDayGuest
};

// The input pilot's plan and where it keeps each step's screenshot.
struct GamePilotOptions {
    PilotPlan Plan = PilotPlan::StoreDay;
    std::filesystem::path Screenshots;  // a folder for each step's PNG; none kept when empty
};

// The looks --pwk-look-shots= captures (capture/game_look_capture.hpp says each).
enum class GameLook { Bubble, Outline, Pumpkin, PasserBy, Ghost };

// What --pwk-look-shots= takes: the look and the folder of its frames.
struct GameLookShots {
    GameLook Look = GameLook::Bubble;
    std::filesystem::path Directory;
};

}  // namespace Quorvane::Pellowick::Apps::Game
