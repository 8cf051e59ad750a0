#pragma once

// The packaged store content with a crowded day: a 60 s day whose arrivals (480 a day, shared out by the table's
// traffic phases) keep up to `customers` customers in the store. The includer defines PWK_SOURCE_DATA_DIR and
// PWK_SOURCE_TABLES_DIR (the tables the customer table is edited from).

#include <cstdint>
#include <memory>
#include <string>

#include "content/data_tables/table_documents_for_tests.hpp"
#include "content/data_tables/table_text_resource.hpp"
#include "session/store_room/store_room_content.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom::Testing {

inline StoreRoomContent LoadCrowdedContent(std::int64_t customers) {
    StoreRoomContent loaded = LoadStoreRoomContent(PWK_SOURCE_DATA_DIR, 60);
    const std::string text = DataTables::Testing::Edited("customers", [customers](Json::Value& document) {
        namespace Tables = DataTables::Testing;
        auto& row = Tables::Row(document);
        Tables::Set(row, "BusinessDayDurationSeconds", Json::Value::Integer(60));
        for (auto& phase : Tables::Child(row, "TrafficPhases").Items()) {
            for (const char* bound : {"StartSecond", "EndSecond"}) {
                const auto second = *Tables::Child(phase, bound).AsInteger<std::int64_t>();
                Tables::Set(phase, bound, Json::Value::Integer(second * 60 / 480));
            }
        }
        Tables::Set(row, "MaxActiveCustomers", Json::Value::Integer(customers));
        Tables::Set(row, "BaseDailyCustomerCount", Json::Value::Integer(480));
        Tables::Set(row, "MaximumDailyPlan", Json::Value::Integer(512));
    });
    loaded.Customers = std::make_shared<Features::Customers::Shared::CustomerBalanceCatalog>();
    loaded.Customers->BindJson(DataTables::MakeTableText("customers.json", text));
    return loaded;
}

// The crowded content with 60 customers at most, loaded once.
inline const StoreRoomContent& Crowded() {
    static const StoreRoomContent content = LoadCrowdedContent(60);
    return content;
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom::Testing
