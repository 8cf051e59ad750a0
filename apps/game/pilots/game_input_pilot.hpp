#pragma once

// The input pilot (--pwk-input-pilot=): plays the window as a player at the keyboard and mouse would, for the
// window's end-to-end tests. It looks at the scene and the replicas to decide where to walk and what to look at (a
// player's eyes), and acts only through GameInputEvents: W held to walk, mouse motion to turn while the mouse is
// captured, E / Escape / Backspace / Enter taps, typed text and clicks where the UI's buttons and the counter's
// products are drawn. Each step waits until the replicated state shows it done (the unit on the lane, the price, the
// open day, the lease, the sale, the next day) and keeps a screenshot; a step that cannot come about any more, or
// still has not long after its time (a hang), fails the run.
//
// Plans: StoreDay walks to the juice box and picks it up, stocks three units into the fridge's empty second lane,
// empties the box into the juice lane with E held, puts the box in the bin, takes the pricing gun, sets ¥4.20 on the
// second lane in the pricing panel (its price field and confirm button), opens the day at the door panel, takes the
// counter and serves there in its cashier mode until a customer paid for an item at ¥4.20 (and on, until the day
// ends), then clicks 进入下一天 on the day summary and waits for day 2. BoxPrompt walks to the box and stops once its
// prompt ("按E拾取 · <product>") is drawn. Manage frees the mouse and clicks 经营, orders a box of cola on the
// tablet's orders page (its row, 加入购物车, 结算), opens the day at the door panel, waits for the box on the
// delivery area (brought by a delivery truck seen drawn on the street, else the run fails), enters construction mode from the tablet's 建造 app, drags a shelf's preview onto free floor and
// places it with Enter, checks the shelf's floor is carved out of the navigation mesh, watches the next customer
// walk round it, then picks the cola box up and holds it while another window looks on. Visitor (a joining window)
// looks at the first player until its room line shows that player's plate, the box in its hands and the new shelf
// with its price labels. The
// last line says what the replicas hold. Main thread only.
// Locked (a joining window the host gives no management right, --pwk-guests-manage=no on the host) finds 经营
// disabled and the tablet closed after its clicks, then presses B and sees every construction catalog entry locked
// with the reason, and leaves the mode with Escape.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/render/renderer.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "platform/game_input_events.hpp"
#include "platform/game_test_switches.hpp"
#include "room/game_pilot_store.hpp"

namespace Quorvane::Pellowick::Engine {
class Camera;
class Image;
}

namespace Quorvane::Pellowick::Features::Customers::Client {
struct CheckoutScreenTarget;
}

namespace Quorvane::Pellowick::Features::Interaction {
class InteractionTarget;
}

namespace Quorvane::Pellowick::Features::Inventory::Client {
class ProductBoxEntity;
}

namespace Quorvane::Pellowick::Features::StoreDay::Client {
class DaySummaryView;
}

namespace Quorvane::Pellowick::Apps::Game {

class GameInputPilot {
public:
    // A shelf lane, its product and the price the pilot types for it ("4.20"), in cents.
    struct LanePrice {
        const char* Shelf;
        const char* Lane;
        const char* Product;
        const char* Text;
        std::int32_t Cents;
    };

    // The price the pilot sets, and the lanes it stocks.
    static constexpr std::int32_t PriceCents = 420;
    static constexpr const char* PriceText = "4.20";
    static constexpr const char* Product = "product.juice";
    static constexpr const char* Shelf = "shelf.fridge.1";
    static constexpr const char* ChosenLane = "lane.2";
    static constexpr const char* ProductLane = "lane.1";
    static constexpr std::int32_t StockedUnits = 3;
    // The sale plan also puts the ambient shelf's cola on sale at its default price, confirmed unchanged.
    static constexpr LanePrice ColaOnSale{"shelf.ambient.1", "lane.1", "product.cola", "3.50", 350};
    // The manage plan's order and building, and the free floor cell the shelf goes on (its front to the aisle).
    static constexpr const char* OrderedProduct = "product.cola";
    static constexpr const char* BuiltShelf = "buildable.shelf.ambient.basic";
    static constexpr std::int32_t ShelfCellX = 8;
    static constexpr std::int32_t ShelfCellZ = -10;
    // The first-hour plan's counter (收银台).
    static constexpr const char* BuiltCounter = "buildable.checkout.basic";
    // How long the manage plan holds the box once another player is in the room.
    static constexpr double HoldSeconds = 25.0;

