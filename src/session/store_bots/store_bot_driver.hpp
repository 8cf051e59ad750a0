#pragma once

// The module that drives and reports one device of a store room, ticked in
// the Diagnostics phase after the router. Every device
// joins (a guest begins its handshake once connected; the host starts gameplay
// once its expected guests are Ready, or after a grace period) and reports the
// day on stdout as "[Session] ..." lines: phases, customers entering and
// paying, the settlement's figures, the votes, the host's checkpoint and the
// bytes received while the day ran. Its scripted players (bots) act for
// nobody at the keyboard:
//
//   pricer    sets every shelved product's price to its market price (command 220)
//   opener    opens day 1 once the prices are set (230)
//   cashier   holds the initial counter's lease and serves the customer at its head: scans every item,
//             opens the payment and pays with the customer's method (232 to 235)
//   orderer   orders one box of a product once one of its lanes runs low while the store is open, one a day (250)
//   opener    also answers the boss's phone: in each preparation, once the restocker is done, while a call rings
//             it walks to the phone, aims at it and presses E through the interaction runtime, and stays by it
//             while the boss talks, takes the rescue the boss offers; the opening waits for the calls
//             (store_bot_phone.cpp)
//   restocker in each preparation carries every loose box with units left (a delivered order) to a lane of its
//             product with room, stocks it and puts the emptied box in the bin (or, once the store employs a
//             restocker, onto a free slot of the staff rack, where the employee takes it: store_bot_rack.cpp), walking the floor and aiming and
//             pressing through the device's interaction runtime (StoreRoomInteraction); the opening waits for it
//   voter     votes for the next day once the day has completed (238)
//   builder   places one ambient shelf on a free spot of the store floor during the first preparation (240)
//   grower    in the first preparation buys the next expansion through the expansion flow (243), builds a counter
//             in its room and a box rack in the stockroom (240), has the restocker put its first box on the rack
//             (a drop onto the rack's slot) and then leaves a move lease on the rack to run out (244); the
//             opening waits for it; once the cashier has served a customer at the built counter, the cashier
//             goes to the packaged counter and the grower hires a cashier (260), who takes the built one
//             (store_bot_grower.cpp, store_bot_rack.cpp; off by default)
//   leaser    once it plays, takes a move lease on the stockroom's drone pad (244) and holds it
//             until its process ends: the host releases it once its owner is no longer Ready (off by default)
//   manager   in a preparation: buys the first licence the store level allows and it lacks (270), hires a cashier
//             and a restocker while the store has places for them (260) and turns automatic purchasing on once it
//             is unlocked (720); one request every ManageSeconds, the opening waiting for it
//             (store_bot_manage.cpp; off by default)
//   activities in each day: a chat line, a radio switch, a guard hired for the dog, the starter drone switched on
//             at its pad, the dog petted, a claw round, two boxes ordered, a customer knocked down and litter swept
//             with the broom, the handcart grabbed, loaded and parked, and a box flown by the drone, walking and
//             pressing through the interaction runtime; the vote of a completed day waits for it
//             (store_bot_activities.cpp; off by default)
//   rewards   on the run's first open day: two adverts watched through the earn button over the device's advert
//             process and their two coupons redeemed for promoted customers (store_bot_rewards.cpp; off
//             by default)
//   GiftCode  (an option, the host) redeems the code over the device's gift service, claims its store cash for
//             this store and watches the gifts wiring pay and confirm it (store_bot_gifts.cpp)
//
// Every role is taken up again each day, in a new store and in a restored one.
// The device plays one day (or Days) from where it finds the store (a new
// store's first preparation: day 1) and is done once the next day is in
// preparation and its replicas have settled (the host: and a checkpoint of
// that day is written). The host prints "checkpoint saved, slot S revision N"
// and the state fields as each write completes. A host waits for
// its guests at least GuestWaitSeconds (a lease and a margin) before it ends
// with none connected. A guest whose connection to the host drops keeps its
// session when the host is heard again once it is connected (a cut), and
// begins a new handshake when it is not (a new host); either way its bots drop
// their errands. The host grants every Ready guest the selling right, and
// grants it again on each new join of a guest it granted (where identities are
// not verified the room withdraws a departed seller's right). A guest the host refuses
// as incompatible (other content, such as another business day, or another
// build) stops for good: it says ContentMismatchText once and ends the run
// without trying again (StopReason).

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "core/foundation/lifecycle/runtime_module_base.hpp"
#include "core/runtime/compositions/runtime_composition.hpp"
#include "core/runtime/localhost/localhost_development_wire_transport.hpp"
#include "engine/core/math.hpp"
#include "features/checkout/shared/checkout_records.hpp"
#include "features/customers/shared/customer_entity_records.hpp"
#include "session/store_room/store_room_device.hpp"
#include "session/store_room/store_room_player_actions.hpp"

