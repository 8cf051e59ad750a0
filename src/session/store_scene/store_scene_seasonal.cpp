/*
 * Makes the seasonal lines, the ghost material, the customers' profile and the street lamps with
 * their decorations. CustomerProfile joins the pumpkin head, a ghost material and a resolver over
 * the shared lines. Build creates the lighting root, fills its StoreSceneLightingParts with
 * lights, bounds and the decor component, and returns that component by reference. The lines are
 * one shared constant object, while each call for a material or customer profile makes a new one.
 */
#include "session/store_scene/store_scene_seasonal.hpp"

#include <string>

#include "engine/core/transform.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_primitives.hpp"
#include "features/customers/scene/customer_character_art.hpp"
#include "session/store_scene/store_scene_art.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Engine::Vec3;
using Features::Customers::Shared::CustomerFeedbackReason;
using Lines = Features::SeasonalEvents::Client::SeasonalAtmosphereProfile;

// The base room inside its walls: x -11..11, floor to ceiling, front wall to the rear wall.
constexpr Vec3 IndoorCenter{0.0F, 2.1F, -3.2F};
constexpr Vec3 IndoorExtents{11.0F, 2.1F, 6.75F};

// A reason without an entry here, such as NoCheckout, has no themed line, and the resolver then
// returns an empty optional.
std::shared_ptr<Lines> MakeLines() {
    auto lines = std::make_shared<Lines>();
    const auto say = [&](CustomerFeedbackReason reason, std::vector<std::string> texts) {
        lines->DialogueLines.push_back(Lines::Dialogue{reason, std::move(texts)});
    };
    say(CustomerFeedbackReason::OutOfStock, {"南瓜都卖光了，货也卖光了？", "架子空得像鬼屋一样！"});
    say(CustomerFeedbackReason::PriceRejected, {"这价钱比鬼还吓人！", "不给糖就捣蛋，太贵啦！"});
    say(CustomerFeedbackReason::Impatient, {"等得我南瓜头都要烂了……", "再不结账我就要飘走了！"});
    say(CustomerFeedbackReason::UnstaffedCheckout, {"收银台只有幽灵在值班吗？"});
    say(CustomerFeedbackReason::PurchaseCompleted, {"万圣节快乐！", "买到啦，不捣蛋了！"});
    say(CustomerFeedbackReason::Attacked, {"别敲我的南瓜！"});
    say(CustomerFeedbackReason::DirtyStore, {"这里比墓地还乱！"});
    // These two lists stand apart from the reasons because the hit count and the recovery flag
    // select them: Attacked with two hits differs from Attacked with one, and a recovery needs no
    // reason.
    lines->RepeatedHit = {"南瓜要裂开了！", "再敲就真成南瓜饼了！"};
    lines->Recovered = {"南瓜头还在，没事没事。"};
    return lines;
}

std::shared_ptr<Features::StoreDay::Client::SeasonalAtmosphereProfile> DecorProfile() {
    auto profile = std::make_shared<Features::StoreDay::Client::SeasonalAtmosphereProfile>();
    profile->AuroraStrength = 0.8F;
    profile->StreetGrowSeconds = 1.5F;
    profile->StreetGrowStaggerSeconds = 0.25F;
    return profile;
}

}  // namespace

std::shared_ptr<const Lines> StoreSceneSeasonal::Lines() {
    // Built on the first call and shared by later callers, with const keeping one caller from
    // changing another's lines. The type is spelled out because inside this member function the
    // name Lines means the function and hides the alias.
    static const std::shared_ptr<const Features::SeasonalEvents::Client::SeasonalAtmosphereProfile> lines = MakeLines();
    return lines;
}

std::shared_ptr<Engine::Material> StoreSceneSeasonal::GhostMaterial() {
    // Each call makes its own shader and material objects, so a later change to one ghost material
    // does not reach another.
    auto ghost = std::make_shared<Engine::Material>(std::make_shared<Engine::Shader>("Pellowick/Ghost"), "Ghost");
    ghost->SetFloat("_Opacity", GhostOpacity);
    ghost->SetColor("_Tint", {0.72F, 0.88F, 1.0F, 1.0F});
    ghost->SetFloat("_ColorRetention", 0.35F);
    ghost->SetFloat("_RimStrength", 1.6F);
    ghost->SetRenderQueue(3000);  // transparent: drawn after the opaque scene, and hiding nobody from the street
    return ghost;
}

std::shared_ptr<const Features::Customers::Client::CustomerSeasonalProfile> StoreSceneSeasonal::CustomerProfile() {
    auto profile = std::make_shared<Features::Customers::Client::CustomerSeasonalProfile>();
    profile->HeadTemplate = Features::Customers::Client::CustomerCharacterArt::PumpkinHead();
    profile->GhostMaterial = GhostMaterial();
    // The lambda holds its own shared pointer, so the lines live at least as long as the resolver,
    // well after this method has returned.
    profile->Resolve = [lines = Lines()](CustomerFeedbackReason reason, int hits, bool recovery) {
        return lines->Resolve(reason, hits, recovery);
    };
    return profile;
}

