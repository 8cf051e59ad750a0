// The input pilot's cashier plan: the store prepared as the sale plan does it (the boss's calls, juice and cola
// priced, the day opened), then the counter served by clicks aimed where each target shows through the cashier's
// camera until customers have paid by card, in cash and by phone; and the look at each payment item before its
// click, which finds it drawn in the customer's hand.

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/checkout/cashier/checkout_screen_target.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "session/store_bots/store_bot_driver.hpp"
#include "capture/game_frame_pair.hpp"
#include "pilots/game_input_pilot.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Features::Customers::Shared::CheckoutPaymentMethod;

const char* MethodName(int method) {
    return Session::StoreBots::PaymentMethodName(static_cast<CheckoutPaymentMethod>(method));
}

// The payment item held still this long (the arm raised, the camera settled) is looked at.
constexpr double StillSeconds = 0.4;
constexpr float StillMetres = 0.002F;
// A pixel differs when a colour channel moved by more than this. Two frames in a row draw the same pixels where
// nothing moved, and after closing time the store is so dark that a card in front of dark trousers moves its
// channels by less than 12. The item is drawn when a fifth of its place on the screen (at least MinimumPixels) and
// a quarter of the block round the click point differ without it.
constexpr int ChannelThreshold = 6;
constexpr long MinimumPixels = 40;
constexpr int ClickBlock = 3;  // pixels each side of the click point
constexpr std::int32_t MostMisses = 3;

// The screen box (pixels from the top-left) round the corners of `payment`'s drawn renderers, which go to `drawn`,
// as `camera` shows them on a `width` x `height` screen; none when a corner is behind the camera.
std::optional<GameScreenRegion> PlaceOnScreen(Engine::SceneObject& payment, const Engine::Camera& camera, int width,
                                              int height, std::vector<Engine::Renderer*>& drawn) {
    GameScreenRegion region{width, height, -1, -1};
    for (auto* renderer : payment.GetComponentsInChildren<Engine::MeshRenderer>(false)) {
        if (!renderer->IsActiveAndEnabled() || renderer->SharedMesh() == nullptr) continue;
        drawn.push_back(renderer);
        const auto bounds = renderer->SharedMesh()->Bounds();
        const auto matrix = renderer->GetTransform().LocalToWorldMatrix();
        for (int corner = 0; corner < 8; ++corner) {
            const Engine::Vec3 local{(corner & 1) != 0 ? bounds.Max().x : bounds.Min().x,
                                     (corner & 2) != 0 ? bounds.Max().y : bounds.Min().y,
                                     (corner & 4) != 0 ? bounds.Max().z : bounds.Min().z};
            const auto screen = camera.WorldToScreenPoint(Engine::Vec3(matrix * Engine::Vec4(local, 1.0F)),
                                                          static_cast<float>(width), static_cast<float>(height));
            if (!screen || screen->z <= 0.0F) return std::nullopt;
            region.Include(*screen, height, 1);
        }
    }
    return region;
}

}  // namespace

std::vector<GameInputPilot::Step> GameInputPilot::CashierSteps() {
    // The store-day plan's preparation and counter, then sales until each way of paying was seen. The ways come by
    // chance (a card or cash three times in ten, the phone four in ten, by each customer's seed) to a new store's
    // first day of about 16 customers, which its few shelves sell out in about 14 sales: about one day in 70 brings
    // no card or no cash among them. Such a day is followed by the next, its shelves stocked from the starter cola
    // box, until the missing way came too.
    auto steps = SaleSteps();
    steps.back() = {"sell-each-way", 720.0, [this] { return SellEachWay(); }};
    return steps;
}

std::vector<GameInputPilot::Step> GameInputPilot::NextDayForEachWay(std::int32_t day) {
    return {{"next-day", 30.0, [this, day] { return EndTheDay(day); }},
            {"morning-calls", 120.0, [this] { return MorningCalls(); }},
            {"find-the-cola-box", 10.0, [this] { return FindTheBox(ColaOnSale.Product); }},
            {"pick-up-the-cola-box", 40.0, [this] { return PickUpBox(true); }},
            {"stock-the-cola", 60.0, [this] { return StockLane(ColaOnSale.Lane, true, ColaOnSale.Shelf); }},
            {"open-the-next-day", 30.0, [this] { return OpenTheDay(); }},
            {"take-the-counter-again", 30.0, [this] { return TakeTheCounter(); }},
            {"sell-each-way", 720.0, [this] { return SellEachWay(); }}};
}