    // Ends the run through `stop` when the plan is done or a step failed.
    GameInputPilot(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend, GamePilotStore store,
                   GamePilotOptions options, std::stop_source stop);
    GameInputPilot(const GameInputPilot&) = delete;
    GameInputPilot& operator=(const GameInputPilot&) = delete;

    // After the loop: the exit status (0: every step done).
    int Finish();

private:
    enum class Status { Running, Done, Failed };
    struct Step {
        std::string Name;
        // What the step takes at most on a quiet machine at the window's default frame rate. A step waits on the
        // state it brings about and fails by that state, so this is no deadline of its own: only a step still
        // running after HangSeconds(Seconds) has hung.
        double Seconds = 30.0;
        std::function<Status()> Run;
    };
    // A window on a loaded machine (software GL beside other windows and builds) draws fewer frames a second, and
    // its walks, turns, clicks and key presses, each a frame's work, take up to LoadAllowance times longer; they are
    // at most FramePacedSeconds of a step on a quiet machine, the rest of it waits on the game's own clocks (the
    // business day, the customers' arrivals), which do not slow down with the window.
    static constexpr double LoadAllowance = 3.0;
    static constexpr double FramePacedSeconds = 60.0;
    // The time after which a step of `seconds` has hung.
    static constexpr double HangSeconds(double seconds) noexcept {
        return seconds + (LoadAllowance - 1.0) * (seconds < FramePacedSeconds ? seconds : FramePacedSeconds);
    }

    void OnFrame();
    void Fail(const std::string& reason);
    void Shoot(const std::string& name);
    void SaveShot();
    void Say(const std::string& line) const;

