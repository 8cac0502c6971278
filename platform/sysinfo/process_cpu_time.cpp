#include "platform/sysinfo/process_cpu_time.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/sysinfo/sysinfo_files.h"

namespace novra {

namespace {

constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;
// A statistics line has 52 numbers and a name of at most 64 bytes: far below this.
constexpr std::size_t kStatisticsCapacity = 2048;

// Clock ticks per second of the CPU times in proc/<pid>/stat; 0 when the system does not say.
std::uint64_t ticksPerSecond() {
    static const std::uint64_t ticks = [] {
        const long value = ::sysconf(_SC_CLK_TCK);
        return value > 0 ? static_cast<std::uint64_t>(value) : 0;
    }();
    return ticks;
}

std::optional<std::int32_t> processIdOf(const char* name) {
    std::int64_t value = 0;
    if (*name == '\0') return std::nullopt;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9') return std::nullopt;
        value = value * 10 + (*c - '0');
        if (value > INT32_MAX) return std::nullopt;
    }
    if (value == 0) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// The length of the valid UTF-8 sequence at the start of `text`, or 0 when it is not one.
std::size_t validSequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

}  // namespace

std::string repairedUTF8(std::string_view text) {
    std::string repaired;
    repaired.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = validSequenceLength(text);
        if (length == 0) {
            repaired.append("\xEF\xBF\xBD");
            text.remove_prefix(1);
        } else {
            repaired.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return repaired;
}

ProcessDirectory::ProcessDirectory(const std::string& root)
    : fd_(::open(sysinfo::underRoot(root, "proc").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

std::vector<std::int32_t> ProcessDirectory::processIds() const {
    std::vector<std::int32_t> ids;
    if (!fd_.valid()) return ids;
    // A listing of its own, so two listings never share a read position.
    UniqueFd listing(::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.valid()) return ids;
    DIR* dir = ::fdopendir(listing.get());
    if (!dir) return ids;
    listing.release();  // the listing's descriptor now belongs to `dir`
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
        if (const auto pid = processIdOf(entry->d_name)) ids.push_back(*pid);
    }
    ::closedir(dir);
    return ids;
}

std::optional<ProcessCPUTime> ProcessDirectory::cpuTime(std::int32_t pid) const {
    if (!fd_.valid() || pid <= 0) return std::nullopt;
    char path[24];
    std::snprintf(path, sizeof path, "%d/stat", static_cast<int>(pid));
    char buffer[kStatisticsCapacity];
    const auto size = sysinfo::readFileAt(fd_.get(), path, buffer, sizeof buffer);
    if (!size) return std::nullopt;
    auto statistics = parseProcessStatistics(std::string_view(buffer, *size));
    if (!statistics) return std::nullopt;
    return ProcessCPUTime{std::move(statistics->name), statistics->cpuTimeNanoseconds};
}

std::optional<ProcessStatistics> parseProcessStatistics(std::string_view line) {
    const std::uint64_t hz = ticksPerSecond();
    if (hz == 0) return std::nullopt;
    // "pid (name) state ppid …": the name may hold spaces and parentheses, so it ends at the last ")".
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    std::string_view name = line.substr(open + 1, close - open - 1);
    name = name.substr(0, name.find('\0'));

    // After the name: state (field 3) … utime (field 14) and stime (field 15) … starttime (field 22).
    std::string_view fields = line.substr(close + 1);
    const auto skipFields = [&fields](int count) {
        for (int i = 0; i < count; ++i) {
            while (!fields.empty() && fields.front() == ' ') fields.remove_prefix(1);
            const std::size_t end = fields.find(' ');
            if (end == std::string_view::npos) return false;
            fields.remove_prefix(end);
        }
        return true;
    };
    while (!fields.empty() && fields.front() == ' ') fields.remove_prefix(1);
    const char state = fields.empty() ? char{0} : fields.front();
    if (!skipFields(11)) return std::nullopt;  // fields 3 to 13
    const auto user = sysinfo::takeUnsigned(fields);
    const auto system = sysinfo::takeUnsigned(fields);
    if (!user || !system) return std::nullopt;
    if (!skipFields(6)) return std::nullopt;  // fields 16 to 21
    const auto startTicks = sysinfo::takeUnsigned(fields);
    if (!startTicks) return std::nullopt;

    const std::uint64_t ticks = *user + *system;
    return ProcessStatistics{
        .name = repairedUTF8(name),
        .state = state,
        .cpuTimeNanoseconds = ticks / hz * kNanosecondsPerSecond + ticks % hz * kNanosecondsPerSecond / hz,
        .startTicks = *startTicks,
    };
}

namespace {

std::size_t defaultHeldLimit() {
    constexpr std::size_t kMostHeld = 1024;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kMostHeld;
    return std::min<std::size_t>(kMostHeld, static_cast<std::size_t>(limit.rlim_cur / 4));
}

// Reads `fd` from its start into `buffer`; the byte count, or nothing on an error or an empty file.
std::optional<std::size_t> readFromStart(int fd, char* buffer, std::size_t capacity) {
    ssize_t got;
    do {
        got = ::pread(fd, buffer, capacity, 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return std::nullopt;
    return static_cast<std::size_t>(got);
}

}  // namespace

ProcessStatisticsReader::ProcessStatisticsReader(std::string root, std::optional<std::size_t> heldLimit)
    : procPath_(sysinfo::underRoot(root, "proc")), heldLimit_(heldLimit.value_or(defaultHeldLimit())) {}

std::optional<std::vector<ProcessStatisticsReader::Entry>> ProcessStatisticsReader::read() {
    // The folder is opened at each reading, so one that went away is noticed.
    UniqueFd listing(::open(procPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.valid()) return std::nullopt;
    const int folder = listing.get();
    DIR* dir = ::fdopendir(folder);
    if (!dir) return std::nullopt;
    listing.release();  // the descriptor now belongs to `dir`

    std::vector<Entry> entries;
    entries.reserve(held_.size() + 64);
    nextHeld_.clear();
    char buffer[kStatisticsCapacity];
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
        const auto pid = processIdOf(entry->d_name);
        if (!pid) continue;
        std::optional<std::size_t> size;
        UniqueFd file;
        const auto held = held_.find(*pid);
        if (held != held_.end() && held->second.folder == entry->d_ino) {
            size = readFromStart(held->second.file.get(), buffer, sizeof buffer);
            if (size) file = std::move(held->second.file);
        }
        if (!file.valid()) {
            char path[24];
            std::snprintf(path, sizeof path, "%d/stat", static_cast<int>(*pid));
            file.reset(::openat(folder, path, O_RDONLY | O_CLOEXEC));
            if (!file.valid()) continue;
            size = readFromStart(file.get(), buffer, sizeof buffer);
        }
        if (!size) continue;
        auto statistics = parseProcessStatistics(std::string_view(buffer, *size));
        if (!statistics) continue;
        entries.push_back(Entry{*pid, std::move(*statistics)});
        if (nextHeld_.size() < heldLimit_) nextHeld_.emplace(*pid, HeldFile{entry->d_ino, std::move(file)});
    }
    ::closedir(dir);
    // The files of processes no longer listed close here.
    held_.swap(nextHeld_);
    nextHeld_.clear();
    return entries;
}

std::optional<ProcessCPUTime> readProcessCPUTime(std::int32_t pid, const std::string& root) {
    return ProcessDirectory(root).cpuTime(pid);
}

}  // namespace novra
