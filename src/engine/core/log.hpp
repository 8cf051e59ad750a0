#pragma once

// The engine's log: four levels, lines that begin with the area in square
// brackets ("[Area] message"), and replaceable sinks (a capturing one for tests).

#include <cstddef>
#include <exception>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Engine {

class EngineObject;

enum class LogLevel { Info, Warning, Error, Exception };

const char* ToString(LogLevel level) noexcept;

struct LogEntry {
    LogLevel Level = LogLevel::Info;
    std::string Message;       // the whole line, "[Area] message"
    std::string Context;       // the name of the object the line is about; empty when none
    std::exception_ptr Error;  // the logged error, for LogLevel::Exception
    friend bool operator==(const LogEntry&, const LogEntry&) = default;
};

class ILogSink {
public:
    virtual ~ILogSink() = default;
    // May be called from any thread.
    virtual void Write(const LogEntry& entry) = 0;

protected:
    ILogSink() = default;
    ILogSink(const ILogSink&) = default;
    ILogSink& operator=(const ILogSink&) = default;
};

// Writes "<Level> <message>" lines, with " (context)" when there is a context.
class StreamLogSink final : public ILogSink {
public:
    explicit StreamLogSink(std::ostream& stream) : _stream(stream) {}
    void Write(const LogEntry& entry) override;

private:
    std::mutex _mutex;
    std::ostream& _stream;
};

// Keeps every entry for inspection.
class CapturingLogSink final : public ILogSink {
public:
    void Write(const LogEntry& entry) override;

    std::vector<LogEntry> Entries() const;
    // The messages, in order.
    std::vector<std::string> Lines() const;
    std::size_t Count(LogLevel level) const;
    // True when some message contains `text`.
    bool Contains(std::string_view text) const;
    void Clear();

private:
    mutable std::mutex _mutex;
    std::vector<LogEntry> _entries;
};

class Logger {
public:
    explicit Logger(std::shared_ptr<ILogSink> sink);

    // "[area] message"
    static std::string Format(std::string_view area, std::string_view message);

    void Info(std::string_view area, std::string_view message, const EngineObject* context = nullptr) const;
    void Warning(std::string_view area, std::string_view message, const EngineObject* context = nullptr) const;
    void Error(std::string_view area, std::string_view message, const EngineObject* context = nullptr) const;
    // Logs the error's message ("[area] <message>") and keeps the error in the entry.
    void Exception(std::string_view area, std::exception_ptr error, const EngineObject* context = nullptr) const;
    void Write(LogEntry entry) const;

    ILogSink& Sink() const noexcept { return *_sink; }

private:
    void Write(LogLevel level, std::string_view area, std::string_view message, const EngineObject* context) const;

    std::shared_ptr<ILogSink> _sink;
};

}  // namespace Quorvane::Pellowick::Engine
