#pragma once

// Every row record and table enumeration, for code that walks them all.

#include "content/data_tables/rows/construction_rows.hpp"
#include "content/data_tables/rows/customer_rows.hpp"
#include "content/data_tables/rows/product_rows.hpp"
#include "content/data_tables/rows/store_balance_rows.hpp"

#include <tuple>

namespace Quorvane::Pellowick::DataTables {

using AllRowRecords = std::tuple<
    // products, shelves
    Features::Inventory::Shared::ProductData, Features::Inventory::Shared::ShelfDefinition,
    // customers
    Features::Customers::Shared::CustomerBalanceData, Features::Customers::Shared::CustomerTrafficPhaseDefinition,
    Features::Customers::Shared::CustomerArchetypeDefinition, Features::Customers::Shared::PriceAcceptanceBand,
    // buildables, expansions, storeSite
    Construction::Shared::BuildableData, Construction::Shared::BuildableFeatureBinding,
    Construction::Shared::FacilityServiceData, Construction::Shared::StoreExpansionData,
    Construction::Shared::ExpansionAccessRectData, Construction::Shared::StoreSiteLimitsData,
    Construction::Shared::FacilityGridPointData,
    // store
    StoreBalanceData, StoreFeatureSwitchData, LoanOfferData, CurbsideRuleData, FlyerRuleData,
    // employees
    EmployeeRuleData, EmployeeTrainingLevelData, EmployeeGrowthRuleData,
    // events
    RandomEventRuleData, ThiefEventData, BroomCombatData, SpecialEventRuleData, SpecialEventEffectData,
    SpecialEventAtmosphereData, SpecialEventBusinessData, SpecialEventScheduleData,
    // adverts, coupons, claw
    RewardedAdRulesData, AdCouponRuleData, AdCouponCustomerTierData, AdCouponMilestoneData, DroneUpgradeTierData,
    ClawRuleData,
    // progression, licences, business growth, onboarding
    StoreProgressionData, StoreProgressionLevelData, StoreProgressionMigrationData, ProductLicenseData,
    BusinessGrowthData, BusinessStageData, BusinessProjectData, BusinessChallengeData, BusinessWelfareData,
    StoreOnboardingRuleData,
    // store services
    CleaningRuleData, LitterKindData, BeggingRulesData, StoreDogRuleData, DroneRuleData,
    // wardrobe and careers
    WardrobeItemData, CareerGrowthData, CareerGrowthTierData, CareerProgressRuleData, CareerActionExperienceData,
    CareerDuplicateExperienceData>;

using AllTableEnums = std::tuple<
    Features::Inventory::Shared::ProductCategory, Features::Inventory::Shared::ShelfStorageType,
    Features::Inventory::Shared::ProductPositioning, Features::Customers::Shared::CustomerTrafficPhase,
    Features::Customers::Shared::CustomerArchetype, Features::Customers::Shared::ProductConsumptionGroup,
    Construction::Shared::BuildableCategory, Construction::Shared::BuildableFeatureType, RandomEventKind>;

}  // namespace Quorvane::Pellowick::DataTables