    // The plan's steps (game_input_pilot_steps.cpp, game_input_pilot_counter.cpp).
    std::vector<Step> StoreDaySteps();
    std::vector<Step> BoxPromptSteps();
    // The steps that stock the fridge from the first box, bin the box and price the juice with the gun, as the
    // plans that prepare a store take them.
    std::vector<Step> StockAndPriceSteps();
    std::vector<Step> ManageSteps();
    std::vector<Step> VisitorSteps();
    std::vector<Step> LockedSteps();
    std::vector<Step> SaleSteps();
    std::vector<Step> CashierSteps();
    std::vector<Step> FirstHourSteps();
    std::vector<Step> FirstHourAgainSteps();
    std::vector<Step> FriendSteps();
    std::vector<Step> FirstSaleSteps();
    std::vector<Step> ConstructionBuilderSteps();
    std::vector<Step> ConstructionWatcherSteps();
    // The staff-orders-hud plan (game_staff_orders_pilot.cpp): the business board opened with E, the tree's root
    // and purchase discount unlocked by clicks on the board, the board left, a cart checked out on the tablet;
    // then the day opened on the supplier's sale, its badge on the HUD, a cart checked out at the sale's price,
    // the flyers and coupons on the HUD and tomorrow's forecast on the day summary; on day 2 a coupon earned on the
    // welfare page; on day 3 cola priced, the tree's experience boost bought with the coupon and its timed effect
    // seen on the HUD, and the curbside order panel seen while a car waits.
    std::vector<Step> StaffOrdersHudSteps();
    Status EndTheDay(std::int32_t day);
    Status MorningCalls();
    Status BuyTheBoost();
    Status SeeTheBoost();
    Status SeeTheCar();
    Status OpenTheBoard();
    Status UnlockOnTheBoard(const char* node);
    Status LeaveTheBoard();
    Status UnlockTheAutoPurchase();
    Status OpenTheOrders();
    Status CloseThePanels();
    Status SeeTheEvent();
    Status OrderOnSale();
    Status SeeTheHud();
    Status SeeTheForecast();
    // The room social plan (game_room_social_pilot.cpp): the room players panel opened from its launcher, the
    // other player's profile card opened from its row and closed, friends invited with 邀请好友, and the tip that
    // answers the press said (none within a few seconds: the invitation went out).
    std::vector<Step> RoomSocialSteps();
    Status OpenTheRoster();
    Status SeeTheOther();
    Status OpenTheCard();
    Status CloseTheCard();
    Status InviteFriends();
    Status HearTheInvite();
    // Advert coupons earned on the coupon welfare page (game_coupons_pilot.cpp): the HUD's 优惠券 opens it, its
    // earn button plays adverts until the player's balance holds `balance` coupons, and Escape closes it again.
    // Any plan may take the step; its time allows a few seconds per advert.
    Step EarnCouponsStep(std::int64_t balance);
    Status EarnCoupons(std::int64_t balance);
    // The claw machine's steps (game_claw_pilot.cpp): played until a prize is paid, a miss bought again with a
    // coupon in the panel the machine opens (at most MaximumClawAttempts tries), the prize then owned in personal
    // progress. A grab over a prize pays about four times in five (the fingers close on a real pile): three misses
    // in a row would end about one run in 60, five about one in a thousand.
    static constexpr std::int32_t MaximumClawAttempts = 5;
    std::vector<Step> ClawSteps();
    Status PlayTheClaw();
    Status SeeThePrizeOwned();
    void SteerWithKeys(Engine::Vec2 stick);
    // The activities plan (game_activities_pilot.cpp): the radio opened, the storefront's name seen.
    std::vector<Step> ActivitiesSteps();
    // The customers plan (game_customers_pilot.cpp): the day opened, the customers' bubbles and seasonal heads seen.
    std::vector<Step> CustomersSteps();
    // The icons plan (game_icons_pilot.cpp): the orders and stock pages' and the day summary's icons seen drawn.
    std::vector<Step> IconsSteps();
    // The tablet open on its page `page` (an index of its apps), from its desktop's app buttons.
    Status OpenTheTabletPage(std::int32_t page);
    Status SeeTheOrderIcons();
    Status SeeTheStockIcons();
    Status SeeTheSummaryIcons();
    // Looks at each named icon in a frame captured for it (every 2 s until all are drawn, then a screenshot named
    // after `shot`) and says what it saw of each.
    Status LookAtIcons(const std::vector<std::pair<std::string, const Engine::Image*>>& icons,
                       const std::string& shot);
    struct IconLook {
        bool Drawn = false;
        std::string Describe;  // where it shows and what its pixels show
    };
    // What the frame (width x height, rows top to bottom) shows in the image's rectangle.
    IconLook LookAtIcon(const Engine::Image& image, const std::vector<std::uint8_t>& frame, int width,
                        int height) const;
    Status OpenTheRadio();
    Status CloseTheRadio();
    // The two windows' social plans (game_social_fight_pilot.cpp): the host takes the broom, knocks the other
    // player down, counts its chat sends and kicks it; the guest is knocked down, stands up and chats twice
    // (the second send within the client's pause), then folds the chat with Escape.
    std::vector<Step> FightHostSteps();
    std::vector<Step> FightGuestSteps();
    // The friends' day plans (game_friends_day_pilot.cpp).
    std::vector<Step> FriendsDayHostSteps();
    std::vector<Step> FriendsDayGuestSteps();
    // The text of the HUD's label named `name`; empty when none is shown.
    std::string HudText(std::string_view name) const;
    Status GrantTheSellingRight();
    Status CloseTheRoster();
    Status MaySell();
    Status SellOneByHand();
    Status SeeTheSummary();
    // `afterAnother`: the click waits until another player's vote shows.
    Status VoteForTheNextDay(bool afterAnother);
    Status SeeTheNextDay();
    Status FindTheOther();
    Status TakeTheBroom();
    Status KnockTheOtherDown();
    Status HearTheChat();
    Status KickTheOther();
    Status LieKnockedDown();
    Status StandUpAgain();
    Status ChatOnce();
    Status ChatAgainTooSoon();
    Status FoldTheChat();
    Status TakeTheFlyers();
    Status HandAFlyer();
    Status SeeTheStorefront();
    // The wardrobe's steps (game_wardrobe_pilot.cpp): the own body looked at, the panel opened, an owned outfit put
    // on and seen on the body (the frame's lower middle compared with the one before).
    std::vector<Step> WardrobeSteps();
    Status LookAtTheBody(bool compare);
    Status OpenTheWardrobe();
    Status EquipAnOutfit();
    Status CloseTheWardrobe();
    // The share of the lower middle's pixels that differ between two captured frames of this window.
    double ChangedLowerMiddle(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after) const;
    std::vector<Step> BoxesDropperSteps();
    std::vector<Step> BoxesWatcherSteps();
    // The box plans' steps (game_boxes_pilot.cpp); SceneBox is _boxId's entity in this window's scene, or null.
    Features::Inventory::Client::ProductBoxEntity* SceneBox() const;
    Status DropTheBox();
    Status WatchTheDrop();
    Status BoxAtRest();
    Status SeeTheRestockFlight();
    // The construction plans' steps (game_construction_pilot.cpp).
    Status HudOnScreen();
    Status PlaceHeld(const char* definitionId, bool stockroom);
    Status LeaveConstruction();
    Status RackTheBox(bool store);
    Status WatchTheBuilds();
    // The manage and visitor plans' steps (game_input_pilot_manage.cpp).
    Status InTheStore();
    Status OpenTheTablet();
    Status OrderCola();
    Status CloseTheTablet();
    Status ColaArrives();
    Status EnterConstruction();
    Status PlaceTheShelf();
    Status ShelfOnTheMesh();
    Status CustomerWalksRound();
    Status HoldTheBox();
    Status RefusedTheTablet();
    Status SeeTheLock();
    Status SeeTheHost();
    Status SeeTheFriend();
    // Clicks `button` (once every 1.5 s) once the mouse is free; Escape frees it first.
    void ClickWhenFree(const Engine::Selectable* button);
    // The footprint of the built shelf on the floor contains `point` (shrunk by `margin` metres on every side).
    bool InsideShelf(Engine::Vec3 point, float margin) const;
    Status Ready();
    Status PickUpBox(bool andTake);
    // Three units by single presses into `lane` of `shelf`, or with E held until the box is empty or the lane full.
    Status StockLane(const char* lane, bool untilEmpty, const char* shelf = Shelf);
    Status BinTheBox();
    Status TakeTheGun();
    Status SetThePrice(const LanePrice& wanted);
    Status OpenTheDay();
    // The counter the pilot takes, leaves and serves at: the initial one, or the built one named by _counterId.
    Engine::SceneObject* ServedCounter() const;
    Status TakeTheCounter();
    Status LeaveTheCounter();
    Status Serve();
    // The room's store: the local player in it, the day in preparation or open; then one paid checkout.
    Status InTheRoom();
    Status AnswerThePhone();
    Status SellOnce();
    // Says each customer that leaves without a sale, with why (the outcome, feedback, basket and penalties).
    void WatchDepartures();
    // The cashier plan: serves until a sale of each payment method (game_input_pilot_cashier.cpp). A day that ends
    // before then is followed by the next (NextDayForEachWay), once.
    Status SellEachWay();
    // The steps that play on into the next day for the payment methods still missing: the summary's way on, the
    // morning's calls, the starter cola box (the day sold the shelves empty) stocked onto the cola lane, the day
    // opened and the counter taken again, then sales until each way was seen.
    std::vector<Step> NextDayForEachWay(std::int32_t day);
    // The first box of `product` with units left that nobody holds and the interaction can target becomes _boxId.
    Status FindTheBox(const char* product);
    // Before the customer's payment item is clicked it is seen drawn where the click goes, as a player sees it
    // (game_input_pilot_cashier.cpp): once it holds still in the customer's raised hand and the click there
    // (`click`, as the cashier's camera shows it) reaches it, a frame is taken with its renderers off and the next
    // with them on; the pixels of its place on the screen, and those round the click point, must differ. Done once
    // seen (the PNGs go to the screenshots folder); held still off the screen or under a panel, or three looks that
    // find it not drawn, fail the run, naming where it shows.
    Status SeeThePaymentDrawn(Engine::SceneObject& payment, const std::string& customerId, const std::string& method,
                              const Engine::Camera& camera,
                              const Features::Customers::Client::CheckoutScreenTarget& click);
    // The payment item's renderers switched back on after a look, if any are still off.
    void ShowThePayment();
    Status NextDay();
    // The first-hour plans (game_input_pilot_first_hour.cpp): the store's money, sales, shelves and counters in a line.
    std::string StoreHolding() const;
    Status PlaceTheCounter();
    Status FindTheStore();
    // The built counter's building (its station's id) chosen as the served counter; then served there until a
    // customer has paid at its station.
    Status ChooseTheBuiltCounter();
    Status SellAtTheBuiltCounter();

