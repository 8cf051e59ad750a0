// The input pilot's cashier plan: the store prepared as the sale plan does it (the boss's calls, juice and cola
// priced, the day opened), then the counter served by clicks aimed where each target shows through the cashier's
// camera until customers have paid by card, in cash and by phone.

#include <string>

#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "session/store_bots/store_bot_driver.hpp"
#include "game_input_pilot.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Features::Customers::Shared::CheckoutPaymentMethod;

const char* MethodName(int method) {
    return Session::StoreBots::PaymentMethodName(static_cast<CheckoutPaymentMethod>(method));
}

}  // namespace

std::vector<GameInputPilot::Step> GameInputPilot::CashierSteps() {
    // The store-day plan's preparation and counter, then sales until each way of paying was seen.
    auto steps = SaleSteps();
    steps.back() = {"sell-each-way", 480.0, [this] { return SellEachWay(); }};
    return steps;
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
    if (!_salesWatch.IsActive()) {
        const std::string station = controller->StationId();
        _salesWatch = customers->EntityChanged().Subscribe(
            [this, station](const Features::Customers::Shared::CustomerEntityCommitDto& commit) {
                if (!commit.Sales || !commit.Customer || commit.Customer->CheckoutStationId != station ||
                    commit.Customer->CheckoutStage != Features::Customers::Shared::CustomerCheckoutStage::Completed) {
                    return;
                }
                const int method = static_cast<int>(commit.Customer->PaymentMethod);
                ++_salesByMethod[method];
                Say("sold to " + commit.Customer->EntityId + " paying by " + MethodName(method));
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
        Say("finished: sales paid by " + tally + ", every click aimed on the screen");
        return Status::Done;
    }
    if (Every("waiting", 20.0)) {
        Say("waiting for each way of paying: " + tally + "; " + std::to_string(customers->ActiveCount()) +
            " customers in the store");
    }
    // Serve ends at the day's summary: the day is over before each way was seen.
    if (_store.Hud() != nullptr && _store.Hud()->SummaryOpen()) {
        Say("the day ended before a sale of each payment method");
        return Status::Failed;
    }
    const Status status = Serve();
    return status == Status::Failed ? Status::Failed : Status::Running;
}

}  // namespace Quorvane::Pellowick::Apps::Game
