#pragma once

// The command line of pellowick-local-session. Ordinal comparison; a later
// occurrence of a switch overrides an earlier one; a number that does not
// parse counts as 0.
//
//   --pwk-local-guest --pwk-player-id=ID --pwk-port=N --pwk-guest-count=N   a guest (all four required)
//   --pwk-local-host [--pwk-port=N] [--pwk-guest-count=N]                   a host (port 0: a free port)
//   --pwk-local-session [--pwk-port=N] [--pwk-guest-count=N]                a host and N guest processes
//   --pwk-seconds=S                                                         exit after S seconds (any role)
//   --pwk-flood=N                      a guest: once gameplay has started, N counter commands at once, as
//                                      fast as its client takes them (a hostile peer's command flood)
//
// Store mode (any role; a whole session passes it on): the processes run one store day instead of the
// shared counter.
//   --pwk-store                        the store mode
//   --pwk-bot=NAME[,NAME...]           the process's scripted players: pricer, opener, cashier, orderer,
//                                      restocker, voter, builder, manager, grower, leaser (a move lease on the
//                                      drone pad held until the process ends) (without it: a host votes, a guest
//                                      plays the first six; a whole session gives guest-1 those six, or the
//                                      ones given, and everyone else voter); each takes up its role every day
//   --pwk-day-seconds=S                the business day's length, 60 to 3600 (default 60; 0: the tables')
//   --pwk-data-dir=PATH                the balance tables and the world manifest (default: the source tree's data/)
//   --pwk-save-dir=PATH                the host's offline save directory (default: a new folder under the
//                                      temporary directory)
//   --pwk-profile=NAME                 the host saves to that player profile's folder (see app/profile), one
//                                      process at a time; --pwk-save-dir= wins over it
//   --pwk-restore                      the host restores the save directory's checkpoint when one is stored
//                                      (with --pwk-save-dir=; without a checkpoint, a new store)
//   --pwk-checkpoint-stage-seconds=S   the host's every checkpoint write waits S seconds (1 to 60) once its
//                                      staging file is written, before the commit (development: kill tests)
//   --pwk-days=N                       the days a host or guest process plays from where it finds the store,
//                                      1 to 1000 (default 1; a whole session passes it to every process)
//   --pwk-curbside                     the curbside car order's first car on day 2 a few seconds after the
//                                      opening, at the store scene's kerb (development)
//   --pwk-special-event=ID             the host's player starts special event ID by hand on each opened day
//                                      that brings none (development builds; the guests see it as any event)
//   --pwk-early-order                  the orderer orders its first box of each day as the store opens, so a
//                                      delivery truck comes every day (development)
//   --pwk-staff                        a staffed store (development): a new store starts at store level 6 with
//                                      automatic purchasing unlocked, and the player who opens it also plays
//                                      the manager (a licence, a cashier and a restocker, purchasing on)
//   --pwk-staff-at-work                --pwk-staff with every role at work (development): a new store starts at
//                                      store level 8 with the business tree's storage tiers up to the restock cart,
//                                      a picker on its roster, litter from day 1 and the first car on day 2; the
//                                      manager also hires a cleaner, and the host prints what its staff did
//   --pwk-stranded-store               a stranded store (development, host): a new store without its fridge
//                                      shelf, its shelves and stockroom empty and its cash below a box of the
//                                      cheapest product, so it cannot pay a restart; its checkpoint is the prepared
//                                      save a later run restores (the boss's rescue call rings there)
//   --pwk-construction                 a growing store (development): a new store starts at store level 3 with
//                                      the cash for a cashier more, and the player who opens it also plays the
//                                      grower (the first expansion, a counter and a rack, a cashier hired for
//                                      the built counter)
//   --pwk-activities                   the store's activities (development): a new store starts at store level 6
//                                      with the business tree's first handcart, the claw machine open and litter
//                                      dropped from day 1; the host's player also plays the activities bot (chat,
//                                      radio, a guard and its dog, the drone, the claw, the broom, the handcart)
//                                      and every device prints what it saw of them ("<id> activities: ...")
//   --pwk-personal-dir=PATH            the player's personal progress folder (default: a host's
//                                      <save-dir>/personal/<id>; a guest plays without personal progress; a
//                                      whole session with --pwk-save-dir= gives each guest <save-dir>/personal/<id>)
//   --pwk-ad-sandbox=PATH              the advert process program (default: pellowick-ad-sandbox beside this
//                                      program; without one, nothing is started and adverts are unavailable)
//   --pwk-rewards                      the player who opens the store also plays the rewards bot (development):
//                                      two advert rounds over the advert process and their coupons redeemed for
//                                      store experience; every device prints what it saw ("<id> rewards: ...")
//   --pwk-gift-service=127.0.0.1:PORT  the local gift-code service (pellowick-gift-service; its key from
//                                      PELLOWICK_GIFT_MAC_KEY, client id "pellowick-local"); every device prints the
//                                      gift cash it saw credited ("<id> gifts: ..."); no other host is accepted
//   --pwk-gift-code=CODE               with the gift service: the host redeems this code (development) and claims
//                                      its store cash for the store
//
// Local-network mode: one host or guest process of a room on the local network, over the LAN room facade:
// the shared counter, or with --pwk-store the store day (its other switches as above). Everything stays on
// 127.0.0.1 unless an address beyond it is given.
//   --pwk-lan-host[=ADDR[:PORT]]       a host listening and answering searches on ADDR (default 127.0.0.1;
//                                      0.0.0.0: every interface) and PORT (default --pwk-port= or 47741;
//                                      0: a free port); it starts gameplay once --pwk-guest-count= guests
//                                      (default 1) are Ready (the store: or after a grace period); the room
//                                      holds 4 players (the store: the guests + 1)
//   --pwk-lan-join                     a guest that searches on --pwk-port= (default 47741), prints the rows
//                                      and joins the first one (or the one --pwk-lan-room= names)
//   --pwk-lan-join=ADDR[:PORT][/ROOM]  a guest that joins that host (PORT: --pwk-port= or 47741)
//   --pwk-lan-discovery=ADDR[,ADDR...] where a search asks (default 127.0.0.1; a broadcast address such
//                                      as 127.255.255.255 needs a host on 0.0.0.0)
//   --pwk-lan-room=NAME                the host's room name (default "Pellowick"); a guest's room to join
//   --pwk-poses                        the counter process also sends its player's pose ten times a second and
//                                      prints the other players' poses it draws (local_session_poses.hpp)
// A LAN guest needs --pwk-player-id=.
//
// ZadEzi room mode (--pwk-room-host= / --pwk-room-join= over the platform stand-in, the store day through the
// lobby runtime module): zadezi_session_arguments.hpp.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Apps::LocalSession {