// Serves at the counter until a sale was paid by each method; every sale at the counter is said with its method.
GameInputPilot::Status GameInputPilot::SellEachWay() {
    const auto customers = _store.Device()->Store()->CustomerReplica();
    auto* counter = ServedCounter();
    auto* controller = counter != nullptr
                           ? counter->GetComponent<Features::Customers::Client::CheckoutStationTestController>()
                           : nullptr;
    if (controller == nullptr) {
        Say("no counter to serve at");
        return Status::Failed;
    }
    WatchDepartures();
    if (!_salesWatch.IsActive()) {
        const std::string station = controller->StationId();
        _salesWatch = customers->EntityChanged().Subscribe(
            [this, station](const Features::Customers::Shared::CustomerEntityCommitDto& commit) {
                if (!commit.Sales || !commit.Customer || commit.Customer->CheckoutStationId != station ||
                    commit.Customer->CheckoutStage != Features::Customers::Shared::CustomerCheckoutStage::Completed) {
                    return;
                }
                const int method = static_cast<int>(commit.Customer->PaymentMethod);
                // A sale counts once its payment item was seen drawn and clicked by hand.
                const bool byHand = _paidByHand.contains(commit.Customer->EntityId);
                if (byHand) ++_salesByMethod[method];
                Say("sold to " + commit.Customer->EntityId + " paying by " + MethodName(method) +
                    (byHand ? ", its payment item clicked by hand" : ", without a click on its payment item"));
                Shoot(std::string("paid-by-") + MethodName(method));
            });
    }
    const auto sold = [this](CheckoutPaymentMethod method) {
        const auto found = _salesByMethod.find(static_cast<int>(method));
        return found != _salesByMethod.end() ? found->second : 0;
    };
    const std::string tally = "card " + std::to_string(sold(CheckoutPaymentMethod::Card)) + ", cash " +
                              std::to_string(sold(CheckoutPaymentMethod::Cash)) + ", phone " +
                              std::to_string(sold(CheckoutPaymentMethod::WeChat));
    const bool each = sold(CheckoutPaymentMethod::Card) > 0 && sold(CheckoutPaymentMethod::Cash) > 0 &&
                      sold(CheckoutPaymentMethod::WeChat) > 0;
    if (each) {
        if (!_pendingShots.empty()) {
            return Status::Running;
        }
        Say("finished: sales paid by " + tally + ", every click aimed on the screen, each payment item seen drawn in "
            "the customer's hand before it was clicked");
        return Status::Done;
    }
    if (Every("waiting", 20.0)) {
        Say("waiting for each way of paying: " + tally + "; " + std::to_string(customers->ActiveCount()) +
            " customers in the store");
    }
    // Serve ends at the day's summary: the day is over before each way was seen. The plan goes on into the next
    // day once; a second such day fails.
    if (_store.Hud() != nullptr && _store.Hud()->SummaryOpen()) {
        if (_nextDayForEachWay) {
            Say("the day ended before a sale of each payment method, the second day too: " + tally);
            return Status::Failed;
        }
        const std::int32_t day = _store.Device()->Store()->Replica()->Capture().DayNumber;
        Say("the day ended before a sale of each payment method (" + tally + "; on the shelves: " + ShelfStock() +
            "): on into day " + std::to_string(day + 1));
        _nextDayForEachWay = true;
        _followUp = NextDayForEachWay(day);
        return Status::Done;
    }
    const Status status = Serve();
    return status == Status::Failed ? Status::Failed : Status::Running;
}

void GameInputPilot::ShowThePayment() {
    for (const auto& renderer : _paymentLook.Hidden) {
        if (auto* alive = renderer.Get()) alive->SetEnabled(true);
    }
    _paymentLook.Hidden.clear();
}

