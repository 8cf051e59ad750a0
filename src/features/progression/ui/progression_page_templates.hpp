#pragma once

// Code-built standard layouts of the licence page and the business tree page (object names match the parts the
// pages look for), and the preprocessor that keeps the tree details' emphasis tags off the drawn text.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/text_label.hpp"
#include "features/progression/shared/business_growth_rules.hpp"
#include "features/progression/ui/business_growth_page.hpp"
#include "features/progression/ui/license_management_page.hpp"
#include "features/progression/ui/product_license_filter_view.hpp"

namespace Quorvane::Pellowick::Features::Progression::Client::UI {

// Draws rich text without the <size=…>, <b> and <color=…> tags (and their closing tags); the label keeps them.
class EmphasisMarkupFilter final : public Engine::Component, public Engine::ITextPreprocessor {
public:
    void Attach(Engine::RichTextLabel& label);
    std::string PreprocessText(std::string_view text) override;

protected:
    void OnDestroy() override;

private:
    Engine::ObjectRef<Engine::RichTextLabel> _label;
};

// The licence drop-down ("全部", then the licences by level), the product search field and its clear button
// "清除", one row of `width` × 28 under `parent`, over `catalog`; the ordering and inventory pages it is given to
// place the row above their product lists and bind it to their products.
Licenses::Client::ProductLicenseFilterView& BuildProductLicenseFilter(
    Engine::SceneObject& parent, std::shared_ptr<Licenses::Client::LicenseCatalog> catalog, float width = 500.0f);

std::shared_ptr<const Engine::ObjectTemplate> LicenseRowTemplate();
std::shared_ptr<const Engine::ObjectTemplate> LicenseProductCardTemplate();
// A 1180 x 700 licence page under `parent`.
Licenses::Client::LicenseManagementPage& BuildLicenseManagementPage(Engine::SceneObject& parent);

// A 1240 x 720 business tree page under `parent` with one authored node per row of the rules' table (routes in
// rows, tiers in columns, side nodes after the fourth tier) and the links between them.
BusinessGrowth::Client::BusinessGrowthPage& BuildBusinessGrowthPage(Engine::SceneObject& parent,
                                                                    const BusinessGrowth::Shared::BusinessGrowthRules& rules);

}  // namespace Quorvane::Pellowick::Features::Progression::Client::UI
