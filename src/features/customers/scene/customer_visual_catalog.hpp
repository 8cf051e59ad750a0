#pragma once

// What customers and pedestrians look like: the character templates picked by
// visual seed, the animation controller of ordinary customers, the shopping-bag
// template and the characters of event visitors. The customer presentation
// requires one; the street scene is bound with the same catalog (through
// CustomerStreetCharacters), so a pedestrian and the customer admitted from it
// look alike for the same seed.
//
// Select... raise on a gap in the content. The presentation asks the Try...
// forms instead, draws a placeholder for a gap and reports every gap once, when
// it binds (Audit), never inside a replica change.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator_controller.hpp"
#include "engine/core/object_template.hpp"
#include "features/customers/street/client/street_population_scene_root.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

class CustomerVisualCatalog {
public:
    struct EventVisual {
        std::string EventId;  // the random event id a visiting customer carries
        std::shared_ptr<const Engine::ObjectTemplate> CharacterTemplate;
        std::shared_ptr<const Engine::Animation::AnimatorController> Controller;
    };

    CustomerVisualCatalog() = default;
    // Null character templates are empty slots; missing event visuals are skipped.
    CustomerVisualCatalog(std::vector<std::shared_ptr<const Engine::ObjectTemplate>> characterTemplates,
                          std::shared_ptr<const Engine::Animation::AnimatorController> locomotionController,
                          std::shared_ptr<const Engine::ObjectTemplate> shoppingBagTemplate,
                          std::vector<std::optional<EventVisual>> eventVisuals = {});

    std::int32_t CharacterCount() const noexcept { return static_cast<std::int32_t>(_characters.size()); }
    const std::shared_ptr<const Engine::Animation::AnimatorController>& LocomotionController() const noexcept {
        return _locomotion;
    }
    // None: customers carry no bag.
    const std::shared_ptr<const Engine::ObjectTemplate>& ShoppingBagTemplate() const noexcept { return _bag; }

    // The template at seed modulo the count (unsigned). InvalidOperationError "Customer visual catalog requires
    // at least one character template." without templates, "Customer visual catalog contains an empty character
    // slot." for an empty one.
    const std::shared_ptr<const Engine::ObjectTemplate>& SelectCharacter(std::uint64_t visualSeed) const;
    // SelectCharacter for an empty event id, else the event visual's character.
    std::shared_ptr<const Engine::ObjectTemplate> SelectVisitorCharacter(std::uint64_t seed,
                                                                         std::string_view eventId) const;
    // The locomotion controller for an empty event id, else the event visual's controller.
    std::shared_ptr<const Engine::Animation::AnimatorController> SelectVisitorController(
        std::string_view eventId) const;
    // The one complete event visual with that id (ordinal). InvalidOperationError "Duplicate event visual: <id>"
    // for a second match, else "Missing event visual: <id>" without a complete match.
    const EventVisual& FindEvent(std::string_view eventId) const;

    // The same choices without raising: null for an empty slot, a catalog without characters, or an event visual
    // that is unknown, repeated or incomplete.
    std::shared_ptr<const Engine::ObjectTemplate> TrySelectVisitorCharacter(std::uint64_t seed,
                                                                            std::string_view eventId) const noexcept;
    std::shared_ptr<const Engine::Animation::AnimatorController> TrySelectVisitorController(
        std::string_view eventId) const noexcept;

    // Every gap of the content, one line each: empty character slots, and event visuals repeated or lacking a
    // character or controller.
    std::vector<std::string> Audit() const;

private:
    const EventVisual* TryFindEvent(std::string_view eventId, bool& duplicate) const noexcept;

    std::vector<std::shared_ptr<const Engine::ObjectTemplate>> _characters;
    std::shared_ptr<const Engine::Animation::AnimatorController> _locomotion;
    std::shared_ptr<const Engine::ObjectTemplate> _bag;
    std::vector<std::optional<EventVisual>> _events;
};

// The street's figures from the same catalog: each pedestrian's character is the template its seed selects (a
// placeholder for an empty slot), built under the figure's "Visual" object.
class CustomerStreetCharacters final : public IStreetCharacterCatalog {
public:
    // ArgumentNullError ("catalog").
    CustomerStreetCharacters(std::shared_ptr<const CustomerVisualCatalog> catalog,
                             std::shared_ptr<const Engine::ObjectTemplate> placeholder);
    void BuildCharacter(std::uint64_t visualSeed, Engine::SceneObject& visual) override;
    std::shared_ptr<const Engine::Animation::AnimatorController> LocomotionController() const override {
        return _catalog->LocomotionController();
    }

private:
    std::shared_ptr<const CustomerVisualCatalog> _catalog;
    std::shared_ptr<const Engine::ObjectTemplate> _placeholder;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