enum class LocalSessionRole { Host, Guest, WholeSession, LanHost, LanGuest };

struct LocalSessionArguments {
    LocalSessionRole Role = LocalSessionRole::WholeSession;
    std::string PlayerId;           // a guest's id; "host" for the host
    std::int32_t Port = 0;          // guest: 1024 to 65535; host and whole session: 0 or 1024 to 65535
    std::int32_t GuestCount = 2;    // 1 to 3
    double Seconds = 0.0;           // 0: until SIGINT or SIGTERM
    double SubmitForSeconds = 0.0;  // guest: stop adding to the counter after this long (0: never stop)
    std::int32_t FloodCommands = 0; // guest: counter commands sent in one burst once gameplay has started
    bool Store = false;
    std::set<std::string> Bots;     // given explicitly: BotsGiven
    bool BotsGiven = false;
    std::int32_t DaySeconds = 60;
    std::string DataDirectory;      // empty: the built-in default
    std::string SaveDirectory;      // empty: a new temporary folder
    bool Restore = false;           // the host restores the save directory's checkpoint
    std::int32_t StagedWritePauseSeconds = 0;  // host: each checkpoint write waits this long before its commit
    std::int32_t Days = 1;          // store: the days played from where the process finds the store
    bool Curbside = false;          // store: an early first curbside car (development)
    std::string SpecialEvent;       // store, host: the special event started by hand on a day without one
    bool EarlyOrder = false;        // store: the orderer's first box of each day at the opening (development)
    bool Staff = false;             // store: a staffed store and its manager (development)
    bool StaffAtWork = false;       // store: every role at work, with the car order, litter and the tree's cart
    bool StrandedStore = false;     // store, host: a new store that cannot pay a restart (development)
    bool Construction = false;      // store: a new store that may grow, and its grower (development)
    bool Activities = false;        // store: the store's activities and their bot (development)
    std::string PersonalDirectory;  // store: the player's personal folder; empty: the default
    std::string AdSandbox;          // store: the advert process program; empty: the one beside this program
    bool Rewards = false;           // store: adverts and coupons and their bot (development)
    std::string GiftService;        // store: "127.0.0.1:PORT" of the local gift service; empty: no gifts
    std::string GiftCode;           // store, host: the code its player redeems (development)
    // Local-network mode (Port is the room's port).
    std::uint32_t LanBindAddress = 0x7F000001;              // host; 0: every interface
    std::string LanJoinAddress;                             // guest: "host:port[/room]"; empty: search
    std::vector<std::uint32_t> LanDiscoveryTargets{0x7F000001};  // a searching guest's targets
    std::string RoomName;                                   // host: the room's name; guest: the room to join
    bool LanPoses = false;                                  // the counter process sends and prints poses
};

// The arguments, or nothing with `error` set.
std::optional<LocalSessionArguments> ParseLocalSessionArguments(const std::vector<std::string>& arguments,
                                                                std::string& error);

}  // namespace Quorvane::Pellowick::Apps::LocalSession
