// The built-in table schema (see generated_table_schema.hpp). The row records in
// rows/ mirror it member for member; row_records_test.cpp checks that they agree.

#include "content/data_tables/generated_table_schema.hpp"

namespace Quorvane::Pellowick::DataTables {

// Holds one JSON document that describes the data tables in three linked layers. The "tables" list
// ties each table id to a JSON file path and a record name, the "records" list gives that record's
// fields, and a field's type is either a primitive, an enum from "enums", or another record, with
// "[]" marking an array. Reading a table's shape therefore means following names: "store" leads to
// StoreBalanceData, whose LoanOffers field leads to LoanOfferData. These links are plain strings
// the C++ compiler does not check, so renaming a record or enum means changing each place that
// names it.
const std::string_view GeneratedTableSchema::Json = R"schema({
  "schemaVersion": 1,
  "enums": [
    {
      "name": "ProductCategory",
      "namespace": "Quorvane.Pellowick.Features.Inventory.Shared",
      "values": {"Drinks": 0, "Dairy": 1, "Snacks": 2, "Grocery": 3, "Household": 4}
    },
    {
      "name": "ShelfStorageType",
      "namespace": "Quorvane.Pellowick.Features.Inventory.Shared",
      "values": {"Ambient": 0, "Refrigerated": 1, "Frozen": 2}
    },
    {
      "name": "ProductPositioning",
      "namespace": "Quorvane.Pellowick.Features.Inventory.Shared",
      "values": {"BudgetFast": 0, "Standard": 1, "Premium": 2, "HighMargin": 3}
    },
    {
      "name": "CustomerTrafficPhase",
      "namespace": "Quorvane.Pellowick.Features.Customers.Shared",
      "values": {"Opening": 0, "Normal": 1, "Peak": 2, "Closing": 3}
    },
    {
      "name": "CustomerArchetype",
      "namespace": "Quorvane.Pellowick.Features.Customers.Shared",
      "values": {"Frugal": 0, "Regular": 1, "Affluent": 2}
    },
    {
      "name": "ProductConsumptionGroup",
      "namespace": "Quorvane.Pellowick.Features.Customers.Shared",
      "values": {"Everyday": 0, "Durable": 1}
    },
    {
      "name": "BuildableCategory",
      "namespace": "Quorvane.Pellowick.Construction.Shared",
      "values": {"Shelf": 0, "Checkout": 1, "Decoration": 2, "Equipment": 3}
    },
    {
      "name": "BuildableFeatureType",
      "namespace": "Quorvane.Pellowick.Construction.Shared",
      "values": {"None": 0, "InventoryShelf": 1, "Checkout": 2}
    },
    {
      "name": "RandomEventKind",
      "namespace": "Quorvane.Pellowick.DataTables",
      "values": {"Thief": 1}
    }
  ],
  "records": [
    {
      "name": "StoreBalanceData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "InitialPrimaryAmountCents", "type": "long", "min": 0, "label": "开店初始资金（分）"},
        {"name": "DeliveryMilliseconds", "type": "int", "min": 1, "label": "配送时间（毫秒）"},
        {"name": "DailyBaseRentCents", "type": "long", "min": 0, "label": "每日基础租金（分）"},
        {"name": "DailyExpansionRentCents", "type": "long", "min": 0, "label": "每个扩建区每日租金（分）"},
        {"name": "DailyBaseElectricityCents", "type": "long", "min": 0, "label": "每日基础电费（分）"},
        {"name": "LoanOffers", "type": "LoanOfferData[]", "minItems": 1, "label": "贷款方案"},
        {"name": "Combat", "type": "BroomCombatData", "label": "扫帚战斗"},
        {"name": "Begging", "type": "BeggingRulesData", "label": "乞讨摊位"},
        {"name": "RewardedAds", "type": "RewardedAdRulesData", "label": "激励广告"},
        {"name": "Claw", "type": "ClawRuleData", "label": "娃娃机"},
        {"name": "Curbside", "type": "CurbsideRuleData", "label": "路边汽车订单"},
        {"name": "Flyers", "type": "FlyerRuleData", "label": "传单招揽"},
        {"name": "Dog", "type": "StoreDogRuleData", "label": "护店犬"},
        {"name": "Drone", "type": "DroneRuleData", "optional": true, "label": "库管无人机"},
        {"name": "AdCoupons", "type": "AdCouponRuleData", "label": "广告券"},
        {"name": "CareerProgress", "type": "CareerProgressRuleData", "label": "职业成长"},
        {"name": "EmployeeGrowth", "type": "EmployeeGrowthRuleData", "label": "员工成长"},
        {"name": "Onboarding", "type": "StoreOnboardingRuleData", "label": "新店引导"},
        {"name": "BusinessGrowth", "type": "BusinessGrowthData", "label": "经营树"},
        {"name": "SpecialEvents", "type": "SpecialEventRuleData[]", "label": "特殊事件"},
        {"name": "DeliveryTipPercent", "type": "int", "min": 0, "max": 100, "label": "配送小费百分比"},
        {"name": "DeliveryNormalSpeed", "type": "float", "min": 1, "max": 15, "label": "普通配送车速"},
        {"name": "DeliveryExpressSpeed", "type": "float", "min": 16, "max": 60, "label": "加急配送车速"},
        {"name": "DeliveryUnloadMilliseconds", "type": "int", "min": 500, "max": 10000, "label": "卸货时间（毫秒）"},
        {"name": "DeliveryDispatchMilliseconds", "type": "int", "min": 0, "max": 30000, "label": "发车等待时间（毫秒）"},
        {"name": "DeliveryTutorialSpeed", "type": "float", "min": 1, "max": 15, "label": "教学配送车速"},
        {"name": "SpecialEventSchedule", "type": "SpecialEventScheduleData", "optionalOnWire": true, "label": "特殊事件日程"},
        {"name": "Features", "type": "StoreFeatureSwitchData", "required": false, "label": "功能开关"}
      ]
    },
    {
      "name": "StoreFeatureSwitchData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "Begging", "type": "bool", "required": false, "label": "乞讨摊位"},
        {"name": "Claw", "type": "bool", "required": false, "label": "娃娃机"},
        {"name": "Combat", "type": "bool", "required": false, "label": "扫帚战斗"},
        {"name": "Curbside", "type": "bool", "required": false, "label": "路边汽车订单"},
        {"name": "Flyers", "type": "bool", "required": false, "label": "传单招揽"},
        {"name": "Dog", "type": "bool", "required": false, "label": "护店犬"},
        {"name": "Drone", "type": "bool", "required": false, "label": "库管无人机"},
        {"name": "RewardedAds", "type": "bool", "required": false, "label": "激励广告"},
        {"name": "Onboarding", "type": "bool", "required": false, "label": "新店引导"},
        {"name": "BusinessGrowth", "type": "bool", "required": false, "label": "经营树"},
        {"name": "CareerProgress", "type": "bool", "required": false, "label": "职业成长"}
      ]
    },
    {
      "name": "LoanOfferData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "OfferId", "type": "string", "label": "方案ID"},
        {"name": "PrincipalCents", "type": "long", "min": 1, "label": "贷款本金（分）"},
        {"name": "TotalRepaymentCents", "type": "long", "min": 1, "label": "应还总额（分）"},
        {"name": "DailyRepaymentCents", "type": "long", "min": 1, "label": "每日还款（分）"}
      ]
    },
    {
      "name": "CurbsideRuleData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "MaximumPricePercent", "type": "int", "min": 100, "max": 200, "label": "单价上限百分比"},
        {"name": "UnlockDay", "type": "int", "min": 1, "max": 1000000, "label": "开放营业日"},
        {"name": "FirstArrivalMilliseconds", "type": "int", "min": 1, "max": 1000000, "label": "首辆车到达时间（毫秒）"},
        {"name": "CooldownMilliseconds", "type": "int", "min": 1, "max": 1000000, "label": "订单间隔（毫秒）"},
        {"name": "SpawnCutoffMilliseconds", "type": "int", "min": 1, "max": 1000000, "label": "停止来车时间（毫秒）"},
        {"name": "FirstDayMaximumOrders", "type": "int", "min": 1, "max": 1000000, "label": "首日订单上限"},
        {"name": "DailyMaximumOrders", "type": "int", "min": 1, "max": 1000000, "label": "每日订单上限"},
        {"name": "BaseWaitMilliseconds", "type": "int", "min": 1, "max": 1000000, "label": "基础等待时间（毫秒）"},
        {"name": "PerUnitWaitMilliseconds", "type": "int", "min": 1, "max": 1000000, "label": "每件追加等待（毫秒）"},
        {"name": "PerKindWaitMilliseconds", "type": "int", "min": 1, "max": 1000000, "label": "每种追加等待（毫秒）"},
        {"name": "FirstOrderWaitPercent", "type": "int", "min": 1, "max": 1000000, "label": "首单等待百分比"},
        {"name": "MaximumWaitMilliseconds", "type": "int", "min": 1, "max": 1000000, "label": "最长等待时间（毫秒）"},
        {"name": "FirstOrderMaximumKinds", "type": "int", "min": 1, "max": 1000000, "label": "首单最多种类"},
        {"name": "FirstOrderMaximumUnits", "type": "int", "min": 1, "max": 1000000, "label": "首单最多件数"},
        {"name": "MaximumKinds", "type": "int", "min": 1, "max": 1000000, "label": "订单最多种类"},
        {"name": "MaximumUnits", "type": "int", "min": 1, "max": 1000000, "label": "订单最多件数"},
        {"name": "ServiceFeeCents", "type": "int", "min": 1, "max": 1000000, "label": "每单服务费（分）"},
        {"name": "PerUnitServiceFeeCents", "type": "int", "min": 1, "max": 1000000, "label": "每件服务费（分）"},
        {"name": "ApproachMilliseconds", "type": "int", "min": 1, "max": 1000000, "label": "驶入时间（毫秒）"},
        {"name": "DepartureMilliseconds", "type": "int", "min": 1, "max": 1000000, "label": "驶离时间（毫秒）"}
      ]
    },
    {
      "name": "FlyerRuleData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "DailyLimit", "type": "int", "min": 1, "max": 200, "label": "全店每天可发放张数"},
        {"name": "PickupCount", "type": "int", "min": 1, "max": 20, "label": "每次领取张数"},
        {"name": "RecruitChancePercent", "type": "int", "min": 0, "max": 100, "label": "招揽成功百分比"},
        {"name": "InteractionMeters", "type": "float", "min": 0.5, "max": 10, "label": "本地交互距离米"},
        {"name": "ServerInteractionMeters", "type": "float", "min": 0.5, "max": 10, "label": "权威位置容差米"}
      ]
    },
    {
      "name": "EmployeeRuleData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "DefinitionId", "type": "string", "nonEmpty": true, "label": "员工定义ID"},
        {"name": "Role", "type": "int", "min": 1, "max": 5, "label": "岗位"},
        {"name": "HirePriceCents", "type": "long", "min": 1, "max": 100000000, "label": "招聘费用（分）"},
        {"name": "DailyWageCents", "type": "long", "min": 1, "max": 100000000, "label": "日薪（分）"},
        {"name": "RequiredLevel", "type": "int", "min": 1, "max": 1000, "label": "招聘所需商店等级"},
        {"name": "RefundPercent", "type": "int", "min": 0, "max": 100, "label": "解雇返还百分比"},
        {"name": "AdditionalHireLevels", "type": "int[]", "label": "追加名额所需等级"},
        {"name": "MaximumCount", "type": "int", "min": 1, "max": 4, "label": "岗位名额上限"},
        {"name": "WalkSpeedMillimetersPerSecond", "type": "int", "min": 100, "max": 10000, "label": "行走速度（毫米/秒）"},
        {"name": "ScanMilliseconds", "type": "int", "min": 100, "max": 10000, "label": "扫码间隔（毫秒）"},
        {"name": "PaymentMilliseconds", "type": "int", "min": 100, "max": 10000, "label": "收款时间（毫秒）"},
        {"name": "RestockMilliseconds", "type": "int", "min": 100, "max": 10000, "label": "补货时间（毫秒）"},
        {"name": "RetryMilliseconds", "type": "int", "min": 100, "max": 10000, "label": "空闲重试间隔（毫秒）"},
        {"name": "CleanMilliseconds", "type": "int", "min": 100, "max": 10000, "label": "清扫时间（毫秒）"},
        {"name": "TrainingLevels", "type": "EmployeeTrainingLevelData[]", "minItems": 1, "maxItems": 100, "label": "培训等级"},
        {"name": "TrialCouponCost", "type": "int", "min": 0, "max": 100, "label": "试用广告券"},
        {"name": "TrialSeconds", "type": "int", "min": 0, "max": 86400, "label": "试用时长（秒）"}
      ]
    },
    {
      "name": "EmployeeTrainingLevelData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "Level", "type": "int", "min": 1, "max": 100, "label": "培训等级"},
        {"name": "RequiredStoreLevel", "type": "int", "min": 1, "max": 1000, "label": "所需商店等级"},
        {"name": "RequiredExperience", "type": "int", "min": 0, "max": 100000000, "label": "所需经验"},
        {"name": "TrainingPriceCents", "type": "int", "min": 0, "max": 100000000, "label": "培训费用（分）"},
        {"name": "WalkSpeedMillimetersPerSecond", "type": "int", "min": 100, "max": 10000, "label": "行走速度（毫米/秒）"},
        {"name": "ScanMilliseconds", "type": "int", "min": 100, "max": 10000, "label": "扫码间隔（毫秒）"},
        {"name": "PaymentMilliseconds", "type": "int", "min": 100, "max": 10000, "label": "收款时间（毫秒）"},
        {"name": "RestockMilliseconds", "type": "int", "min": 100, "max": 10000, "label": "补货时间（毫秒）"},
        {"name": "CleanMilliseconds", "type": "int", "min": 100, "max": 10000, "label": "清扫时间（毫秒）"},
        {"name": "PickMilliseconds", "type": "int", "min": 100, "max": 10000, "label": "拣货时间（毫秒）"},
        {"name": "DogWalkSpeed", "type": "float", "min": 0, "max": 8, "label": "护店犬行走速度"},
        {"name": "DogRunSpeed", "type": "float", "min": 0, "max": 8, "label": "护店犬奔跑速度"},
        {"name": "DogDetectionMeters", "type": "float", "min": 0, "max": 20, "label": "护店犬警戒距离（米）"},
        {"name": "DogBarkMilliseconds", "type": "int", "min": 0, "max": 120000, "label": "吠叫时长（毫秒）"},
        {"name": "DogAttackMilliseconds", "type": "int", "min": 0, "max": 120000, "label": "扑咬时长（毫秒）"},
        {"name": "DogIdleMilliseconds", "type": "int", "min": 0, "max": 120000, "label": "休息时长（毫秒）"}
      ]
    },
    {
      "name": "EmployeeGrowthRuleData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "DailyExperienceCap", "type": "int", "min": 1, "max": 100000, "label": "每日经验上限"},
        {"name": "ScanExperience", "type": "int", "min": 1, "max": 100000, "label": "扫码经验"},
        {"name": "CheckoutExperience", "type": "int", "min": 1, "max": 100000, "label": "结账经验"},
        {"name": "RestockExperience", "type": "int", "min": 1, "max": 100000, "label": "补货经验"},
        {"name": "CleanExperience", "type": "int", "min": 1, "max": 100000, "label": "清扫经验"},
        {"name": "OrderDeliveryExperience", "type": "int", "min": 1, "max": 100000, "label": "送单经验"},
        {"name": "OrderPackExperience", "type": "int", "min": 1, "max": 100000, "label": "打包经验"},
        {"name": "CatchThiefExperience", "type": "int", "min": 1, "max": 100000, "label": "抓贼经验"},
        {"name": "GuardDutyIntervalMilliseconds", "type": "int", "min": 1, "max": 100000, "label": "值守经验间隔（毫秒）"},
        {"name": "GuardDutyExperience", "type": "int", "min": 1, "max": 100000, "label": "值守经验"},
        {"name": "GuardDutyDailyExperienceCap", "type": "int", "min": 1, "max": 100000, "label": "每日值守经验上限"}
      ]
    },
    {
      "name": "RandomEventRuleData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "EventId", "type": "string", "nonEmpty": true, "label": "事件ID"},
        {"name": "Kind", "type": "RandomEventKind", "label": "事件类型"},
        {"name": "Enabled", "type": "bool", "label": "参与随机计划"},
        {"name": "ChanceBasisPoints", "type": "int", "min": 0, "max": 10000, "label": "触发概率（万分比）"},
        {"name": "StartMilliseconds", "type": "int", "min": 0, "max": 86400000, "label": "最早时间（毫秒）"},
        {"name": "EndMilliseconds", "type": "int", "min": 1, "max": 86400000, "label": "截止时间（毫秒）"},
        {"name": "CooldownMilliseconds", "type": "int", "min": 0, "max": 86400000, "label": "两次计划最短间隔（毫秒）"},
        {"name": "MaximumPerDay", "type": "int", "min": 1, "max": 96, "label": "每日最多次数"}
      ]
    },
    {
      "name": "ThiefEventData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "EventId", "type": "string", "nonEmpty": true, "label": "随机事件ID"},
        {"name": "WalkSpeedMillimetersPerSecond", "type": "int", "min": 100, "max": 10000, "label": "潜行速度（毫米/秒）"},
        {"name": "EscapeSpeedMillimetersPerSecond", "type": "int", "min": 100, "max": 10000, "label": "逃跑速度（毫米/秒）"},
        {"name": "ObservationMilliseconds", "type": "int", "min": 0, "max": 60000, "label": "观察时间（毫秒）"},
        {"name": "TakeMilliseconds", "type": "int", "min": 1, "max": 60000, "label": "偷取时间（毫秒）"},
        {"name": "MaximumStolenUnits", "type": "int", "min": 1, "max": 32, "label": "最多偷取件数"},
        {"name": "FirstArrivalDay", "type": "int", "min": 1, "max": 100000, "label": "首次出现营业日"},
        {"name": "DaysPerAdditionalUnit", "type": "int", "min": 1, "max": 100000, "label": "每增加一件所需天数"},
        {"name": "StockPercent", "type": "int", "min": 1, "max": 100, "label": "货架库存占比"}
      ]
    },
    {
      "name": "BroomCombatData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "ReachMeters", "type": "float", "min": 0.1, "max": 30, "label": "挥击距离（米）"},
        {"name": "ServerReachMeters", "type": "float", "min": 0.1, "max": 30, "label": "权威挥击距离（米）"},
        {"name": "CooldownMilliseconds", "type": "int", "min": 100, "max": 10000, "label": "挥击冷却（毫秒）"},
        {"name": "DownMilliseconds", "type": "int", "min": 100, "max": 10000, "label": "倒地时间（毫秒）"},
        {"name": "RecoveryMilliseconds", "type": "int", "min": 100, "max": 10000, "label": "起身时间（毫秒）"},
        {"name": "ProtectionMilliseconds", "type": "int", "min": 100, "max": 10000, "label": "保护时间（毫秒）"},
        {"name": "HorizontalSpeed", "type": "float", "min": 0.1, "max": 30, "label": "水平击退速度"},
        {"name": "UpwardSpeed", "type": "float", "min": 0.1, "max": 30, "label": "向上击退速度"},
        {"name": "MaximumDisplacementMeters", "type": "float", "min": 0.1, "max": 30, "label": "最大击退距离（米）"}
      ]
    },
    {
      "name": "SpecialEventRuleData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "EventId", "type": "string", "label": "特殊事件ID"},
        {"name": "Enabled", "type": "bool", "label": "可安排"},
        {"name": "Effects", "type": "SpecialEventEffectData[]", "label": "事件效果"},
        {"name": "DisplayName", "type": "string", "optionalOnWire": true, "label": "事件名称"},
        {"name": "Description", "type": "string", "optionalOnWire": true, "label": "事件描述"},
        {"name": "Weight", "type": "int", "min": 0, "max": 1000, "optionalOnWire": true, "label": "抽选权重"}
      ]
    },
    {
      "name": "SpecialEventEffectData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "EffectId", "type": "string", "label": "效果ID"},
        {"name": "Kind", "type": "string", "label": "效果类型"},
        {"name": "Atmosphere", "type": "SpecialEventAtmosphereData", "required": false, "optionalOnWire": true, "label": "节日氛围"},
        {"name": "Business", "type": "SpecialEventBusinessData", "required": false, "optionalOnWire": true, "label": "经营效果"}
      ]
    },
    {
      "name": "SpecialEventAtmosphereData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "ProfileId", "type": "string", "label": "氛围方案ID"},
        {"name": "CustomerStartHour", "type": "int", "min": 0, "max": 100, "label": "顾客装扮开始时刻"},
        {"name": "StreetStartHour", "type": "int", "min": 0, "max": 100, "label": "街景装扮开始时刻"},
        {"name": "PumpkinPercent", "type": "int", "min": 0, "max": 100, "label": "南瓜装扮百分比"},
        {"name": "GhostPercent", "type": "int", "min": 0, "max": 100, "label": "幽灵装扮百分比"}
      ]
    },
    {
      "name": "SpecialEventBusinessData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "TrafficBonusPercent", "type": "int", "required": false, "min": 0, "max": 100, "optionalOnWire": true, "label": "客流加成百分比"},
        {"name": "TipPercent", "type": "int", "required": false, "min": 0, "max": 100, "optionalOnWire": true, "label": "小费百分比"},
        {"name": "LitterChancePercent", "type": "int", "required": false, "min": 0, "max": 100, "optionalOnWire": true, "label": "垃圾概率百分比"},
        {"name": "LitterIntervalMilliseconds", "type": "int", "required": false, "min": 0, "max": 60000, "optionalOnWire": true, "label": "垃圾间隔（毫秒）"},
        {"name": "ThiefMaximum", "type": "int", "required": false, "min": 0, "max": 96, "optionalOnWire": true, "label": "小偷上限"},
        {"name": "ThiefStartMilliseconds", "type": "int", "required": false, "min": 0, "max": 86400000, "optionalOnWire": true, "label": "小偷开始时间（毫秒）"},
        {"name": "ThiefEndMilliseconds", "type": "int", "required": false, "min": 0, "max": 86400000, "optionalOnWire": true, "label": "小偷结束时间（毫秒）"},
        {"name": "ThiefIntervalMilliseconds", "type": "int", "required": false, "min": 0, "max": 60000, "optionalOnWire": true, "label": "小偷波次间隔（毫秒）"},
        {"name": "ThiefWaveSizes", "type": "int[]", "required": false, "maxItems": 8, "optionalOnWire": true, "label": "每波小偷人数"},
        {"name": "ThiefMemberIntervalMilliseconds", "type": "int", "required": false, "min": 0, "max": 5000, "optionalOnWire": true, "label": "同波入场间隔（毫秒）"},
        {"name": "PurchasePercent", "type": "int", "required": false, "min": 0, "max": 200, "optionalOnWire": true, "label": "进货价百分比"},
        {"name": "ProductCount", "type": "int", "required": false, "min": 0, "max": 8, "optionalOnWire": true, "label": "涉及商品数"}
      ]
    },
    {
      "name": "SpecialEventScheduleData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "FirstDay", "type": "int", "min": 2, "max": 1000, "label": "最早营业日"},
        {"name": "MinimumQuietDays", "type": "int", "min": 1, "max": 30, "label": "最少间隔天数"},
        {"name": "MaximumQuietDays", "type": "int", "min": 1, "max": 30, "label": "最多间隔天数"},
        {"name": "RepeatPolarityWeightPercent", "type": "int", "min": 1, "max": 100, "label": "同向事件权重百分比"}
      ]
    },
    {
      "name": "RewardedAdRulesData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "ExperienceUnlockDay", "type": "int", "min": 1, "max": 10000, "label": "经验广告开放营业日"},
        {"name": "IncomeUnlockDay", "type": "int", "min": 1, "max": 10000, "label": "收入广告开放营业日"},
        {"name": "UnlockDayProgressPercent", "type": "int", "min": 1, "max": 100, "label": "开放当日出现进度百分比"},
        {"name": "ExperienceDurationSeconds", "type": "int", "min": 1, "max": 86400, "label": "双倍经验时长（秒）"},
        {"name": "IncomeDurationSeconds", "type": "int", "min": 1, "max": 86400, "label": "收入奖励秒数"},
        {"name": "MinimumIncomeSampleSeconds", "type": "int", "min": 1, "max": 86400, "label": "首日最短收入采样（秒）"},
        {"name": "ExperienceCooldownSeconds", "type": "int", "min": 0, "max": 86400, "label": "经验广告冷却（秒）"},
        {"name": "IncomeCooldownSeconds", "type": "int", "min": 0, "max": 86400, "label": "收入广告冷却（秒）"},
        {"name": "TicketLifetimeSeconds", "type": "int", "min": 1, "max": 86400, "label": "观看凭证有效期（秒）"}
      ]
    },
    {
      "name": "AdCouponRuleData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "ExperienceCost", "type": "int", "min": 1, "max": 100, "label": "经验福利价格"},
        {"name": "IncomeCost", "type": "int", "min": 1, "max": 100, "label": "收入福利价格"},
        {"name": "IncomeMaximumCents", "type": "int", "min": 1, "max": 100000000, "label": "收入福利上限（分）"},
        {"name": "PickerCost", "type": "int", "min": 1, "max": 100, "label": "拣货员价格"},
        {"name": "CashierTrialCost", "type": "int", "min": 1, "max": 100, "label": "收银员试用价格"},
        {"name": "CashierTrialSeconds", "type": "int", "min": 1, "max": 3600, "label": "收银员试用时长（秒）"},
        {"name": "CustomersCost", "type": "int", "min": 1, "max": 100, "label": "招揽顾客价格"},
        {"name": "CustomersCooldownSeconds", "type": "int", "min": 1, "max": 86400, "label": "招揽顾客冷却（秒）"},
        {"name": "ClawRetryCost", "type": "int", "min": 1, "max": 100, "label": "娃娃机重试价格"},
        {"name": "CustomerIntervalSeconds", "type": "int", "min": 1, "max": 300, "label": "顾客到店间隔（秒）"},
        {"name": "HintIntervalSeconds", "type": "int", "min": 1, "max": 3600, "label": "提示间隔（秒）"},
        {"name": "TrialHintAfterSeconds", "type": "int", "min": 1, "max": 3600, "label": "试用提示延迟（秒）"},
        {"name": "DailyVideoLimit", "type": "int", "min": 1, "max": 100, "label": "每日计入视频数"},
        {"name": "ExperienceEnabled", "type": "bool", "label": "可兑换经验"},
        {"name": "IncomeEnabled", "type": "bool", "label": "可兑换收入"},
        {"name": "CustomerTiers", "type": "AdCouponCustomerTierData[]", "label": "招揽顾客档位"},
        {"name": "MilestoneRewards", "type": "AdCouponMilestoneData[]", "label": "观看里程碑奖励"},
        {"name": "DroneLevels", "type": "DroneUpgradeTierData[]", "minItems": 1, "maxItems": 10, "label": "无人机升级档位"},
        {"name": "AutoPurchaseCost", "type": "int", "min": 1, "max": 100, "label": "自动进货价格"},
        {"name": "AutoPurchaseLevel", "type": "int", "min": 1, "max": 100, "label": "自动进货所需等级"},
        {"name": "AutoPurchaseReserveCents", "type": "long", "min": 0, "max": 99999999900, "label": "自动进货保留资金（分）"},
        {"name": "AutoPurchaseIntervalMilliseconds", "type": "int", "min": 100, "max": 60000, "label": "自动进货间隔（毫秒）"},
        {"name": "AutoPurchaseBacklog", "type": "int", "min": 1, "max": 128, "label": "自动进货排队上限"},
        {"name": "BeggingRescueCost", "type": "int", "min": 1, "max": 100, "label": "乞讨救援价格"}
      ]
    },
    {
      "name": "AdCouponCustomerTierData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "Level", "type": "int", "min": 1, "max": 1000, "label": "起始商店等级"},
        {"name": "Count", "type": "int", "min": 1, "max": 20, "label": "招揽人数"}
      ]
    },
    {
      "name": "AdCouponMilestoneData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "Id", "type": "string", "label": "里程碑ID"},
        {"name": "Views", "type": "int", "min": 0, "max": 100000, "label": "所需观看次数"},
        {"name": "Label", "type": "string", "label": "奖品名称"},
        {"name": "Tickets", "type": "int", "min": 0, "max": 100, "label": "奖励广告券"},
        {"name": "OutfitId", "type": "string", "label": "奖励服装ID"},
        {"name": "DuplicateTickets", "type": "int", "min": 0, "max": 100, "label": "重复服装补偿券"}
      ]
    },
    {
      "name": "DroneUpgradeTierData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "SecondRequiredStoreLevel", "type": "int", "min": 1, "label": "第二台所需商店等级"},
        {"name": "SecondCouponCost", "type": "int", "min": 1, "label": "第二台广告券价格"},
        {"name": "Level", "type": "int", "min": 1, "max": 10, "label": "升级档位"},
        {"name": "RequiredStoreLevel", "type": "int", "min": 1, "max": 1000, "label": "所需商店等级"},
        {"name": "CouponCost", "type": "int", "min": 1, "max": 100, "label": "广告券价格"},
        {"name": "SpeedPercent", "type": "int", "min": 100, "max": 500, "label": "速度百分比"},
        {"name": "WorkSeconds", "type": "int", "min": 0, "max": 3600, "label": "续航时间（秒）"},
        {"name": "ChargeSeconds", "type": "int", "min": 0, "max": 120, "label": "充电时间（秒）"}
      ]
    },
    {
      "name": "ClawRuleData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "InitialStock", "type": "int", "min": 1, "max": 48, "label": "首次补货数量"},
        {"name": "MaximumStock", "type": "int", "min": 1, "max": 48, "label": "库存上限"},
        {"name": "DailyRestock", "type": "int", "min": 1, "max": 48, "label": "每日补货数量"},
        {"name": "DuplicateRewardCents", "type": "long", "min": 0, "max": 1000000, "label": "普通重复奖励（分）"},
        {"name": "RareDuplicateRewardCents", "type": "long", "min": 0, "max": 1000000, "label": "稀有重复奖励（分）"},
        {"name": "EpicDuplicateRewardCents", "type": "long", "min": 0, "max": 1000000, "label": "史诗重复奖励（分）"},
        {"name": "UncommonDuplicateRewardCents", "type": "long", "min": 0, "max": 1000000, "label": "精良重复奖励（分）"},
        {"name": "DailyRotation", "type": "int", "min": 0, "max": 12, "label": "每日轮换数量"},
        {"name": "MinimumStockAgeDays", "type": "int", "min": 1, "max": 1000, "label": "最短在库天数"},
        {"name": "UnlockDay", "type": "int", "min": 1, "label": "开放营业日"}
      ]
    },
    {
      "name": "StoreProgressionData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "InitialLevel", "type": "int", "min": 1, "label": "初始商店等级"},
        {"name": "InitialExperience", "type": "long", "min": 0, "label": "初始经验"},
        {"name": "ExperiencePerCompletedCustomer", "type": "int", "min": 0, "label": "每位成交顾客经验"},
        {"name": "DailyServiceBonusExperience", "type": "int", "min": 0, "label": "每日服务奖励经验"},
        {"name": "Levels", "type": "StoreProgressionLevelData[]", "minItems": 1, "label": "等级曲线"},
        {"name": "CurveVersion", "type": "int", "min": 0, "label": "曲线版本"},
        {"name": "PreviousCurveVersion", "type": "int", "min": 0, "label": "上一曲线版本"},
        {"name": "PreviousCurveThresholds", "type": "long[]", "label": "上一曲线经验门槛"},
        {"name": "MigrationCurves", "type": "StoreProgressionMigrationData[]", "label": "历史曲线迁移"}
      ]
    },
    {
      "name": "StoreProgressionLevelData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "Level", "type": "int", "min": 1, "label": "商店等级"},
        {"name": "RequiredExperience", "type": "long", "min": 0, "label": "累计所需经验"},
        {"name": "EmployeeSlotsPerRole", "type": "int", "min": 0, "max": 8, "label": "每岗位员工名额"},
        {"name": "MaximumExpansionSequence", "type": "int", "min": 0, "label": "可购买扩建序号上限"}
      ]
    },
    {
      "name": "StoreProgressionMigrationData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "CurveVersion", "type": "int", "min": 0, "label": "旧曲线版本"},
        {"name": "Thresholds", "type": "long[]", "label": "旧曲线经验门槛"},
        {"name": "TargetLevels", "type": "int[]", "label": "对应新等级"}
      ]
    },
    {
      "name": "ProductLicenseData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "LicenseId", "type": "string", "nonEmpty": true, "label": "许可ID"},
        {"name": "DisplayName", "type": "string", "nonEmpty": true, "label": "许可名称"},
        {"name": "ProductIds", "type": "string[]", "minItems": 1, "label": "包含商品"},
        {"name": "PriceCents", "type": "long", "min": 0, "label": "许可价格（分）"},
        {"name": "RequiredLevel", "type": "int", "min": 1, "label": "购买所需商店等级"},
        {"name": "InitiallyOwned", "type": "bool", "label": "开店即拥有"},
        {"name": "DurableIntentBonusPercent", "type": "int", "min": 0, "max": 100, "label": "耐用品购买意愿加成"}
      ]
    },
    {
      "name": "BusinessGrowthData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "Enabled", "type": "bool", "label": "启用经营树"},
        {"name": "ChallengeRequiredLevel", "type": "int", "min": 1, "label": "挑战所需等级"},
        {"name": "ChallengeDays", "type": "int", "min": 1, "label": "挑战天数"},
        {"name": "HonorThresholds", "type": "int[]", "label": "荣誉门槛"},
        {"name": "Stages", "type": "BusinessStageData[]", "label": "经营阶段"},
        {"name": "Projects", "type": "BusinessProjectData[]", "label": "经营项目"},
        {"name": "Challenges", "type": "BusinessChallengeData[]", "label": "挑战"},
        {"name": "Welfare", "type": "BusinessWelfareData", "label": "福利"},
        {"name": "UnlockDay", "type": "int", "min": 1, "label": "经营树开放营业日"}
      ]
    },
    {
      "name": "BusinessStageData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "LicenseId", "type": "string", "label": "阶段许可ID"},
        {"name": "ReferenceProfitCents", "type": "long", "min": 0, "label": "参考利润（分）"},
        {"name": "PromotionServiceFeeCents", "type": "long", "min": 0, "label": "推广订单服务费（分）"}
      ]
    },
    {
      "name": "BusinessProjectData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "Id", "type": "string", "label": "项目ID"},
        {"name": "DisplayName", "type": "string", "label": "项目名称"},
        {"name": "Route", "type": "int", "min": 0, "max": 4, "label": "路线"},
        {"name": "Tier", "type": "int", "min": 0, "max": 4, "label": "层级"},
        {"name": "RequiredLevel", "type": "int", "min": 1, "max": 50, "label": "解锁所需商店等级"},
        {"name": "PriceCents", "type": "long", "min": 0, "label": "项目价格（分）"},
        {"name": "Target", "type": "int", "min": 0, "label": "任务目标"},
        {"name": "CoveragePercent", "type": "int", "min": 0, "max": 100, "label": "覆盖百分比"},
        {"name": "MinimumServiceScore", "type": "int", "min": 0, "max": 100, "label": "最低服务分"},
        {"name": "Effect", "type": "int", "min": 0, "label": "效果数值"},
        {"name": "ParentId", "type": "string", "label": "前置项目ID"},
        {"name": "TaskKind", "type": "int", "label": "任务类型"},
        {"name": "CoverageCount", "type": "int", "label": "覆盖商品数"},
        {"name": "CashTarget", "type": "int", "label": "现金结账目标"},
        {"name": "SecondaryEffect", "type": "int", "label": "第二效果数值"},
        {"name": "Implemented", "type": "bool", "label": "已实现"}
      ]
    },
    {
      "name": "BusinessChallengeData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "Id", "type": "string", "label": "挑战ID"},
        {"name": "DisplayName", "type": "string", "label": "挑战名称"},
        {"name": "LicenseId", "type": "string", "label": "所属许可ID"},
        {"name": "Kind", "type": "int", "min": 1, "max": 3, "label": "挑战类型"},
        {"name": "CategoryId", "type": "string", "label": "品类ID"},
        {"name": "PriceCents", "type": "long", "min": 0, "label": "挑战价格（分）"},
        {"name": "Target", "type": "int", "min": 1, "label": "挑战目标"},
        {"name": "MinimumServiceScore", "type": "int", "min": 0, "max": 100, "label": "最低服务分"}
      ]
    },
    {
      "name": "BusinessWelfareData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "ExperienceCost", "type": "int", "min": 1, "label": "经验福利价格"},
        {"name": "ExperiencePercent", "type": "int", "min": 100, "max": 200, "label": "经验倍率百分比"},
        {"name": "ExperienceMilliseconds", "type": "int", "min": 1, "max": 3600000, "label": "经验福利时长（毫秒）"},
        {"name": "TrainingCost", "type": "int", "min": 1, "label": "加训价格"},
        {"name": "TrainingExperience", "type": "int", "min": 1, "label": "加训经验"},
        {"name": "TrainingPerDay", "type": "int", "min": 1, "label": "每日加训人数"},
        {"name": "ProcurementCost", "type": "int", "min": 1, "label": "采购福利价格"},
        {"name": "ProcurementDiscountPercent", "type": "int", "min": 1, "max": 100, "label": "采购折扣百分比"},
        {"name": "ProcurementProfitCapPercent", "type": "int", "min": 1, "max": 100, "label": "采购利润上限百分比"},
        {"name": "PromotionCost", "type": "int", "min": 1, "label": "推广订单价格"}
      ]
    },
    {
      "name": "StoreOnboardingRuleData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "FirstLitterOpenMilliseconds", "type": "int", "min": 0, "max": 600000, "label": "首次开门后首个垃圾（毫秒）"},
        {"name": "FirstLitterAfterCheckoutMilliseconds", "type": "int", "min": 0, "max": 600000, "label": "首次结账后首个垃圾（毫秒）"},
        {"name": "FirstEventQuietMilliseconds", "type": "int", "min": 0, "max": 600000, "label": "首个事件前安静时间（毫秒）"}
      ]
    },
    {
      "name": "CleaningRuleData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "StartDay", "type": "int", "min": 1, "max": 10000, "label": "开始营业日"},
        {"name": "CustomerChancePercent", "type": "int", "min": 0, "max": 100, "label": "顾客丢垃圾概率"},
        {"name": "MinimumDelayMilliseconds", "type": "int", "min": 0, "max": 120000, "label": "最短丢弃延迟（毫秒）"},
        {"name": "MaximumDelayMilliseconds", "type": "int", "min": 0, "max": 120000, "label": "最长丢弃延迟（毫秒）"},
        {"name": "SpawnIntervalMilliseconds", "type": "int", "min": 0, "max": 120000, "label": "生成间隔（毫秒）"},
        {"name": "MaximumLitter", "type": "int", "min": 1, "max": 64, "label": "垃圾数量上限"},
        {"name": "CleanReachMeters", "type": "float", "min": 0.5, "max": 5, "label": "清扫距离（米）"},
        {"name": "ServerReachMeters", "type": "float", "min": 0.5, "max": 10, "label": "权威清扫距离（米）"},
        {"name": "CleanCooldownMilliseconds", "type": "int", "min": 0, "max": 5000, "label": "清扫冷却（毫秒）"},
        {"name": "DirtGraceMilliseconds", "type": "int", "min": 0, "max": 120000, "label": "脏乱宽限（毫秒）"},
        {"name": "NoticeRadiusMeters", "type": "float", "min": 0.5, "max": 10, "label": "顾客察觉半径（米）"},
        {"name": "DirtCountThreshold", "type": "int", "min": 1, "max": 64, "label": "脏乱判定数量"},
        {"name": "SatisfactionPenalty", "type": "int", "min": 1, "max": 100, "label": "满意度扣分"},
        {"name": "GmSpawnDistanceMeters", "type": "float", "min": 0.5, "max": 3, "label": "GM生成距离（米）"},
        {"name": "Kinds", "type": "LitterKindData[]", "minItems": 1, "maxItems": 16, "label": "垃圾种类"}
      ]
    },
    {
      "name": "LitterKindData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "ContentId", "type": "string", "nonEmpty": true, "label": "内容ID"},
        {"name": "Weight", "type": "int", "min": 1, "max": 1000, "label": "生成权重"}
      ]
    },
    {
      "name": "BeggingRulesData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "InteractionMeters", "type": "float", "min": 1, "max": 5, "label": "摊位交互距离（米）"},
        {"name": "LeaseMeters", "type": "float", "min": 2, "max": 10, "label": "保持摊位距离（米）"},
        {"name": "PasserbyMeters", "type": "float", "min": 2, "max": 8, "label": "路人反应距离（米）"},
        {"name": "ResponsePercent", "type": "int", "min": 0, "max": 100, "label": "路人反应百分比"},
        {"name": "DirectPayPercent", "type": "int", "min": 0, "max": 100, "label": "直接打赏百分比"},
        {"name": "HitPayPercent", "type": "int", "min": 0, "max": 100, "label": "挨打后付钱百分比"},
        {"name": "HitWindowMilliseconds", "type": "int", "min": 1000, "max": 30000, "label": "挥击判定窗口（毫秒）"},
        {"name": "ResponseIntervalMilliseconds", "type": "int", "min": 1000, "max": 15000, "label": "反应最短间隔（毫秒）"},
        {"name": "MinimumDonationCents", "type": "int", "min": 1, "max": 10000, "label": "最低打赏（分）"},
        {"name": "MaximumDonationCents", "type": "int", "min": 1, "max": 10000, "label": "最高打赏（分）"},
        {"name": "MinimumHitDonationCents", "type": "int", "min": 1, "max": 10000, "label": "挨打最低付款（分）"},
        {"name": "MaximumHitDonationCents", "type": "int", "min": 1, "max": 10000, "label": "挨打最高付款（分）"},
        {"name": "StreetMaximum", "type": "int", "min": 1, "max": 16, "label": "街道人数上限"},
        {"name": "StreetSpawnSeconds", "type": "float", "min": 1, "max": 10, "label": "街道生成间隔（秒）"},
        {"name": "RescueMilliseconds", "type": "int", "min": 1000, "max": 3600000, "label": "救援时长（毫秒）"},
        {"name": "RescueMultiplier", "type": "int", "min": 1, "max": 10, "label": "救援倍率"}
      ]
    },
    {
      "name": "StoreDogRuleData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "WalkSpeed", "type": "float", "min": 0.2, "max": 5, "label": "行走速度"},
        {"name": "RunSpeed", "type": "float", "min": 1, "max": 8, "label": "奔跑速度"},
        {"name": "DetectionMeters", "type": "float", "min": 1, "max": 20, "label": "警戒距离（米）"},
        {"name": "AttackMeters", "type": "float", "min": 0.3, "max": 2, "label": "扑咬距离（米）"},
        {"name": "InteractionMeters", "type": "float", "min": 0.5, "max": 4, "label": "本地互动距离（米）"},
        {"name": "ServerInteractionMeters", "type": "float", "min": 1, "max": 10, "label": "权威互动距离（米）"},
        {"name": "PetMilliseconds", "type": "int", "min": 500, "max": 10000, "label": "撸狗时长（毫秒）"},
        {"name": "BarkMilliseconds", "type": "int", "min": 100, "max": 2000, "label": "吠叫时长（毫秒）"},
        {"name": "AttackMilliseconds", "type": "int", "min": 500, "max": 3000, "label": "扑咬时长（毫秒）"},
        {"name": "IdleMilliseconds", "type": "int", "min": 1000, "max": 60000, "label": "休息时长（毫秒）"},
        {"name": "CompanionMilliseconds", "type": "int", "min": 1000, "max": 60000, "label": "陪伴时长（毫秒）"},
        {"name": "SocialCooldownMilliseconds", "type": "int", "min": 1000, "max": 120000, "label": "互动冷却（毫秒）"}
      ]
    },
    {
      "name": "DroneRuleData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "EmptySpeed", "type": "float", "min": 0.01, "label": "空载速度"},
        {"name": "LoadedSpeed", "type": "float", "min": 0.01, "label": "载货速度"},
        {"name": "CruiseHeight", "type": "float", "min": 0.01, "label": "巡航高度"},
        {"name": "LiftOffset", "type": "float", "min": 0.01, "label": "抓取高度差"},
        {"name": "GripMilliseconds", "type": "int", "min": 100, "label": "抓取时间（毫秒）"},
        {"name": "PlaceMilliseconds", "type": "int", "min": 100, "label": "放置时间（毫秒）"},
        {"name": "RetryMilliseconds", "type": "int", "min": 100, "label": "重试间隔（毫秒）"}
      ]
    },
    {
      "name": "WardrobeItemData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "Id", "type": "string", "nonEmpty": true, "label": "服装ID"},
        {"name": "Category", "type": "int", "min": 0, "max": 2, "label": "服装分类"},
        {"name": "PriceCents", "type": "long", "min": 0, "label": "价格（分）"},
        {"name": "RequiredLevel", "type": "int", "min": 0, "max": 1000, "label": "解锁所需商店等级"},
        {"name": "RequiredCustomers", "type": "long", "min": 0, "label": "解锁所需顾客数"},
        {"name": "RequiredExpansions", "type": "int", "min": 0, "max": 16, "label": "解锁所需扩建数"},
        {"name": "Available", "type": "bool", "label": "可获得"},
        {"name": "DefaultOwned", "type": "bool", "label": "默认拥有"},
        {"name": "Rarity", "type": "int", "min": 0, "max": 4, "label": "稀有度"},
        {"name": "DropWeight", "type": "int", "min": 0, "max": 10000, "label": "娃娃机掉落权重"},
        {"name": "MoveSpeedBonusPercent", "type": "int", "min": 0, "max": 50, "label": "移动速度加成"},
        {"name": "CarrySpeedBonusPercent", "type": "int", "min": 0, "max": 50, "label": "搬箱速度加成"},
        {"name": "BetaUnlockLocked", "type": "bool", "label": "二测禁止解锁"},
        {"name": "Hidden", "type": "bool", "label": "隐藏"},
        {"name": "ProductReachBonusPercent", "type": "int", "min": 0, "max": 100, "label": "取放距离加成"},
        {"name": "RecoveryReductionPercent", "type": "int", "min": 0, "max": 90, "label": "受击恢复缩短"},
        {"name": "BeggingDirectTransferPercent", "type": "int", "min": 0, "max": 100, "label": "嘲讽转打赏百分点"},
        {"name": "BeggingAmountBonusPercent", "type": "int", "min": 0, "max": 200, "label": "表演收入加成"},
        {"name": "CanArrestBarehanded", "type": "bool", "label": "空手挥击"},
        {"name": "CanCleanBarehanded", "type": "bool", "label": "徒手清扫"},
        {"name": "DoubleScanChancePercent", "type": "int", "min": 0, "max": 100, "label": "双件扫码概率"},
        {"name": "Career", "type": "CareerGrowthData", "label": "职业"},
        {"name": "CanDiscardEmptyBoxAnywhere", "type": "bool", "required": false, "optionalOnWire": true, "label": "随处丢空箱"}
      ]
    },
    {
      "name": "CareerGrowthData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "Enabled", "type": "bool", "label": "启用职业"},
        {"name": "GrantedMaxTier", "type": "bool", "label": "直接满级"},
        {"name": "Specialties", "type": "string[]", "label": "职业专长"},
        {"name": "BaseRestockUnitsPerAction", "type": "int", "min": 1, "max": 32, "label": "基础每次上架件数"},
        {"name": "Tiers", "type": "CareerGrowthTierData[]", "label": "职业阶位"},
        {"name": "BaseRestockExtraChancePercent", "type": "int", "min": 0, "max": 100, "label": "基础额外上架概率"},
        {"name": "BaseCleaningHoldMilliseconds", "type": "int", "min": 0, "max": 10000, "label": "基础清扫按住时间（毫秒）"}
      ]
    },
    {
      "name": "CareerGrowthTierData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "MoveSpeedBonusPercent", "type": "int", "min": 0, "max": 50, "label": "移动速度加成"},
        {"name": "CarrySpeedBonusPercent", "type": "int", "min": 0, "max": 50, "label": "搬箱速度加成"},
        {"name": "ProductReachBonusPercent", "type": "int", "min": 0, "max": 100, "label": "取放距离加成"},
        {"name": "RecoveryReductionPercent", "type": "int", "min": 0, "max": 90, "label": "受击恢复缩短"},
        {"name": "BeggingDirectTransferPercent", "type": "int", "min": 0, "max": 100, "label": "嘲讽转打赏百分点"},
        {"name": "BeggingAmountBonusPercent", "type": "int", "min": 0, "max": 200, "label": "表演收入加成"},
        {"name": "CanArrestBarehanded", "type": "bool", "label": "空手挥击"},
        {"name": "CanCleanBarehanded", "type": "bool", "label": "徒手清扫"},
        {"name": "DoubleScanChancePercent", "type": "int", "min": 0, "max": 100, "label": "双件扫码概率"},
        {"name": "RestockUnitsPerAction", "type": "int", "min": 1, "max": 32, "label": "每次上架件数"},
        {"name": "RestockExtraChancePercent", "type": "int", "min": 0, "max": 100, "label": "额外上架概率"},
        {"name": "CleaningHoldMilliseconds", "type": "int", "min": 0, "max": 10000, "label": "清扫按住时间（毫秒）"}
      ]
    },
    {
      "name": "CareerProgressRuleData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "TierExperienceThresholds", "type": "int[]", "label": "阶位经验门槛"},
        {"name": "DailyLaborExperienceLimit", "type": "int", "min": 1, "max": 10000, "label": "每日劳动经验上限"},
        {"name": "CouponExperience", "type": "int", "min": 1, "max": 10000, "label": "广告券培训经验"},
        {"name": "CouponDailyExchangeLimit", "type": "int", "min": 1, "max": 100, "label": "每日广告券培训次数"},
        {"name": "SpecialtyMultiplier", "type": "int", "min": 1, "max": 10, "label": "专长经验倍率"},
        {"name": "ActionExperience", "type": "CareerActionExperienceData[]", "label": "劳动经验"},
        {"name": "DuplicateRewards", "type": "CareerDuplicateExperienceData[]", "label": "重复服装经验"},
        {"name": "RestockIntervalMilliseconds", "type": "int", "min": 50, "max": 10000, "label": "上架间隔（毫秒）"}
      ]
    },
    {
      "name": "CareerActionExperienceData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "Action", "type": "string", "label": "劳动类型"},
        {"name": "ExperiencePerUnit", "type": "int", "min": 1, "max": 100, "label": "每单位经验"}
      ]
    },
    {
      "name": "CareerDuplicateExperienceData",
      "namespace": "Quorvane.Pellowick.DataTables",
      "fields": [
        {"name": "Rarity", "type": "int", "min": 0, "max": 3, "label": "稀有度"},
        {"name": "Experience", "type": "int", "min": 1, "max": 10000, "label": "重复经验"}
      ]
    },
    {
      "name": "ProductData",
      "namespace": "Quorvane.Pellowick.Features.Inventory.Shared",
      "fields": [
        {"name": "ProductId", "type": "string", "nonEmpty": true, "label": "商品ID"},
        {"name": "DisplayName", "type": "string", "nonEmpty": true, "label": "商品名称"},
        {"name": "Category", "type": "ProductCategory", "label": "商品分类"},
        {"name": "ShelfStorageType", "type": "ShelfStorageType", "label": "存储类型"},
        {"name": "Positioning", "type": "ProductPositioning", "label": "市场定位"},
        {"name": "UnitsPerBox", "type": "int", "min": 1, "label": "每箱件数"},
        {"name": "UnitCostCents", "type": "int", "min": 0, "label": "进货单价（分）"},
        {"name": "MarketPriceCents", "type": "int", "min": 1, "max": 999999, "label": "市场价（分）"},
        {"name": "ShelfCapacity", "type": "int", "min": 1, "label": "货架单列容量"},
        {"name": "LowStockThreshold", "type": "int", "min": 0, "label": "低库存阈值"},
        {"name": "DemandWeight", "type": "int", "min": 1, "label": "需求权重"},
        {"name": "UnlockTier", "type": "int", "min": 0, "label": "解锁阶段"},
        {"name": "ConsumptionGroup", "type": "ProductConsumptionGroup", "label": "消费类别"}
      ]
    },
    {
      "name": "ShelfDefinition",
      "namespace": "Quorvane.Pellowick.Features.Inventory.Shared",
      "fields": [
        {"name": "ShelfDefinitionId", "type": "string", "nonEmpty": true, "label": "货架定义ID"},
        {"name": "StorageType", "type": "ShelfStorageType", "label": "存储类型"},
        {"name": "AllowedProductIds", "type": "string[]", "label": "允许商品"}
      ]
    },
    {
      "name": "CustomerBalanceData",
      "namespace": "Quorvane.Pellowick.Features.Customers.Shared",
      "fields": [
        {"name": "OpeningFirstArrivalSeconds", "type": "float", "required": false, "min": 0, "max": 30, "label": "首次开门首客生成等待秒数"},
        {"name": "PedestrianMaxApproachSeconds", "type": "float", "required": false, "min": 0, "max": 60, "label": "行人转顾客最大进场路程秒数"},
        {"name": "MinimumAmbientPedestrians", "type": "int", "required": false, "min": 0, "max": 8, "label": "转顾客后保留的街景行人数"},
        {"name": "BaseDailyCustomerCount", "type": "int", "min": 1, "label": "基础日客流"},
        {"name": "BaseStoreScalePercent", "type": "int", "min": 1, "label": "基础商店规模百分比"},
        {"name": "BusinessDayDurationSeconds", "type": "int", "min": 60, "label": "营业时长（秒）"},
        {"name": "MaxActiveCustomers", "type": "int", "min": 1, "label": "同时在店人数上限"},
        {"name": "AdditionalPlayerTrafficPercent", "type": "int", "min": 0, "max": 100, "label": "每位帮工客流加成百分比"},
        {"name": "ArrivalJitterPercent", "type": "int", "min": 0, "max": 50, "label": "到店时间抖动百分比"},
        {"name": "TrafficPhases", "type": "CustomerTrafficPhaseDefinition[]", "minItems": 1, "label": "客流时段"},
        {"name": "DailyCustomerVariationPercent", "type": "int", "min": 0, "max": 30, "label": "日客流波动百分比"},
        {"name": "Archetypes", "type": "CustomerArchetypeDefinition[]", "minItems": 1, "label": "顾客类型配置"},
        {"name": "PriceAcceptanceBands", "type": "PriceAcceptanceBand[]", "minItems": 1, "label": "价格接受区间"},
        {"name": "CheapExtraUnitThresholdPercent", "type": "int", "min": 1, "max": 100, "label": "低价加购阈值百分比"},
        {"name": "CheapExtraUnitChancePercent", "type": "int", "min": 0, "max": 100, "label": "低价加购概率百分比"},
        {"name": "BaseDesiredUnitsPerProduct", "type": "int", "min": 1, "label": "单品基础购买件数"},
        {"name": "MaxDesiredUnitsPerProduct", "type": "int", "min": 1, "label": "单品最多购买件数"},
        {"name": "BaseWalkSpeed", "type": "float", "min": 0.1, "label": "行走速度（米/秒）"},
        {"name": "WalkSpeedVariationPercent", "type": "int", "min": 0, "max": 50, "label": "速度浮动百分比"},
        {"name": "ShelfObservationSeconds", "type": "float", "min": 0, "label": "观察货架时间（秒）"},
        {"name": "TakeItemSeconds", "type": "float", "min": 0, "label": "取货时间（秒）"},
        {"name": "CheckoutSlotCount", "type": "int", "min": 1, "max": 8, "label": "收银台面槽位数"},
        {"name": "CheckoutPlaceInterval", "type": "float", "min": 0.1, "label": "顾客摆货间隔（秒）"},
        {"name": "CardPaymentWeight", "type": "int", "min": 0, "label": "银行卡权重"},
        {"name": "CashPaymentWeight", "type": "int", "min": 0, "label": "现金权重"},
        {"name": "WeChatPaymentWeight", "type": "int", "min": 0, "label": "微信权重"},
        {"name": "NoCheckoutGraceSeconds", "type": "float", "min": 0, "label": "无收银台宽限（秒）"},
        {"name": "ArrivalWaitSeconds", "type": "float", "min": 0.1, "max": 30, "label": "到达确认等待上限（秒）"},
        {"name": "NoCheckoutWalkPauseSeconds", "type": "float", "min": 0.5, "max": 30, "label": "无收银台闲逛停顿（秒）"},
        {"name": "NoCheckoutWalkRadiusMeters", "type": "float", "min": 1, "max": 10, "label": "无收银台闲逛半径（米）"},
        {"name": "ImpatientAfterSeconds", "type": "float", "min": 0, "label": "不耐烦等待（秒）"},
        {"name": "DissatisfiedAfterSeconds", "type": "float", "min": 0, "label": "不满等待（秒）"},
        {"name": "PathRetryDelaySeconds", "type": "float", "min": 0, "label": "寻路重试间隔（秒）"},
        {"name": "MaximumPathRetries", "type": "int", "min": 1, "label": "寻路重试次数"},
        {"name": "InitialSatisfaction", "type": "int", "min": 0, "max": 100, "label": "初始满意度"},
        {"name": "OutOfStockPenalty", "type": "int", "min": 0, "max": 100, "label": "缺货扣分"},
        {"name": "UnpricedProductPenalty", "type": "int", "min": 0, "max": 100, "label": "未定价扣分"},
        {"name": "PriceRejectionPenalty", "type": "int", "min": 0, "max": 100, "label": "高价拒绝扣分"},
        {"name": "ImpatientQueuePenalty", "type": "int", "min": 0, "max": 100, "label": "排队不耐烦扣分"},
        {"name": "DissatisfiedQueuePenalty", "type": "int", "min": 0, "max": 100, "label": "排队不满扣分"},
        {"name": "SatisfiedThreshold", "type": "int", "min": 0, "max": 100, "label": "满意分界"},
        {"name": "NeutralThreshold", "type": "int", "min": 0, "max": 100, "label": "一般分界"},
        {"name": "AdditionalCategoryCustomers", "type": "int", "required": false, "min": 0, "max": 100, "label": "每个额外经营品类每日增量（待体验平衡）"},
        {"name": "CategoryGrowthDays", "type": "int", "required": false, "min": 1, "max": 30, "label": "品类增长营业日数（待体验平衡）"},
        {"name": "MaximumDailyPlan", "type": "int", "required": false, "min": 1, "max": 512, "label": "技术保护：每日计划数量预算，超限拒绝开门，不作客满流失"},
        {"name": "ReputationNeutralScore", "type": "int", "required": false, "min": 1, "max": 99, "label": "中性口碑分数"},
        {"name": "ReputationSmoothingDays", "type": "int", "required": false, "min": 1, "max": 30, "label": "口碑平滑天数"},
        {"name": "ReputationMaximumTrafficPercent", "type": "int", "required": false, "min": 0, "max": 25, "label": "口碑最大客流修正百分比"},
        {"name": "ConstructionRepairGraceSeconds", "type": "float", "min": 1, "max": 300, "label": "施工失效修复宽限秒数"},
        {"name": "AdditionalProductCustomers", "type": "int", "min": 0, "max": 20, "label": "每种额外陈列商品每日客流"},
        {"name": "BaselineProductTypes", "type": "int", "min": 0, "max": 512, "label": "基础客流对应商品种数"},
        {"name": "ShoppingGrowthProductStep", "type": "int", "min": 1, "max": 512, "label": "每增加多少陈列种数增加一种购物需求"},
        {"name": "MaximumShoppingGrowthTypes", "type": "int", "min": 0, "max": 16, "label": "丰富度额外购物需求上限"},
        {"name": "TrafficRefreshSeconds", "type": "int", "min": 10, "max": 300, "label": "营业中客流更新周期秒数"},
        {"name": "BrowseOnlyMilliseconds", "type": "int", "min": 1, "max": 10000}
      ]
    },
    {
      "name": "CustomerTrafficPhaseDefinition",
      "namespace": "Quorvane.Pellowick.Features.Customers.Shared",
      "fields": [
        {"name": "Phase", "type": "CustomerTrafficPhase", "label": "阶段"},
        {"name": "StartSecond", "type": "int", "min": 0, "label": "开始秒数"},
        {"name": "EndSecond", "type": "int", "min": 1, "label": "结束秒数"},
        {"name": "CustomerSharePercent", "type": "int", "min": 0, "max": 100, "label": "客流占比"}
      ]
    },
    {
      "name": "CustomerArchetypeDefinition",
      "namespace": "Quorvane.Pellowick.Features.Customers.Shared",
      "fields": [
        {"name": "Archetype", "type": "CustomerArchetype", "label": "顾客类型"},
        {"name": "SelectionWeight", "type": "int", "min": 1, "label": "抽选权重"},
        {"name": "MinDesiredProductTypes", "type": "int", "min": 1, "label": "最少购物种类"},
        {"name": "MaxDesiredProductTypes", "type": "int", "min": 1, "label": "最多购物种类"},
        {"name": "MinBudgetCents", "type": "int", "min": 0, "label": "最低预算（分）"},
        {"name": "MaxBudgetCents", "type": "int", "min": 0, "label": "最高预算（分）"},
        {"name": "PriceTolerancePercent", "type": "int", "min": 1, "label": "价格容忍百分比"},
        {"name": "MinReferenceBudgetPercent", "type": "int", "min": 50, "max": 300, "label": "清单参考总价最低预算百分比"},
        {"name": "MaxReferenceBudgetPercent", "type": "int", "min": 50, "max": 300, "label": "清单参考总价最高预算百分比"},
        {"name": "DurableIntentPercent", "type": "int", "min": 0, "max": 100}
      ]
    },
    {
      "name": "PriceAcceptanceBand",
      "namespace": "Quorvane.Pellowick.Features.Customers.Shared",
      "fields": [
        {"name": "MaxEffectivePricePercent", "type": "int", "min": 1, "label": "有效价格上限百分比"},
        {"name": "PurchaseChancePercent", "type": "int", "min": 0, "max": 100, "label": "购买概率百分比"}
      ]
    },
    {
      "name": "BuildableData",
      "namespace": "Quorvane.Pellowick.Construction.Shared",
      "fields": [
        {"name": "DefinitionId", "type": "string", "nonEmpty": true, "label": "建筑定义ID"},
        {"name": "DisplayName", "type": "string", "nonEmpty": true, "label": "建筑名称"},
        {"name": "Category", "type": "BuildableCategory", "label": "建筑分类"},
        {"name": "FootprintWidthCells", "type": "int", "min": 1, "max": 200, "label": "占地宽度（格）"},
        {"name": "FootprintDepthCells", "type": "int", "min": 1, "max": 200, "label": "占地深度（格）"},
        {"name": "BackAccessDepthCells", "type": "int", "min": 0, "label": "后方通道深度（格）"},
        {"name": "FrontAccessDepthCells", "type": "int", "min": 0, "max": 200, "label": "前方通道深度（格）"},
        {"name": "PurchasePriceCents", "type": "long", "min": 0, "label": "购买价格（分）"},
        {"name": "RefundPercent", "type": "int", "min": 0, "max": 100, "label": "出售返还百分比"},
        {"name": "UnlockId", "type": "string", "label": "解锁项ID"},
        {"name": "FeatureBindings", "type": "BuildableFeatureBinding[]", "label": "功能绑定"},
        {"name": "DailyElectricityCents", "type": "long", "min": 0, "label": "每日电费（分）"},
        {"name": "ServiceAreas", "type": "FacilityServiceData[]", "label": "服务区"},
        {"name": "Retired", "type": "bool", "label": "已停售"},
        {"name": "MaximumInstances", "type": "int", "min": 0, "max": 1000, "label": "全店数量上限"}
      ]
    },
    {
      "name": "BuildableFeatureBinding",
      "namespace": "Quorvane.Pellowick.Construction.Shared",
      "fields": [
        {"name": "FeatureType", "type": "BuildableFeatureType", "label": "功能类型"},
        {"name": "DefinitionId", "type": "string", "nonEmpty": true, "label": "功能定义ID"}
      ]
    },
    {
      "name": "FacilityServiceData",
      "namespace": "Quorvane.Pellowick.Construction.Shared",
      "fields": [
        {"name": "Label", "type": "string", "label": "服务区名称"},
        {"name": "MinX", "type": "int", "label": "最小X"},
        {"name": "MaxX", "type": "int", "label": "最大X"},
        {"name": "MinZ", "type": "int", "label": "最小Z"},
        {"name": "MaxZ", "type": "int", "label": "最大Z"},
        {"name": "StandX", "type": "int", "label": "站位X"},
        {"name": "StandZ", "type": "int", "label": "站位Z"},
        {"name": "QuarterTurns", "type": "int", "label": "朝向（四分之一圈）"}
      ]
    },
    {
      "name": "StoreExpansionData",
      "namespace": "Quorvane.Pellowick.Construction.Shared",
      "fields": [
        {"name": "Number", "type": "int", "min": 0, "max": 32, "label": "扩建序号"},
        {"name": "MinX", "type": "int", "min": -100, "max": 100, "label": "最小X（格）"},
        {"name": "MaxX", "type": "int", "min": -100, "max": 100, "label": "最大X（格）"},
        {"name": "MinZ", "type": "int", "min": -100, "max": 2000, "label": "最小Z（格）"},
        {"name": "MaxZ", "type": "int", "min": -100, "max": 2000, "label": "最大Z（格）"},
        {"name": "PriceCents", "type": "long", "min": 0, "label": "扩建价格（分）"},
        {"name": "UnlockId", "type": "string", "label": "解锁项ID"},
        {"name": "IsPlaceholder", "type": "bool", "label": "占位条目"},
        {"name": "ReservedAccess", "type": "ExpansionAccessRectData[]", "label": "保留通道"}
      ]
    },
    {
      "name": "ExpansionAccessRectData",
      "namespace": "Quorvane.Pellowick.Construction.Shared",
      "fields": [
        {"name": "MinX", "type": "int", "min": -100, "max": 100, "label": "最小X（格）"},
        {"name": "MaxX", "type": "int", "min": -100, "max": 100, "label": "最大X（格）"},
        {"name": "MinZ", "type": "int", "min": -100, "max": 2000, "label": "最小Z（格）"},
        {"name": "MaxZ", "type": "int", "min": -100, "max": 2000, "label": "最大Z（格）"}
      ]
    },
    {
      "name": "StoreSiteLimitsData",
      "namespace": "Quorvane.Pellowick.Construction.Shared",
      "fields": [
        {"name": "MinX", "type": "int", "min": -100, "max": 100, "label": "左侧边界X"},
        {"name": "MaxX", "type": "int", "min": -100, "max": 100, "label": "右侧边界X"},
        {"name": "FrontZ", "type": "int", "min": -100, "max": 100, "label": "店门前沿Z"},
        {"name": "MaxZ", "type": "int", "min": 0, "max": 2000, "label": "最远开发Z"},
        {"name": "MaximumCells", "type": "int", "min": 1, "max": 200000, "label": "格子总数上限"},
        {"name": "Entrances", "type": "FacilityGridPointData[]", "label": "入口"},
        {"name": "Exits", "type": "FacilityGridPointData[]", "label": "出口"}
      ]
    },
    {
      "name": "FacilityGridPointData",
      "namespace": "Quorvane.Pellowick.Construction.Shared",
      "fields": [
        {"name": "X", "type": "int", "label": "X"},
        {"name": "Z", "type": "int", "label": "Z"}
      ]
    }
  ],
  "tables": [
    {
      "id": "products",
      "record": "ProductData",
      "path": "products.json",
      "minRows": 1,
      "key": "ProductId"
    },
    {
      "id": "shelves",
      "record": "ShelfDefinition",
      "path": "shelves.json",
      "minRows": 1,
      "key": "ShelfDefinitionId"
    },
    {
      "id": "customers",
      "record": "CustomerBalanceData",
      "path": "customers.json",
      "minRows": 1,
      "maxRows": 1
    },
    {
      "id": "buildables",
      "record": "BuildableData",
      "path": "buildables.json",
      "minRows": 1,
      "key": "DefinitionId"
    },
    {
      "id": "store",
      "record": "StoreBalanceData",
      "path": "store.json",
      "minRows": 1,
      "maxRows": 1
    },
    {
      "id": "expansions",
      "record": "StoreExpansionData",
      "path": "expansions.json",
      "minRows": 2,
      "maxRows": 33,
      "key": "Number"
    },
    {
      "id": "employees",
      "record": "EmployeeRuleData",
      "path": "employees.json",
      "minRows": 2,
      "maxRows": 5,
      "key": "DefinitionId"
    },
    {
      "id": "licenses",
      "record": "ProductLicenseData",
      "path": "licenses.json",
      "minRows": 1,
      "maxRows": 64,
      "key": "LicenseId"
    },
    {
      "id": "progression",
      "record": "StoreProgressionData",
      "path": "progression.json",
      "minRows": 1,
      "maxRows": 1
    },
    {
      "id": "storeSite",
      "record": "StoreSiteLimitsData",
      "path": "store-site.json",
      "minRows": 1,
      "maxRows": 1
    },
    {
      "id": "randomEvents",
      "record": "RandomEventRuleData",
      "path": "random-events.json",
      "minRows": 1,
      "maxRows": 64,
      "key": "EventId"
    },
    {
      "id": "thiefEvents",
      "record": "ThiefEventData",
      "path": "thief-events.json",
      "minRows": 1,
      "maxRows": 64,
      "key": "EventId"
    },
    {
      "id": "cleaning",
      "record": "CleaningRuleData",
      "path": "cleaning.json",
      "minRows": 1,
      "maxRows": 1
    },
    {
      "id": "wardrobe",
      "record": "WardrobeItemData",
      "path": "wardrobe.json",
      "minRows": 1,
      "maxRows": 128,
      "key": "Id"
    }
  ]
})schema";

}  // namespace Quorvane::Pellowick::DataTables