GameInputPilot::Status GameInputPilot::SeeThePaymentDrawn(
    Engine::SceneObject& payment, const std::string& customerId, const std::string& method,
    const Engine::Camera& camera, const Features::Customers::Client::CheckoutScreenTarget& click) {
    auto& look = _paymentLook;
    if (look.Customer != customerId) {
        ShowThePayment();
        look = PaymentLook{};
        look.Customer = customerId;
    }
    const std::int64_t frames = _backend.RenderedFrames();
    const int width = _backend.Width();
    const int height = _backend.Height();
    const std::string name = "the payment item (" + method + ") of " + customerId;
    const std::string shots = "game-pilot-payment-" + std::to_string(_paymentLooks) + "-" + method;
    const auto save = [&](const char* suffix) {
        if (!_options.Screenshots.empty()) {
            _backend.SaveCapturedFrame((_options.Screenshots / (shots + suffix)).string());
        }
    };
    switch (look.Now) {
        case PaymentLook::Stage::Watching: {
            const Engine::Vec3 at = payment.GetTransform().Position();
            const double now = Now();
            if (!look.At || glm::length(at - *look.At) > StillMetres) {
                look.At = at;
                look.StillSince = now;
                return Status::Running;
            }
            if (now - look.StillSince < StillSeconds || !_pendingShots.empty()) return Status::Running;
            // Held out where a player cannot click it: the sale cannot be finished by hand.
            if (!click.OnScreen || !click.Panel.empty()) {
                Say("cannot click " + click.Describe());
                return Status::Failed;
            }
            if (!click.Reached) {
                if (Every("payment-look", 2.0)) Say("waits to click " + click.Describe());
                return Status::Running;
            }
            // Its place: the screen box round its renderers' corners as the cashier's camera draws them.
            std::vector<Engine::Renderer*> drawn;
            const auto place = PlaceOnScreen(payment, camera, width, height, drawn);
            if (drawn.empty() || !place || place->Left < 0 || place->Top < 0 || place->Right >= width ||
                place->Bottom >= height) {
                if (Every("payment-look", 2.0)) {
                    Say("waits to see " + name +
                        (drawn.empty() ? ": nothing of it is drawn" : ": not wholly on the screen"));
                }
                return Status::Running;
            }
            const GameScreenRegion& region = *place;
            look.Left = region.Left;
            look.Top = region.Top;
            look.Right = region.Right;
            look.Bottom = region.Bottom;
            look.Click = click.Point;
            for (auto* renderer : drawn) {
                renderer->SetEnabled(false);
                look.Hidden.emplace_back(renderer);
            }
            _backend.CaptureNextFrame();
            look.RequestedAt = frames;
            look.Now = PaymentLook::Stage::Without;
            return Status::Running;
        }
        case PaymentLook::Stage::Without:
            if (frames <= look.RequestedAt) return Status::Running;
            look.Without = _backend.CapturedFrame();
            save("-without.png");
            ShowThePayment();
            _backend.CaptureNextFrame();
            look.RequestedAt = frames;
            look.Now = PaymentLook::Stage::With;
            return Status::Running;
        case PaymentLook::Stage::With:
            break;
    }
    if (frames <= look.RequestedAt) return Status::Running;
    save("-with.png");
    ++_paymentLooks;
    look.Now = PaymentLook::Stage::Watching;
    look.At.reset();
    const GameScreenRegion region{look.Left, look.Top, look.Right, look.Bottom};
    const auto& with = _backend.CapturedFrame();
    const auto inside = GameFramePair::Compare(look.Without, with, width, height, region, ChannelThreshold);
    std::optional<GameFrameDifference> atClick;
    GameScreenRegion block;
    if (look.Click) {
        const int x = static_cast<int>(look.Click->x);
        const int y = height - 1 - static_cast<int>(look.Click->y);
        block = GameScreenRegion{x - ClickBlock, y - ClickBlock, x + ClickBlock, y + ClickBlock};
        atClick = GameFramePair::Compare(look.Without, with, width, height, block, ChannelThreshold);
    }
    if (!inside || (look.Click && !atClick)) {
        Say("the frames of " + name + " could not be compared");
        return Status::Failed;
    }
    char seen[200];
    std::snprintf(seen, sizeof(seen),
                  "%ld of %d pixels of its place %dx%d at (%d,%d) differ without it, %ld of %d round the click",
                  inside->Inside, region.Area(), region.Width(), region.Height(), region.Left, region.Top,
                  atClick ? atClick->Inside : 0L, block.Area());
    const bool drawn = inside->Inside >= std::max<long>(MinimumPixels, region.Area() / 5) &&
                       (!atClick || atClick->Inside * 4 >= block.Area());
    if (!drawn) {
        Say(name + " is not drawn where it shows: " + seen);
        if (++look.Misses >= MostMisses) return Status::Failed;
        return Status::Running;
    }
    Say("sees " + name + " drawn in the customer's hand: " + seen);
    _paymentSeen = customerId;
    if (_paymentDrawn.empty()) _paymentDrawn = seen;
    return Status::Done;
}

}  // namespace Quorvane::Pellowick::Apps::Game
