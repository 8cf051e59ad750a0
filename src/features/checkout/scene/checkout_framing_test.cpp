// The cashier's scanning view of the counter built in code: for every window size the game is played in and every
// field of view the device settings offer, the products on the counter and the customer's hands holding out the
// payment lie inside the view, clear of the panel's status line; the station's fixed scan pose alone did not keep
// the payment there.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/checkout/cashier/cashier_framing.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "features/checkout/cashier/checkout_test_view.hpp"
#include "features/checkout/scene/checkout_station_authoring.hpp"
#include "features/checkout/scene/checkout_station_template.hpp"
#include "features/checkout/scene/checkout_world_presentation.hpp"
#include "presentation/settings/local_settings_data.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Engine::Vec3;
namespace Framing = CashierFraming;

struct Window {
    float Width;
    float Height;
};
constexpr Window Windows[] = {{1280.0f, 720.0f}, {1280.0f, 800.0f}, {1024.0f, 768.0f}};

// The settings' field-of-view range, as their own validation bounds it, with the default and the scan view's.
std::vector<float> FieldsOfView() {
    Settings::LocalSettingsData low;
    low.FieldOfView = 1.0f;
    low.Validate();
    Settings::LocalSettingsData high;
    high.FieldOfView = 1000.0f;
    high.Validate();
    std::vector<float> fields;
    for (float degrees = low.FieldOfView; degrees < high.FieldOfView; degrees += 5.0f) fields.push_back(degrees);
    fields.push_back(high.FieldOfView);
    fields.push_back(Settings::LocalSettingsData{}.FieldOfView);
    fields.push_back(CheckoutStationAuthoring().ScanFieldOfView());
    return fields;
}

class CheckoutFramingTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto& root = _engine.CreateObject("checkout.initial");
        root.GetTransform().SetPosition(Vec3(-3.0f, 0.0f, -7.2f));
        CheckoutStationTemplate::Build(root, nullptr);
        presentation = root.GetComponent<CheckoutWorldPresentation>();
        authoring = root.GetComponent<CheckoutStationAuthoring>();
        view = root.GetComponentInChildren<CheckoutTestView>(true);
        ASSERT_NE(presentation, nullptr);
        ASSERT_NE(authoring, nullptr);
        ASSERT_NE(view, nullptr);
    }

    Framing::FreeArea Area(const Window& window) const {
        Framing::FreeArea area;
        area.Width = window.Width;
        area.Height = window.Height;
        area.Top = view->CoveredTopPixels(window.Height) + window.Height * CheckoutStationTestController::FramingMargin;
        area.Bottom = window.Height * CheckoutStationTestController::FramingMargin;
        area.Sides = window.Width * CheckoutStationTestController::FramingMargin;
        return area;
    }

    CheckoutWorldPresentation* presentation = nullptr;
    CheckoutStationAuthoring* authoring = nullptr;
    CheckoutTestView* view = nullptr;
};

TEST_F(CheckoutFramingTest, TheProductsAndThePaymentStayInTheFreeViewAtEveryWindowAndFieldOfView) {
    const auto subjects = presentation->FramedSubjects();
    ASSERT_EQ(subjects.size(), 2u) << "the product area and the customer's payment";
    const Vec3 eye = authoring->ScanCameraPose()->Position();
    const Vec3 facing = authoring->CashierStandPoint()->Forward();
    for (const auto& window : Windows) {
        const auto area = Area(window);
        EXPECT_GT(area.Top, window.Height * 0.1f) << "the status line covers the top";
        for (const float fieldOfView : FieldsOfView()) {
            SCOPED_TRACE(std::to_string(window.Width) + "x" + std::to_string(window.Height) + " at " +
                         std::to_string(fieldOfView) + " degrees");
            const auto pose = Framing::Frame(eye, facing, subjects, fieldOfView, area, 20.0f);
            EXPECT_TRUE(Framing::Fits(pose, subjects, fieldOfView, area));
            // The payment's middle sits below the status line and above the screen's lower edge.
            const auto payment = Framing::Project(pose, subjects[1].Center, fieldOfView, window.Width, window.Height);
            ASSERT_TRUE(payment.has_value());
            EXPECT_LT(payment->y, window.Height - area.Top);
            EXPECT_GT(payment->y, area.Bottom);
            // The camera stays behind the counter, at most drawn back and up by the framing's limits.
            EXPECT_LE(glm::distance(pose.Position, eye), Framing::MostPullBack + Framing::MostRise + 1e-3f);
        }
    }
}

TEST_F(CheckoutFramingTest, TheStationsFixedScanPoseLeavesThePaymentUnderTheStatusLine) {
    // What the fixed pose alone showed at 1280x800: the customer's hands reach into the status line.
    const auto subjects = presentation->FramedSubjects();
    const Window window{1280.0f, 800.0f};
    const Framing::CameraPose fixed{authoring->ScanCameraPose()->Position(), authoring->ScanCameraPose()->Rotation()};
    EXPECT_FALSE(Framing::Fits(fixed, subjects, authoring->ScanFieldOfView(), Area(window)));
}

TEST(CashierFraming, ProjectsLikeThePointerRayAndRefusesWhatLiesBehind) {
    const Framing::CameraPose pose{Vec3(0.0f, 1.0f, 0.0f), Engine::IdentityRotation()};
    const auto centre = Framing::Project(pose, Vec3(0.0f, 1.0f, 2.0f), 60.0f, 1280.0f, 720.0f);
    ASSERT_TRUE(centre.has_value());
    EXPECT_NEAR(centre->x, 640.0f, 1e-3f);
    EXPECT_NEAR(centre->y, 360.0f, 1e-3f);
    // tan(30°) × 2 m above the axis is the top edge.
    const auto top = Framing::Project(pose, Vec3(0.0f, 1.0f + 2.0f * std::tan(glm::radians(30.0f)), 2.0f), 60.0f,
                                      1280.0f, 720.0f);
    ASSERT_TRUE(top.has_value());
    EXPECT_NEAR(top->y, 720.0f, 1e-2f);
    EXPECT_FALSE(Framing::Project(pose, Vec3(0.0f, 1.0f, -1.0f), 60.0f, 1280.0f, 720.0f).has_value());
    // Nothing to frame: the eye stays and pitches down by the fallback.
    const auto fallback = Framing::Frame(Vec3(1.0f), Vec3(0.0f, 0.0f, 1.0f), {}, 60.0f, {}, 20.0f);
    EXPECT_EQ(fallback.Position, Vec3(1.0f));
    EXPECT_NEAR(Engine::EulerAngles(fallback.Rotation).x, 20.0f, 1e-3f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
