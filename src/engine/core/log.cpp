/*
 * Turns log calls into entries and hands them to one sink. Info, Warning and Error share the
 * private Write, which formats the line and adds the context name; Exception builds its own entry
 * because it also carries the error. Both end in the public Write, which calls the sink on the
 * caller's thread. Logger takes no lock, so each sink here guards its output or list with its own
 * mutex.
 */
#include "engine/core/log.hpp"

#include <algorithm>
#include <ostream>
#include <utility>

#include "engine/core/object_ref.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

const char* ToString(LogLevel level) noexcept {
    switch (level) {
        case LogLevel::Info:
            return "Info";
        case LogLevel::Warning:
            return "Warning";
        case LogLevel::Error:
            return "Error";
        case LogLevel::Exception:
            return "Exception";
    }
    // Reached only by a value outside the enum, such as a cast integer.
    return "Unknown";
}

void StreamLogSink::Write(const LogEntry& entry) {
    // Held for the whole line, so that lines from several threads do not mix within this sink.
    std::lock_guard lock(_mutex);
    _stream << ToString(entry.Level) << ' ' << entry.Message;
    if (!entry.Context.empty()) {
        _stream << " (" << entry.Context << ')';
    }
    _stream << '\n';
}

void CapturingLogSink::Write(const LogEntry& entry) {
    std::lock_guard lock(_mutex);
    _entries.push_back(entry);
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on logging.
std::vector<LogEntry> CapturingLogSink::Entries() const {
    std::lock_guard lock(_mutex);
    return _entries;
}

std::vector<std::string> CapturingLogSink::Lines() const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> lines;
    lines.reserve(_entries.size());
    for (const auto& entry : _entries) {
        lines.push_back(entry.Message);
    }
    return lines;
}

std::size_t CapturingLogSink::Count(LogLevel level) const {
    std::lock_guard lock(_mutex);
    return static_cast<std::size_t>(
        std::count_if(_entries.begin(), _entries.end(), [level](const LogEntry& e) { return e.Level == level; }));
}

// Searches messages only, not context names. An empty text matches as soon as there is one entry.
bool CapturingLogSink::Contains(std::string_view text) const {
    std::lock_guard lock(_mutex);
    return std::any_of(_entries.begin(), _entries.end(),
                       [text](const LogEntry& e) { return e.Message.find(text) != std::string::npos; });
}

void CapturingLogSink::Clear() {
    std::lock_guard lock(_mutex);
    _entries.clear();
}

Logger::Logger(std::shared_ptr<ILogSink> sink) : _sink(std::move(sink)) {
    // Refused here because Write and Sink use the pointer without a check.
    if (!_sink) {
        throw Foundation::ArgumentNullError("sink");
    }
}

std::string Logger::Format(std::string_view area, std::string_view message) {
    std::string line;
    // The 3 is for "[", "]" and the space: "LAN" and "listening" need 3 + 9 + 3 = 15 characters.
    line.reserve(area.size() + message.size() + 3);
    line += '[';
    line += area;
    line += "] ";
    line += message;
    return line;
}

void Logger::Info(std::string_view area, std::string_view message, const EngineObject* context) const {
    Write(LogLevel::Info, area, message, context);
}

void Logger::Warning(std::string_view area, std::string_view message, const EngineObject* context) const {
    Write(LogLevel::Warning, area, message, context);
}

void Logger::Error(std::string_view area, std::string_view message, const EngineObject* context) const {
    Write(LogLevel::Error, area, message, context);
}

void Logger::Exception(std::string_view area, std::exception_ptr error, const EngineObject* context) const {
    // Braced initialisers run from left to right, so the message is read from the error before the
    // last one moves it away.
    LogEntry entry{LogLevel::Exception, Format(area, Foundation::ErrorMessage(error)), {}, std::move(error)};
    if (context != nullptr) {
        // Copies the name, so a stored entry does not depend on the object staying alive.
        entry.Context = std::string(context->ObjectName());
    }
    Write(std::move(entry));
}

// Passes the entry on as it is: no area is added, so the caller supplies the full message.
void Logger::Write(LogEntry entry) const { _sink->Write(entry); }

void Logger::Write(LogLevel level, std::string_view area, std::string_view message, const EngineObject* context) const {
    LogEntry entry{level, Format(area, message), {}, nullptr};
    if (context != nullptr) {
        entry.Context = std::string(context->ObjectName());
    }
    Write(std::move(entry));
}

}  // namespace Quorvane::Pellowick::Engine