namespace Quorvane::Pellowick::Session::StoreBots {

// How the report lines name a way of paying: "card", "cash", "phone", else "none".
const char* PaymentMethodName(Features::Customers::Shared::CheckoutPaymentMethod method) noexcept;

struct StoreBotDriverOptions {
    std::string PlayerId = StoreRoom::StoreRoomHostPlayerId;
    std::int32_t GuestCount = 1;   // the host starts gameplay once this many guests are Ready (or after a grace)
    std::set<std::string> Bots;    // pricer, opener, cashier, orderer, restocker, voter, builder (off by default)
    // Where the cashier stands, near the initial counter (the host checks the player pose).
    Engine::Vec3 CashierPosition{0.0f, 0.0f, 3.0f};
    std::int32_t Days = 1;  // the days played from where the device finds the store (1 or more)
    // Development, host: the host's player starts this special event by hand (command 1800) once each opened day
    // runs none; empty: only the days' own events.
    std::string SpecialEvent;
    // Development: the orderer orders a box of the first shelved product as soon as each day opens, whatever its
    // lanes hold (a delivery every day).
    bool EarlyOrder = false;
    // Host: the driver starts gameplay (false: the room's lobby does, and the driver only plays once it started).
    bool StartsGameplay = true;
    // Host: done only once its guests have left (or after a wait); false: once the new day settled (a room's lobby
    // then keeps the room open a moment for them before the host leaves).
    bool WaitsForGuests = true;
    // Host: every Ready guest gets the selling right and with it the store's management right; false: none does
    // (the guests then only look on).
    bool GrantGuests = true;
    // Development: the device watches the store's activities (drone, dogs, litter, knock-downs, the claw machine,
    // the handcart, the radio, chat) for ActivitiesLine and reports the chat lines of others.
    bool Activities = false;
    // Development: the manager also hires a cleaner (a staff at work).
    bool AllRoles = false;
    // Development: the device counts the gift cash its economy replica is credited with for GiftsLine; with a
    // code, the host also redeems it over its gift service and claims the cash for this store.
    bool Gifts = false;
    std::string GiftCode = {};
};

// What a device saw of the store's activities, and the activities player's progress.
struct DriverActivities;
// The rewards player's progress.
struct DriverRewards;
// The gift cash a device saw credited, and the host's redemption.
struct DriverGifts;

class StoreBotDriver final : public Foundation::Lifecycle::RuntimeModuleBase {
public:
    // A guest's lease on the host (15 s) and a margin.
    static constexpr double GuestWaitSeconds = 20.0;
    // A guest whose connection came back waits this long past the heartbeat interval to hear its host again (the
    // session went on: no handshake) before it takes the host for a new one and begins a handshake.
    static constexpr double HearingMarginSeconds = 1.5;
    // A kept session whose play does not resume within this long is taken for lost (a new handshake).
    static constexpr double KeptSessionPlaySeconds = 10.0;
    // How long a finishing device waits at most for the employees to stop moving stock.
    static constexpr double StaffWaitSeconds = 60.0;
    // The manager's pace: one request, then this long to see it land before the next.
    static constexpr double ManageSeconds = 2.0;
    // Why a guest the host refused as incompatible stopped.
    static constexpr std::string_view ContentMismatchText = "房间内容与本机不一致";

    // `transport` is null over a room, whose handle begins the guest's handshake.
    StoreBotDriver(StoreBotDriverOptions options,
                   std::shared_ptr<Networking::Development::LocalhostDevelopmentWireTransport> transport,
                   StoreRoom::StoreRoomDevice& device, std::function<void()> finished);

    // Set before the kernel starts.
    void Bind(const Runtime::RuntimeComposition& composition) { _composition = &composition; }

