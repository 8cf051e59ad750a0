// The payment panel and the counter's receipt screen in a real window: every shown label of both is drawn with
// glyphs of the baked font, none as fallback boxes. These skip unless PWK_DISPLAY_TESTS is set; the CTest entry
// checkout_scene.Screenshot runs them under xvfb-run with Mesa's software renderer and keeps the PNGs in
// <build>/artifacts/.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/text_label.hpp"
#include "features/checkout/cashier/cashier_texts.hpp"
#include "features/checkout/cashier/checkout_test_view.hpp"
#include "features/checkout/scene/checkout_receipt_screen.hpp"
#include "features/checkout/scene/checkout_scene_for_tests.hpp"
#include "presentation/ui/in_game_ui_scene_binding.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using namespace Testing;
using Shared::CheckoutPaymentMethod;
using Shared::CustomerCheckoutStage;

// Every text the panel and the receipt can show here, as the game bakes its texts.
std::vector<std::string> BakedTexts() {
    namespace T = CashierTexts;
    std::vector<std::string> texts;
    for (std::string_view text :
         {T::DisplayName, T::WaitingForCustomer, T::AwaitingPaymentPrefix, T::PaymentCard, T::PaymentCash,
          T::PaymentPhone, T::TotalSeparator, T::CardDuePrefix, T::CardConfirmPrompt, T::CardEnterPrompt,
          T::CashGivenPrefix, T::CashBillPrefix, T::CashDuePrefix, T::CashCountedPrefix, T::ChangeRemainingPrefix,
          T::ChangeExact, T::ChangeOverPrefix, T::ChangeOverAccepted, T::ExitButton, T::BackButton,
          T::CardModeButton, T::CashModeButton, T::ConfirmButton, T::UndoButton, T::ResetButton, T::KeypadBack}) {
        texts.emplace_back(text);
    }
    for (const char* text : {"请付款", "支付成功", "正在收银", "欢迎光临", "等待扫码", "已扫 件 · 显示末6件", "可乐",
                             "矿泉水", "¥0123456789."}) {
        texts.emplace_back(text);
    }
    return texts;
}

class CheckoutScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {
protected:
    void SetUp() override {
        auto options = WindowOptions();
        options.Fonts.Texts = BakedTexts();
        OpenWindow(std::move(options), "the checkout_scene.Screenshot test");
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }

        auto& camera = _engine->CreateObject("Main Camera");
        camera.GetTransform().SetPosition(Engine::Vec3(0.62f, 1.22f, -0.95f));
        camera.AddComponent<Engine::Camera>().SetClearColor(Engine::Vec4(0.85f, 0.87f, 0.9f, 1.0f));
        _engine->CreateObject("Light").AddComponent<Engine::DirectionalLight>();

        _station = &_engine->Instantiate(*CheckoutStationTemplate::Create(), _engine->Scenes().ActiveScene());
        _presentation = _station->GetComponent<CheckoutWorldPresentation>();
        _controller = _station->GetComponent<CheckoutStationTestController>();

        auto& canvas = _engine->CreateObject("UI");
        _root = &Ui::UiSceneBuilders::BuildRoot(canvas);
        _input = std::make_unique<Ui::UiInputService>(&canvas);
        auto& binding = canvas.AddComponent<Ui::InGameUiSceneBinding>();
        binding.SetCatalogs({std::make_shared<Ui::UiViewCatalog>(
            "Tips", std::vector<Ui::UiViewCatalog::Entry>{{Ui::UiSceneBuilders::TipQueueViewTemplate(), true}})});
        binding.Bind(&_audio);
        _widgets = std::make_unique<Engine::Desktop::WidgetTreeDrawer>(*_engine, _backend->Ui(), _backend->Renderer());

        // A customer paying for eight items: the receipt lists the last six.
        _presentation->Bind(_feed.Customers, _feed.Stations, &_views, _products, _controller, nullptr);
        auto customer = WaitingCustomer(0, 0, CustomerCheckoutStage::AwaitingPayment,
                                        {"product.cola", "product.water", "product.cola", "product.water",
                                         "product.cola", "product.water", "product.cola", "product.water"});
        for (std::int32_t i = 0; i < 8; ++i) {
            Scan(customer, i);
        }
        customer.PaymentMethod = CheckoutPaymentMethod::Cash;
        _feed.Enter(customer);
        _bill = customer.TotalPriceCents;
    }

    void TearDown() override {
        _widgets.reset();
        _session.reset();
        _input.reset();
    }

    // Every shown label under `object` is on screen with baked glyphs; returns the texts shown.
    std::vector<std::string> ExpectGlyphs(Engine::SceneObject& object, const std::string& where) {
        std::vector<std::string> shown;
        for (auto* label : object.GetComponentsInChildren<Engine::TextLabel>(false)) {
            if (label->Text().empty() || !label->IsActiveAndEnabled()) {
                continue;
            }
            const auto box = _widgets->TextBounds(*label);
            EXPECT_TRUE(box.has_value()) << where << ": " << label->Object().Name() << " '" << label->Text()
                                         << "' is not drawn";
            EXPECT_TRUE(_backend->Ui().MissingGlyphs(label->Text()).empty())
                << where << ": " << label->Object().Name() << " '" << label->Text() << "'";
            shown.push_back(label->Text());
        }
        return shown;
    }

    // A Chinese label's pixels change when its text becomes fallback boxes: it was drawn with glyphs.
    void ExpectDrawnAsGlyphs(Engine::TextLabel& label) {
        const auto box = _widgets->TextBounds(label);
        ASSERT_TRUE(box.has_value()) << label.Text();
        const auto region = [&](const std::vector<std::uint8_t>& pixels) {
            return RedChannel(pixels, static_cast<int>(box->Left), static_cast<int>(box->Top),
                              static_cast<int>(box->Right), static_cast<int>(box->Bottom));
        };
        const auto drawn = region(Frame());
        const std::string original = label.Text();
        label.SetText(FallbackBoxes(original));
        const auto fallback = region(Frame());
        label.SetText(original);
        EXPECT_FALSE(drawn.empty());
        EXPECT_NE(drawn, fallback) << "'" << original << "' looks like fallback boxes";
    }

    Engine::SceneObject* _station = nullptr;
    CheckoutWorldPresentation* _presentation = nullptr;
    CheckoutStationTestController* _controller = nullptr;
    Ui::InGameUiRoot* _root = nullptr;
    std::unique_ptr<Ui::UiInputService> _input;
    Ui::Testing::RecordingAudio _audio;
    std::unique_ptr<Engine::Desktop::WidgetTreeDrawer> _widgets;
    std::unique_ptr<Ui::UiVisibilitySession> _session;
    ReplicaFeed _feed;
    FakeCustomerViews _views;
    std::shared_ptr<Inventory::Shared::ProductCatalog> _products = BoxProductCatalog();
    std::int32_t _bill = 0;
};

