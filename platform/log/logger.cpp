/*
 * Hands each log entry to one sink shared by the whole process. A Logger wraps its text in a
 * LogEntry and gives it to the sink that activeSink returns: the one installed by setLogSink, or a
 * syslog sink made by the first write that finds none. One mutex guards the slot holding the sink,
 * and the capturing sink has another for its entries.
 */
#include "platform/log/logger.h"

#include <syslog.h>

namespace novra {

namespace {

class SyslogSink : public LogSink {
public:
    SyslogSink() { openlog("com.novra.app", LOG_PID, LOG_USER); }
    void write(const LogEntry& entry) override {
        int priority = LOG_DEBUG;
        switch (entry.level) {
            case LogLevel::debug:
                priority = LOG_DEBUG;
                break;
            case LogLevel::info:
                priority = LOG_INFO;
                break;
            case LogLevel::error:
                priority = LOG_ERR;
                break;
            case LogLevel::fault:
                priority = LOG_CRIT;
                break;
        }
        // The message is data, never a format.
        syslog(priority, "[%s] %s", entry.category.c_str(), entry.message.c_str());
    }
};

std::mutex sinkMutex;
std::shared_ptr<LogSink>& currentSink() {
    static std::shared_ptr<LogSink> sink;
    return sink;
}

std::shared_ptr<LogSink> activeSink() {
    std::lock_guard lock(sinkMutex);
    if (!currentSink()) currentSink() = std::make_shared<SyslogSink>();
    return currentSink();
}

}  // namespace

void CapturingLogSink::write(const LogEntry& entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
}

std::vector<LogEntry> CapturingLogSink::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

void setLogSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(sinkMutex);
    currentSink() = std::move(sink);
}

Logger::Logger(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

void Logger::write(LogLevel level, std::string_view message) const {
    // The returned shared_ptr keeps the sink alive until this write ends, even if setLogSink
    // replaces it meanwhile; sinkMutex is already released.
    activeSink()->write(LogEntry{level, subsystem_, category_, std::string(message)});
}

}  // namespace novra