    // The day played completed, the next is in preparation (and on the host its checkpoint is written).
    bool Succeeded() const noexcept { return _done; }
    // Set once the device stopped without finishing (a guest refused as incompatible): the player-facing reason.
    const std::optional<std::string>& StopReason() const noexcept { return _stopReason; }
    // The day whose preparation ends the run; -1 until the device plays.
    std::int32_t TargetDay() const noexcept { return _targetDay; }
    // One line: "[Session] final <id> ready=yes|no day=D phase=P entered=E paid=N revenue=R sales=N/R money=M
    // prices=... lanes=shelf/lane:Q,... units=now/packaged" (the same fields end the "playing in" line, the store
    // as the device found it) (and " walked=arrivals" on a host whose customers walk
    // on the navigation mesh), " staffstocked=N" (units this device saw employees take from the boxes they held),
    // " motion=N" (the host: customer motion pages published; a guest: pages taken) and on the host
    // " checkpoint=yes|no restored=revision|no".
    std::string FinalLine() const;
    // With Activities: "[Session] <id> activities: drone=on|off carried=N pets=N litter=seen/gone knockdowns=N
    // claw=rounds cart=grabs/parks/boxes radio=TRACK|off switches=N chat=lines", what the device saw while it
    // played (boxes under the drone, pets begun, litter seen and swept, knock-downs, claw rounds, the cart's
    // grabs, parks and boxes now on it, the track now and its switches, chat lines); empty without.
    std::string ActivitiesLine() const;
    // "[Session] <id> rewards: profiles=<player:balance/watched,...>|- coupons=<local balance>|- saved=<balance/
    // watched in the personal file>|- drone=L promoted=N earned=N redeemed=yes|no personal=imported|waiting|failed|
    // none", the rewarded-advert replica's coupon profiles and this player's; empty before the replica is ready.
    std::string RewardsLine() const;
    // With Gifts: "[Session] <id> gifts: credited=N/cents receipts=N|- claimed=N|- status=TEXT|-", the gift cash
    // credits this device's economy replica applied in this run; on the host also the economy's gift receipts,
    // the account records confirmed in this store and the gifts wiring's status; empty without.
    std::string GiftsLine() const;

protected:
    void OnTick(Foundation::Lifecycle::RuntimePhase phase,
                const Foundation::Lifecycle::RuntimeTickContext& context) override;

private:
    bool Has(const std::string& bot) const { return _options.Bots.contains(bot); }
    // The run's last preparation (or later): the bots that would change the store leave it as it is, so the
    // host's last checkpoint holds what every device ends with.
    bool PastTheRun(std::int32_t day) const noexcept { return _targetDay >= 0 && day >= _targetDay; }
    // "day=D phase=P entered=E paid=N revenue=R sales=N/R money=M prices=... lanes=... units=now/packaged
    // level=L licences=... staff=N autopurchase=on|off|locked".
    std::string StateFields() const;
    // " level=L licences=<owned, in order>|- staff=<employees> autopurchase=on|off|locked" as the replicas hold them.
    std::string ManagementFields() const;
    bool IsClientReady() const;
    void Join(double now);
    // Guest: the connection came back; true once the authority was heard again (the session went on).
    bool AuthorityHeardAgain();
    // The bots drop what they were in the middle of (the opening sent, the walk to the phone, the counter's lease,
    // the vote): the session they acted in may be gone, and a host restored from its save may not hold what they did.
    void LeaveErrands();
    // Host: every Ready guest gets the selling right, again on each new join of a guest that had it.
    void GrantGuests();
    void StartGameplay(double now);
    void ReportDay();
    // The customer replica when its state moved since the last look (another revision or another replica), read
    // in place; else null: no frame copies a customer record.
    const Features::Customers::Client::CustomerEntityReplica* CustomersIfChanged();
    // Host: "host: customer <entity> entered" for each new one among `customers` (null: none changed); every
    // device: the sales line when the paid count moved.
    void ReportCustomers(const Features::Customers::Client::CustomerEntityReplica* customers);
    // Every device: "<id> thief <entity> came on day D for N units (<event>)" as a thief enters and "<id> thief
    // <entity> left on day D: unpaid-exit|caught|nothing-to-take|other stolen=N returned=N theft=yes|no lost=N
    // forced=N" (the day's lost units and forced exits as it left) once it is gone; the host also prints "host: day
    // D event arrivals: <event>#<plan index>@<ms>,...|-" whenever its day plan's event arrivals change
    // (store_bot_thieves.cpp).
    // `customers` is null when none changed since the last frame.
    void ReportThieves(const Features::Customers::Client::CustomerEntityReplica* customers);
    void ReportTraffic(Features::StoreDay::Shared::StoreDayPhase phase);
    // "<id> special event <event> (<run>) on day D" as one starts, "<id> special event <run> ended, tips T" as it ends.
    void ReportSpecialEvent();
    void StartSpecialEvent();
    void Price();
    void Open();
    void Serve(double now);
    void Order();
    void Restock(double now);
    // A free slot of the staff rack (id, access point) while the store employs a restocker, else none
    // (store_bot_rack.cpp).
    std::optional<std::pair<std::string, Engine::Vec3>> FreeStaffRackSlot() const;
    // In the grower's store while no box rests on a rack building: the first usable slot of a built rack that no
    // lease moves (id, access point), where the restocker's next box goes, else none (store_bot_rack.cpp).
    std::optional<std::pair<std::string, Engine::Vec3>> FreeBuiltRackSlot() const;
    // The boxes on a rack building's slot that rest where this device's scene shows that slot (within 5 cm).
    std::int32_t BoxesOnBuiltRacks() const;
    // The grower's first preparation, before its rack stands: the restocker waits, so its first box goes there.
    bool RestockWaitsForTheRack() const;
    // The units taken from boxes an employee holds, as the mirrored inventory shows them.
    void CountEmployeeStocking();
    // The opener's part at the boss's phone (store_bot_phone.cpp).
    void AnswerPhone(double now);
    // A call rings at this device's phone or the boss is talking: the opening waits.
    bool PhoneHoldsOpening() const;
    // The opener is on its way to the phone or by it (the cashier's pose waits meanwhile).
    bool AtThePhone() const noexcept { return _phoneWalkAt >= 0.0; }
    void Build();
    // The grower (store_bot_grower.cpp): the expansion, a counter and a rack, and a lease left to run out.
    void Grow(double now);
    bool GrowerDone() const;
    // The grower's built counter handed to a hired cashier once the player's cashier served a customer there: the
    // hire and "<id> grower: the hired cashier <employee> staffs <counter>" and "<id> grower: <customer> paid at
    // <counter> to the hired cashier <employee>" as the device sees them.
    void StaffBuiltCounter(double now);
    // Every device: the construction's move leases as they begin and end. The host also says at which
    // construction tick a lease's owner was last seen Ready and at which its lease was gone, as
    // "host: peer <owner> no longer Ready after construction tick T" and "host construction: lease on <id>
    // released at construction tick T', its owner <owner> left (Q ticks with system plans queued)".
    void ReportLeases();
    void ReportLeasesOfDeparted();
    // The leaser (store_bot_grower.cpp): once it plays, a move lease on the drone pad, held until it leaves; a
    // refused request (the host has not given it the management right yet, say) is asked again a second later.
    void Lease(double now);
    // " expansions=N counters=C racks=R rackboxes=B": the opened expansions, the counters and racks standing and
    // the boxes resting on the racks' slots (BoxesOnBuiltRacks).
    std::string ConstructionFields() const;
    // How many buildings of the definition stand.
    std::int32_t Standing(std::string_view definitionId) const;
    void Manage(double now);
    // The manager has nothing left to do in this run (the opening waits for it).
    bool ManagerDone() const;
    // The roles the manager hires: the cashier and the restocker, with AllRoles the cleaner too.
    std::size_t HiredCount() const;
    void Vote(double now);
    void WatchActivities();
    // The rewards player (store_bot_rewards.cpp).
    void PlayRewards(double now);
    // The gifts watcher and, with a code on the host, the gift player (store_bot_gifts.cpp).
    void PlayGifts();
    void PlayActivities(double now);
    // The activities player is done with the completed day (or waited long enough for it).
    bool ActivitiesLetVote() const;
    // Reports a restored checkpoint and starts reading back a newly written one; the read-back (decoding the
    // document as a restore does) runs off the frame thread and its line follows once it is done.
    void ReportCheckpoints();
    // Prints the line of a finished read-back; with `wait`, waits for one still running.
    void SayCheckpointFields(bool wait);
    void Finish(double now);
    // Whether an employee is on a stocking errand (to a box, a shelf, the rack or the bin).
    bool StaffMovingStock() const;