    // Walks toward `stand` on the floor's paths (W held while facing the way); true once there.
    bool WalkTo(Engine::Vec3 stand);
    // Turns the view toward `point` by mouse motion; true once the camera looks at it within `tolerance` degrees.
    bool AimAt(Engine::Vec3 point, float tolerance = 1.0F);
    bool TurnTo(float yaw, float pitch, float tolerance);
    // Walks to `stand`, then aims at `point` until `target` is what the interaction selects.
    bool Reach(Engine::Vec3 stand, Engine::Vec3 point, const Features::Interaction::InteractionTarget* target);
    // The floor point `offset` metres from `thing`, on the side the player stands.
    Engine::Vec3 StandBy(Engine::Vec3 thing, float offset = 1.0F) const;
    Engine::Vec3 OnFloor(Engine::Vec3 point) const;
    Engine::Vec3 PlayerPosition() const;
    // Once every `seconds` (per name): true when it is time again.
    bool Every(const std::string& name, double seconds);
    // Clicks the open day summary's way on (its next-day button, else its review's close), once every 1.5 s by the
    // timer `every`, while the pointer is free.
    void ClickOnFromTheSummary(const Features::StoreDay::Client::DaySummaryView& summary, const std::string& every);
    double Now() const;

    // The replicas' view.
    std::int32_t LaneQuantity(const char* lane, const char* shelf = Shelf) const;
    // The lane's effective capacity; -1 when the shelf has no such lane.
    std::int32_t LaneCapacity(const char* lane, const char* shelf) const;
    std::string Held() const;
    std::optional<std::int32_t> BoxUnits(const std::string& boxId) const;
    std::int32_t JuicePrice() const;
    // Every stocked lane: its product, units and price.
    std::string ShelfStock() const;

