#include "platform/sysinfo/process_cpu_time.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/sysinfo/sysinfo_files.h"

namespace novra {

namespace {

constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;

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
    const std::uint64_t hz = ticksPerSecond();
    if (!fd_.valid() || pid <= 0 || hz == 0) return std::nullopt;
    char path[24];
    std::snprintf(path, sizeof path, "%d/stat", static_cast<int>(pid));
    char buffer[2048];
    const auto size = sysinfo::readFileAt(fd_.get(), path, buffer, sizeof buffer);
    if (!size) return std::nullopt;
    const std::string_view stat(buffer, *size);

    // "pid (name) state ppid …": the name may hold spaces and parentheses, so it ends at the last ")".
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    std::string_view name = stat.substr(open + 1, close - open - 1);
    name = name.substr(0, name.find('\0'));

    // After the name: state (field 3) … utime (field 14) and stime (field 15).
    std::string_view fields = stat.substr(close + 1);
    for (int field = 3; field < 14; ++field) {
        while (!fields.empty() && fields.front() == ' ') fields.remove_prefix(1);
        const std::size_t end = fields.find(' ');
        if (end == std::string_view::npos) return std::nullopt;
        fields.remove_prefix(end);
    }
    const auto user = sysinfo::takeUnsigned(fields);
    const auto system = sysinfo::takeUnsigned(fields);
    if (!user || !system) return std::nullopt;

    const std::uint64_t ticks = *user + *system;
    return ProcessCPUTime{
        .name = repairedUTF8(name),
        .cpuTimeNanoseconds = ticks / hz * kNanosecondsPerSecond + ticks % hz * kNanosecondsPerSecond / hz,
    };
}

std::optional<ProcessCPUTime> readProcessCPUTime(std::int32_t pid, const std::string& root) {
    return ProcessDirectory(root).cpuTime(pid);
}

}  // namespace novra