    StoreBotDriverOptions _options;
    std::shared_ptr<Networking::Development::LocalhostDevelopmentWireTransport> _transport;
    StoreRoom::StoreRoomDevice& _device;
    std::function<void()> _finished;
    const Runtime::RuntimeComposition* _composition = nullptr;

    bool _portReported = false;
    bool _ready = false;
    double _readyAt = -1.0;
    bool _joined = false;
    double _joinedAt = -1.0;
    bool _connectionLost = false;  // guest: the connection dropped and the session is not known to go on
    double _reconnectedAt = -1.0;  // guest: when the dropped connection first came back; -1 before
    double _lastSilence = -1.0;    // guest: the authority's silence last read while waiting for it
    double _keptAt = -1.0;         // guest: when a kept session was last taken up again; -1 once play resumed
    double _startedAt = -1.0;
    bool _playing = false;  // gameplay started here and the local player id is known to the sessions
    std::string _playedSession;  // the router's session the bots play in
    std::map<std::string, std::string> _readyPeers;  // host: every guest seen Ready, by the join it was Ready in

    std::int32_t _reportedDay = -1;
    std::int32_t _reportedPhase = -1;
    std::size_t _reportedVotes = 0;
    bool _summaryReported = false;
    // host: the customers told as come in, each with the look (_customerLooks) that last found it in the store
    std::map<std::string, std::uint64_t> _seenCustomers;
    std::uint64_t _customerLooks = 0;
    std::weak_ptr<const void> _lookedReplica;  // the customer replica CustomersIfChanged last looked at
    std::uint32_t _lookedRevision = 0;         // and its state revision then
    std::map<std::string, Features::Customers::Shared::CustomerEntityStateDto> _thieves;  // in the store, last seen
    std::string _thiefPlan;     // host: the event arrivals last reported
    std::string _thiefPlanNow;  // host: the event arrivals as this frame reads them
    std::int64_t _reportedTransactions = 0;
    double _openedAt = -1.0;
    std::int64_t _openedBytes = 0;