StoreSceneLightingParts& StoreSceneSeasonal::Build(Engine::Scene scene) {
    const auto lit = std::make_shared<Engine::Shader>("Pellowick/Lit");
    const auto pole = Engine::FlatMaterial(lit, "LampPole", {0.2F, 0.22F, 0.25F, 1.0F});
    const auto glow = Engine::FlatMaterial(lit, "LampGlow", {1.0F, 0.92F, 0.7F, 1.0F});
    const auto pumpkin = Engine::FlatMaterial(lit, "DecorPumpkin", {0.95F, 0.5F, 0.08F, 1.0F});
    const auto lantern = Engine::FlatMaterial(lit, "DecorLantern", {0.45F, 0.2F, 0.6F, 1.0F});

    auto& root = scene.CreateObject("[StoreLighting]");
    auto& parts = root.AddComponent<StoreSceneLightingParts>();
    parts.IndoorBounds = Engine::Bounds{IndoorCenter, IndoorExtents};

    auto& lamps = root.CreateChild("StreetLights");
    std::vector<Engine::ObjectRef<Engine::SceneObject>> decorations;
    // Lamps and decorations hang under separate parents, so the children of this one are exactly
    // the decorations and can be counted or toggled without touching a lamp.
    auto& decor = root.CreateChild("SeasonalDecor");
    int index = 0;
    for (const float x : LampXs) {
        // The counter is raised before use, so names start at 1, and the pumpkin and lantern below
        // reuse the number: x -8 gives StreetLight1, Pumpkin1 and Lantern1.
        auto& lamp = lamps.CreateChild("StreetLight" + std::to_string(++index));
        lamp.GetTransform().SetLocalPosition({x, 0.0F, LampZ});
        StoreSceneArt::Box(lamp, "Pole", {0.0F, LampHeight * 0.5F, 0.0F}, {0.12F, LampHeight, 0.12F}, pole, true);
        // The head spans 3.19 to 3.31 and so overlaps the pole's top at 3.2 slightly, leaving no
        // gap.
        StoreSceneArt::Box(lamp, "Head", {0.0F, LampHeight + 0.05F, 0.0F}, {0.4F, 0.12F, 0.4F}, glow, false);
        auto& bulb = lamp.CreateChild("Light");
        // At 3.1 the light hangs just below the head's underside.
        bulb.GetTransform().SetLocalPosition({0.0F, LampHeight - 0.1F, 0.0F});
        auto& light = bulb.AddComponent<Engine::PointLight>();
        light.SetIntensity(1.4F);
        // Lamps stand 8 apart, so with a range of 9 the neighbouring pools of light meet.
        light.SetRange(9.0F);
        parts.StreetLights.emplace_back(&light);

        // A pumpkin at the lamp's foot and a lantern hung from it; inactive until the event grows them.
        auto& pumpkinObject = decor.CreateChild("Pumpkin" + std::to_string(index));
        // The body reaches from 0.2 to 0.7 beside the lamp, clear of the pole's half width of
        // 0.06.
        pumpkinObject.GetTransform().SetLocalPosition({x + 0.45F, 0.0F, LampZ});
        StoreSceneArt::Box(pumpkinObject, "Body", {0.0F, 0.2F, 0.0F}, {0.5F, 0.4F, 0.5F}, pumpkin, false);
        StoreSceneArt::Box(pumpkinObject, "Stem", {0.0F, 0.45F, 0.0F}, {0.06F, 0.1F, 0.06F}, pole, false);
        auto& lanternObject = decor.CreateChild("Lantern" + std::to_string(index));
        // The lantern hangs at 2.6, and its offset of 0.3 in z keeps its 0.25 deep body off the
        // pole.
        lanternObject.GetTransform().SetLocalPosition({x, LampHeight - 0.6F, LampZ + 0.3F});
        StoreSceneArt::Box(lanternObject, "Body", {0.0F, 0.0F, 0.0F}, {0.25F, 0.35F, 0.25F}, lantern, false);
        for (auto* object : {&pumpkinObject, &lanternObject}) {
            // Hidden before the decor component receives them, so nothing shows until an event
            // starts. The list runs Pumpkin1, Lantern1, Pumpkin2 and so on, six entries for three
            // lamps.
            object->SetActive(false);
            decorations.emplace_back(object);
        }
    }
    auto& component = decor.AddComponent<Features::StoreDay::Client::StoreDaySeasonalDecor>();
    // The list is moved out here, so it must not be read afterwards.
    component.SetDecorations(std::move(decorations));
    component.SetProfile(DecorProfile());
    parts.Decor = Engine::ObjectRef(&component);
    return parts;
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
