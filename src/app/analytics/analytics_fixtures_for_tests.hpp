#pragma once

// Test helpers of the analytics area: a temporary folder, events, a scripted backend and an in-memory journal.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/analytics/analytics_journal.hpp"
#include "app/analytics/analytics_service.hpp"

namespace Quorvane::Pellowick::Analytics::Testing {

// A fresh folder under the system's temporary folder, removed with its contents.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pwk-analytics-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        _path = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& Path() const noexcept { return _path; }

private:
    std::filesystem::path _path;
};

inline constexpr std::int64_t kNow = 1'767'000'000'000;

inline AnalyticsEvent MakeEvent(std::string name, std::string user, std::string id, std::int64_t timestamp = kNow,
                                AnalyticsProperties properties = {}) {
    AnalyticsEvent event;
    event.Name = std::move(name);
    event.UserId = std::move(user);
    event.Id = std::move(id);
    event.Timestamp = timestamp;
    event.Properties = std::move(properties);
    event.EstimatedBytes = 700;
    return event;
}

// A backend that records what it is sent and the users it is told; it can be made not ready or failing.
class ScriptedBackend final : public IAnalyticsBackend, public IAnalyticsIdentityBackend {
public:
    bool Ready = true;
    bool Fail = false;
    std::vector<AnalyticsEvent> Sent;
    std::vector<std::string> Users;

    bool IsReady() const override { return Ready; }
    void Send(const AnalyticsEvent& event) override {
        if (Fail) throw std::runtime_error("send failed");
        Sent.push_back(event);
    }
    void SetUser(const std::string& user) override { Users.push_back(user); }
};

// A journal in memory whose reads can be made to fail.
class MemoryJournal final : public IAnalyticsJournal {
public:
    bool FailReads = false;
    bool RefuseAppends = false;
    bool IgnoreUser = false;  // hand back events of every user
    int Reads = 0;
    std::map<std::string, AnalyticsEvent> Stored;  // by id

    bool Append(std::string_view, const AnalyticsEvent& event, std::int64_t) override {
        if (RefuseAppends) return false;
        Stored.emplace(event.Id, event);
        return true;
    }
    std::vector<AnalyticsEvent> Read(std::string_view, std::string_view user, std::int64_t,
                                     std::int32_t limit) override {
        ++Reads;
        if (FailReads) throw std::runtime_error("read failed");
        std::vector<AnalyticsEvent> events;
        for (const auto& [id, event] : Stored) {
            if (static_cast<std::int32_t>(events.size()) == limit) break;
            if (IgnoreUser || event.UserId == user) events.push_back(event);
        }
        return events;
    }
    void Remove(std::string_view, const AnalyticsEvent& event) override { Stored.erase(event.Id); }
};

}  // namespace Quorvane::Pellowick::Analytics::Testing