    double _now = 0.0;
    std::map<std::string, std::string> _granted;  // host: guests given the selling right, by the join given in
    double _nextPriceAt = 0.0;
    double _nextOpenAt = 0.0;
    std::int32_t _openedDay = -1;  // the preparation's day the opening was sent in
    bool _openRefusedReported = false;
    std::set<std::string> _ordered;  // products a box was ordered of this day
    double _nextManageAt = 0.0;  // the manager's next request
    std::set<std::string> _managed;  // what the manager reported done
    std::string _sentLicence;        // the licence the manager tried to buy
    std::map<std::string, int> _manageTries;
    std::string _buildRequest;  // the builder's one placement
    Foundation::Subscription _buildResults;
    std::int32_t _growStep = 0;   // the grower: 0 expansion, 1 counter, 2 rack, 3 lease, 4 done
    std::size_t _growSpot = 0;    // the spot of this step tried next
    std::string _growRequest;     // the grower's request in flight
    std::string _growReason;      // the expansion's block reason last said
    double _nextGrowAt = 0.0;
    double _growWaitSince = -1.0;  // the lease's wait for the box on the rack began; -1 before
    Foundation::Subscription _growResults;
    bool _growListening = false;
    std::map<std::string, double> _leasesSeen;  // buildings under a move lease, since when
    // The host: the construction ticks counted (the simulation steps that tick the move leases), and each lease
    // whose owner it saw leave, by building: the owner and the tick after which it was no longer Ready.
    Foundation::Subscription _constructionTicks;
    std::int64_t _constructionTick = 0;
    std::int64_t _queuedTicks = 0;  // of them since a lease's owner left, with system plans queued after the tick
    std::map<std::string, std::pair<std::string, std::int64_t>> _departedLeases;
    bool _countingTicks = false;
    std::string _leaseRequest;  // the leaser's request; empty before
    Foundation::Subscription _leaseResults;
    bool _leaseRefused = false;      // the request was refused: asked again at _leaseRetryAt
    double _leaseRetryAt = 0.0;
    bool _paidAtBuiltCounter = false;  // the player's cashier served a customer at a built counter
    std::string _handedCounter;        // the built counter handed to a hired cashier; empty before
    double _nextHireAt = 0.0;
    int _hireTries = 0;
    bool _hireSeen = false;  // the hired cashier was seen on the roster
    bool _builtCounterStaffed = false;       // the hired cashier works the handed counter, as last said
    std::set<std::string> _paidToEmployee;  // customers said to have paid there to the employee
    bool _voted = false;
    std::string _eventRun;           // the running special event reported
    std::int32_t _eventDay = -1;     // host: the day an event was seen running on
    double _nextEventAt = 0.0;
    double _nextVoteAt = 0.0;