    Engine::EngineInstance& _engine;
    Engine::Desktop::DesktopBackend& _backend;
    GamePilotStore _store;
    GamePilotOptions _options;
    std::stop_source _stop;
    GameInputEvents _input;
    std::vector<Step> _steps;
    std::size_t _step = 0;
    std::vector<Step> _followUp;  // steps a running step asked for: they go in right after it once it is done
    double _stepStartedAt = -1.0;
    std::int32_t _phase = 0;  // a step's own progress, reset for each step
    std::map<std::string, double> _timers;
    std::optional<Engine::Vec3> _stand;  // where the step's walk ends, once chosen
    // The step's walk: where it last got further and since when, and until when it steps back aside.
    struct WalkProgress {
        Engine::Vec3 At{};
        double Since = -1.0;
        double SidestepUntil = -1.0;
        bool Left = false;
    };
    WalkProgress _walk;
    std::int32_t _startQuantity = 0;
    std::int32_t _lastQuantity = 0;
    std::string _boxId;
    // The ordered box's delivery truck was seen drawn on the street (ColaArrives).
    bool _truckSeen = false;
    // EarnCoupons: the coupon balance when the earn button was last clicked (-1: none pending), and whether that
    // advert was seen covering the window.
    std::int64_t _advertBalance = -1;
    bool _advertSeen = false;
    std::string _gunId;
    std::int32_t _shots = 0;
    std::int64_t _saveAtFrame = -1;
    std::vector<std::string> _pendingShots;  // the first is being captured once _saveAtFrame is set
    bool _servedAtPrice = false;
    std::string _pricedCustomer;
    std::string _lastAction;  // at the counter, said when it changes
    std::int64_t _transactionsBefore = 0;
    Foundation::Subscription _customerWatch;  // the sale plan: says why each customer left
    Foundation::Subscription _salesWatch;     // the cashier plan: the payment method of each sale at the counter
    std::map<int, std::int32_t> _salesByMethod;
    bool _nextDayForEachWay = false;  // the cashier plan went on into a next day for a missing payment method
    // The manage plan: the cola order, the built shelf (its id, its floor's centre and half extents), the customer
    // watched walking past it and how far it walked, the time the hold began.
    std::string _orderId;
    std::string _builtShelf;
    Engine::Vec3 _shelfMiddle{0.0F};
    Engine::Vec2 _shelfHalf{0.0F};
    std::string _watched;
    std::optional<Engine::Vec3> _watchedAt;
    float _watchedMetres = 0.0F;
    double _holdSince = -1.0;
    // The locked plan: how the tablet was refused and the catalog's lock text.
    std::string _refusal;
    std::string _lock;
    // The first payment item looked at through the cashier's camera and the first one clicked, as
    // LocateClickTarget described them (the first-sale plan says both).
    std::string _paymentFirstSeen;
    std::string _paymentClicked;
    // The look at the payment item before its click: its stage, whose it is, the renderers it switched off, its
    // place on the screen (pixels from the top-left), the click point, the frame without it and when the next
    // frame was asked for, where it stood and since when it has held still, the looks that found it not drawn.
    struct PaymentLook {
        enum class Stage { Watching, Without, With } Now = Stage::Watching;
        std::string Customer;
        std::vector<Engine::ObjectRef<Engine::Renderer>> Hidden;
        int Left = 0, Top = 0, Right = -1, Bottom = -1;
        std::optional<Engine::Vec2> Click;
        std::vector<std::uint8_t> Without;
        std::int64_t RequestedAt = 0;
        std::optional<Engine::Vec3> At;
        double StillSince = 0.0;
        std::int32_t Misses = 0;
    };
    PaymentLook _paymentLook;
    std::int32_t _paymentLooks = 0;      // looks taken, numbering their PNGs
    std::string _paymentSeen;            // the customer whose payment item was last seen drawn
    std::string _paymentDrawn;           // how the first one was seen ("N of M pixels ..."), said by the first-sale plan
    std::set<std::string> _paidByHand;   // customers whose payment item was seen drawn and then clicked
    std::string _finishedHolding;  // the first-hour plan: what the store held when last said
    std::size_t _counterCell = 0;  // the first-hour plan: the free cell tried for the counter
    std::string _counterId;        // the served counter's station: empty for the initial counter
    Foundation::Subscription _builtSalesWatch;  // the first-hour plan: the sales at the built counter
    std::string _builtSale;                     // the first of them, said
    // The construction plans: the buildings placed (definition id to instance id), the hold of a preview, the rack
    // slot used, and what the watcher saw (in order).
    std::map<std::string, std::string> _placed;
    double _previewHeldSince = -1.0;
    std::string _hudSeen;
    std::string _rackSlot;
    std::vector<std::string> _seen;
    // The box plans: the player who dropped the box, the highest and the last pose its scene showed after the drop,
    // the yaw the dropper turns to, the pose at rest as said; the other player's restock watched for and its flight.
    std::string _dropper;
    float _boxHighest = 0.0F;
    std::optional<Engine::Vec3> _boxLast;
    float _dropYaw = 0.0F;
    std::string _boxRest;
    Foundation::Subscription _restockWatch;
    std::string _restocker;
    std::string _restockShelf;
    std::string _restockLane;
    std::string _flight;
    std::string _activities;  // the activities plan: what it saw done, said at the end
    std::int64_t _iconFrame = -1;  // the icons plan: the rendered frame its capture is read at; -1: none asked
    std::string _iconsSeen;         // the icons plan: the icons seen drawn
    std::string _social;        // the room social plan: what it saw, said at the end
    std::string _socialTarget;  // the other player whose profile card it opens
    bool _invited = false;      // 邀请好友 was clicked
    // The friends' day plans: the next day's vote as this window mirrored it, state after state ("<id>+<id> 9s",
    // "no votes 0s", then "day 2").
    Foundation::Subscription _voteWatch;
    std::string _voteStates;
    double _invitedAt = -1.0;   // when its press was done (Now())
    std::vector<std::string> _tipsAtInvite;  // the tips already shown then
    std::int32_t _flyersHeld = 0;  // the activities plan: the flyers taken from the rack
    std::string _recipient;        // and the passer-by handed one
    // The claw steps: the prize aimed at, the tries, the cycle of the last miss seen, a retry being bought, the
    // outfit won.
    std::optional<Engine::Vec2> _clawTarget;
    std::int32_t _clawTries = 0;
    std::uint32_t _clawMissedAt = 0;
    bool _clawBuying = false;
    std::string _clawPrize;
    std::string _outfit;                    // the wardrobe steps: the outfit put on
    std::vector<std::uint8_t> _bodyBefore;  // and the look at the own body before it
    bool _kickAsked = false;    // the kick's confirmation was shown
    double _chatSentAt = 0.0;   // the first chat line's Enter
    float _standingHead = 0.0F;  // the other player's head above its feet before the swing
    bool _finished = false;
    int _status = 0;
    Foundation::Subscription _frame;
};

}  // namespace Quorvane::Pellowick::Apps::Game