TEST_F(CheckoutScreenshot, ThePaymentPanelAndTheReceiptShowChineseGlyphs) {
    CheckoutTestView& view = *_controller->View();
    CheckoutPaymentPanel& panel = view.Panel();
    _session = _root->BeginFullScreen(&view);
    panel.ShowSession();
    panel.SetTransactionAmount(_bill);
    panel.ShowWorldStatus(CashierModeController::CustomerProgress(nullptr));
    panel.OpenCustomerPayment(CheckoutPaymentMethod::Cash);
    panel.ShowCashPayment();  // the cashier mode shows it once the camera has reached the drawer
    for (double value : {1.0, 0.5, 0.5}) {
        panel.AddCash(value);
    }
    for (int i = 0; i < 5; ++i) {
        Frame();
    }
    Frame();
    SaveCaptured("checkout-cash-panel.png");
    const auto panelTexts = ExpectGlyphs(view.Object(), "cash panel");
    EXPECT_NE(std::find(panelTexts.begin(), panelTexts.end(), "顾客支付  ¥30.00"), panelTexts.end());
    EXPECT_NE(std::find(panelTexts.begin(), panelTexts.end(), "找零正好"), panelTexts.end());
    auto& receiptObject = _presentation->ReceiptScreen()->Object();
    const auto receiptTexts = ExpectGlyphs(receiptObject, "receipt");
    EXPECT_NE(std::find(receiptTexts.begin(), receiptTexts.end(), "请付款"), receiptTexts.end());
    EXPECT_NE(std::find(receiptTexts.begin(), receiptTexts.end(), "已扫 8 件 · 显示末6件"), receiptTexts.end());
    ExpectDrawnAsGlyphs(*view.Widgets().CashStatusText);
    ExpectDrawnAsGlyphs(*receiptObject.FindChild("Background/Status")->GetComponent<Engine::TextLabel>());

    panel.SetTransactionAmount(_bill);
    panel.OpenCustomerPayment(CheckoutPaymentMethod::Card);
    panel.ShowCardPayment();
    for (char key : std::string("28")) {
        panel.PressKey(std::string(1, key));
    }
    Frame();
    SaveCaptured("checkout-card-panel.png");
    const auto cardTexts = ExpectGlyphs(view.Object(), "card panel");
    EXPECT_NE(std::find(cardTexts.begin(), cardTexts.end(), "订单金额  ¥28.00"), cardTexts.end());
    ExpectDrawnAsGlyphs(*view.Widgets().CardStatusText);
}

// Seen from the customers' side, the counter stands in its own colour: not the background where it stands, not the
// default grey of a mesh without a material.
TEST_F(CheckoutScreenshot, TheCounterIsDrawnInItsOwnColour) {
    auto& camera = *Engine::FindMainCamera(*_engine);
    camera.GetTransform().SetPosition(Engine::Vec3(0.0f, 1.5f, 2.6f));
    camera.GetTransform().SetEulerAngles(Engine::Vec3(20.0f, 180.0f, 0.0f));
    auto* body = _station->FindChild("Counter");
    ASSERT_NE(body, nullptr);
    // The middle of the counter's front, below the receipt screen and the payment items on top.
    const Engine::Vec3 front = body->GetTransform().Position() + Engine::Vec3(0.0f, -0.15f, 0.41f);
    const auto at = camera.WorldToScreenPoint(front, static_cast<float>(_backend->Width()),
                                              static_cast<float>(_backend->Height()));
    ASSERT_TRUE(at);
    const auto frame = Frame();
    Save(frame, "checkout-counter.png");
    const auto* pixel = Pixel(frame, static_cast<int>(at->x), _backend->Height() - 1 - static_cast<int>(at->y));
    const int red = pixel[0];
    const int green = pixel[1];
    const int blue = pixel[2];
    // The counter's brown: red clearly above green, green above blue (the backdrop is blue-grey, the default grey
    // has its channels together).
    EXPECT_GT(red, green + 8) << red << "," << green << "," << blue;
    EXPECT_GT(green, blue + 5) << red << "," << green << "," << blue;
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