    // Restocker: where it walks, and this preparation's progress (what the last press was for).
    Engine::Vec3 _walker{0.0f};
    Engine::Vec3 _home{0.0f};
    double _lastWalkAt = 0.0;
    double _nextWalkPoseAt = 0.0;
    double _arrivedAt = -1.0;
    double _nextClickAt = 0.0;
    std::int32_t _idleClicks = 0;
    std::int32_t _aimFrames = 0;
    std::string _restockProgress;
    double _restockStartedAt = -1.0;
    bool _restockDone = false;
    std::set<std::string> _restockSkipped;  // boxes given up this preparation
    std::set<std::string> _rackRefused;     // rack slots the host refused this preparation
    std::map<std::string, std::int32_t> _employeeBoxes;  // boxes employees hold: units left when last seen
    std::int64_t _employeeStockedUnits = 0;

    // The opener at the phone: where it walks and this preparation's progress.
    Engine::Vec3 _phoneWalker{0.0f};
    double _phoneWalkAt = -1.0;  // -1: not on the way to the phone
    double _phonePoseAt = 0.0;
    double _phoneArrivedAt = -1.0;
    double _phonePressAt = 0.0;
    std::int32_t _phoneAimFrames = 0;
    std::string _phoneAnswered;  // the call last answered
    std::string _rescueTaken;    // the rescue call whose offer was last taken
    double _phoneBusyAt = -1.0;  // when a call last rang or played at the phone; the opening waits a moment after
    bool _phoneUnreachable = false;  // said once: no scene to walk in

    // The counter the cashier works and where it stands there: in the grower's store the first counter building
    // this device's scene stands and the grower has not handed to a hired cashier, else the packaged counter at
    // CashierPosition (store_bot_grower.cpp).
    std::pair<std::string, Engine::Vec3> CashierCounter() const;
    // Cashier: the counter, the pose last published there (walked toward a new counter), the lease and the
    // customer being served.
    std::string _cashierStation;
    std::optional<Engine::Vec3> _cashierPose;
    std::string _leaseId;
    bool _leaseHeld = false;
    double _leaseSentAt = -100.0;
    double _nextPoseAt = 0.0;
    double _nextScanAt = 0.0;
    std::uint64_t _poseSequence = 0;
    std::string _serving;
    std::set<std::int32_t> _scanned;
    double _paymentOpenSentAt = -100.0;
    double _checkoutSentAt = -100.0;

    std::int32_t _targetDay = -1;
    bool _checkpointRequested = false;
    bool _checkpointSaved = false;  // a checkpoint was written in this run
    std::int64_t _savedRevision = -1;  // the last checkpoint reported (restored or written); -1 before the first
    std::int64_t _revisionAtTarget = -1;
    Foundation::Subscription _saveFailures;
    Foundation::Subscription _checkpointWrites;
    StoreDay::WrittenCheckpoint _written;  // the last write the checkpoint module told of, until it is reported
    std::future<std::string> _checkpointFields;  // the fields of a written checkpoint being read back
    std::int64_t _fieldsRevision = 0;            // the revision being read back
    double _settledSince = -1.0;
    double _nextDaySince = -1.0;
    std::int64_t _finishRevision = -1;
    // Automatic purchasing's last purchase seen while finishing (its serial) and since when.
    double _purchaseSince = -1.0;
    std::int64_t _purchaseSerial = -1;
    bool _done = false;
    std::optional<std::string> _stopReason;
    std::shared_ptr<DriverActivities> _activities;
    std::shared_ptr<DriverRewards> _rewards;
    double _nextRewardsAt = 0.0;
    std::shared_ptr<DriverGifts> _gifts;
    Foundation::Subscription _rejections;
};

}  // namespace Quorvane::Pellowick::Session::StoreBots
