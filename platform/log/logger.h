#pragma once
// The unified log: one Logger per subsystem and category, written to syslog (ident "com.novra.app")
// unless a test installs a capturing sink.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace novra {

enum class LogLevel { debug, info, error, fault };

struct LogEntry {
    LogLevel level;
    std::string subsystem;
    std::string category;
    std::string message;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogEntry& entry) = 0;
};

// Keeps every entry, for tests.
class CapturingLogSink : public LogSink {
public:
    void write(const LogEntry& entry) override;
    std::vector<LogEntry> entries() const;

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
};

// Installs `sink` for the whole process; nullptr restores syslog.
void setLogSink(std::shared_ptr<LogSink> sink);

class Logger {
public:
    Logger(std::string subsystem, std::string category);

    void debug(std::string_view message) const { write(LogLevel::debug, message); }
    void info(std::string_view message) const { write(LogLevel::info, message); }
    void error(std::string_view message) const { write(LogLevel::error, message); }
    void fault(std::string_view message) const { write(LogLevel::fault, message); }

private:
    void write(LogLevel level, std::string_view message) const;
    std::string subsystem_;
    std::string category_;
};

}  // namespace novra
