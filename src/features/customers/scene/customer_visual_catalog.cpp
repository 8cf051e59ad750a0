/*
 * Picks the character template and animation controller for a customer or pedestrian from a seed
 * and an optional event id. An empty id leads to the ordinary characters, chosen by seed; another
 * id leads to a search of the event visuals. The throwing and the noexcept selectors share that
 * search, TryFindEvent, and differ in whether a gap becomes an exception or null. Audit lists gaps
 * as text without throwing, and the street adapter at the end uses the noexcept path with a
 * placeholder to fall back on.
 */
#include "features/customers/scene/customer_visual_catalog.hpp"

#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

// Empty slots are kept as they come. Dropping one would change the character count and with it the
// template that existing seeds select.
CustomerVisualCatalog::CustomerVisualCatalog(
    std::vector<std::shared_ptr<const Engine::ObjectTemplate>> characterTemplates,
    std::shared_ptr<const Engine::Animation::AnimatorController> locomotionController,
    std::shared_ptr<const Engine::ObjectTemplate> shoppingBagTemplate,
    std::vector<std::optional<EventVisual>> eventVisuals)
    : _characters(std::move(characterTemplates)),
      _locomotion(std::move(locomotionController)),
      _bag(std::move(shoppingBagTemplate)),
      _events(std::move(eventVisuals)) {}

const std::shared_ptr<const Engine::ObjectTemplate>& CustomerVisualCatalog::SelectCharacter(
    std::uint64_t visualSeed) const {
    if (_characters.empty()) {
        throw Foundation::InvalidOperationError("Customer visual catalog requires at least one character template.");
    }
    // The empty check above also keeps this from dividing by zero. Seed 10 with 4 templates gives
    // slot 2. The remainder is taken before the cast: where size_t has 32 bits, casting the seed
    // first would change the result for large seeds.
    const auto& selected = _characters[static_cast<std::size_t>(visualSeed % _characters.size())];
    if (!selected) {
        throw Foundation::InvalidOperationError("Customer visual catalog contains an empty character slot.");
    }
    // A reference into the catalog's own list, so it must not outlive the catalog.
    return selected;
}

std::shared_ptr<const Engine::ObjectTemplate> CustomerVisualCatalog::SelectVisitorCharacter(
    std::uint64_t seed, std::string_view eventId) const {
    return eventId.empty() ? SelectCharacter(seed) : FindEvent(eventId).CharacterTemplate;
}

std::shared_ptr<const Engine::Animation::AnimatorController> CustomerVisualCatalog::SelectVisitorController(
    std::string_view eventId) const {
    return eventId.empty() ? _locomotion : FindEvent(eventId).Controller;
}

// Goes on after the first match, since only a full scan can show that an id is unique. The result
// points into _events; null means unknown, repeated or incomplete, and only the repeated case sets
// the flag.
const CustomerVisualCatalog::EventVisual* CustomerVisualCatalog::TryFindEvent(std::string_view eventId,
                                                                              bool& duplicate) const noexcept {
    duplicate = false;
    const EventVisual* match = nullptr;
    for (const auto& entry : _events) {
        if (!entry || entry->EventId != eventId) {
            continue;
        }
        if (match != nullptr) {
            duplicate = true;
            return nullptr;
        }
        match = &*entry;
    }
    // Completeness is judged after the loop, so an incomplete entry still counts as a match: one
    // complete and one incomplete entry with the same id are a duplicate.
    return match != nullptr && match->CharacterTemplate && match->Controller ? match : nullptr;
}

const CustomerVisualCatalog::EventVisual& CustomerVisualCatalog::FindEvent(std::string_view eventId) const {
    bool duplicate = false;
    const EventVisual* found = TryFindEvent(eventId, duplicate);
    // Tested before null, because a duplicate also returns null and would otherwise be reported as
    // missing.
    if (duplicate) {
        throw Foundation::InvalidOperationError("Duplicate event visual: " + std::string(eventId));
    }
    if (found == nullptr) {
        throw Foundation::InvalidOperationError("Missing event visual: " + std::string(eventId));
    }
    return *found;
}

std::shared_ptr<const Engine::ObjectTemplate> CustomerVisualCatalog::TrySelectVisitorCharacter(
    std::uint64_t seed, std::string_view eventId) const noexcept {
    if (!eventId.empty()) {
        bool duplicate = false;
        const EventVisual* found = TryFindEvent(eventId, duplicate);
        return found != nullptr ? found->CharacterTemplate : nullptr;
    }
    // The same slot that SelectCharacter picks for this seed, but an empty slot comes back as
    // null.
    return _characters.empty() ? nullptr : _characters[static_cast<std::size_t>(seed % _characters.size())];
}

std::shared_ptr<const Engine::Animation::AnimatorController> CustomerVisualCatalog::TrySelectVisitorController(
    std::string_view eventId) const noexcept {
    if (eventId.empty()) {
        return _locomotion;
    }
    bool duplicate = false;
    const EventVisual* found = TryFindEvent(eventId, duplicate);
    return found != nullptr ? found->Controller : nullptr;
}

std::vector<std::string> CustomerVisualCatalog::Audit() const {
    std::vector<std::string> gaps;
    for (std::size_t i = 0; i < _characters.size(); ++i) {
        if (!_characters[i]) {
            gaps.push_back("Character slot " + std::to_string(i) + " is empty.");
        }
    }
    if (!_locomotion) {
        gaps.emplace_back("The locomotion controller is missing.");
    }
    for (std::size_t i = 0; i < _events.size(); ++i) {
        const auto& entry = _events[i];
        if (!entry) {
            continue;
        }
        bool repeated = false;
        // Compares with earlier entries only, so the first use of an id is not reported as
        // repeated; three entries with one id give two lines.
        for (std::size_t j = 0; j < i && !repeated; ++j) {
            repeated = _events[j] && _events[j]->EventId == entry->EventId;
        }
        if (repeated) {
            // A repeated entry that is also incomplete gets this line alone.
            gaps.push_back("Event visual " + entry->EventId + " is listed twice.");
        } else if (!entry->CharacterTemplate || !entry->Controller) {
            gaps.push_back("Event visual " + entry->EventId + " lacks its character or controller.");
        }
    }
    return gaps;
}

CustomerStreetCharacters::CustomerStreetCharacters(std::shared_ptr<const CustomerVisualCatalog> catalog,
                                                   std::shared_ptr<const Engine::ObjectTemplate> placeholder)
    : _catalog(std::move(catalog)), _placeholder(std::move(placeholder)) {
    // Tests the member, because the parameter has been moved from and is null by now.
    if (!_catalog) {
        throw Foundation::ArgumentNullError("catalog");
    }
}

void CustomerStreetCharacters::BuildCharacter(std::uint64_t visualSeed, Engine::SceneObject& visual) {
    // The empty id selects by seed among the ordinary characters, as for a customer without an
    // event.
    auto chosen = _catalog->TrySelectVisitorCharacter(visualSeed, "");
    if (!chosen) {
        chosen = _placeholder;
    }
    // The placeholder may be null too; the visual is then left as it was passed in.
    if (chosen) {
        chosen->Build(visual);
    }
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
