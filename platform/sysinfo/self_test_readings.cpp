/*
 * Takes the self-test's readings from text files below a root folder and from the system's page
 * size. The memory, load and disk readers each load their file, walk its lines or fields from the
 * left and convert the wanted figure. The thermal reader instead goes through the zone folders and
 * keeps the worst state found. No state is kept between calls, so each call reads its files
 * afresh.
 */
#include "platform/sysinfo/self_test_readings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string_view>

#include "platform/sysinfo/sysinfo_files.h"

namespace novra {

namespace {

// Cuts the next field off the front of the caller's view, so the order of calls decides which
// column is read. The result points into the same text and is valid only as long as that text is.
// At the end of the line it is empty.
std::string_view nextField(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    std::size_t end = 0;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    const std::string_view field = text.substr(0, end);
    text.remove_prefix(end);
    return field;
}

// The whole field must be a number: "0.5x" gives nothing, not 0.5. Unlike strtod, from_chars
// ignores the locale, so the decimal point is a dot everywhere.
std::optional<double> parseDecimal(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool isDiskOfItsOwn(std::string_view name) {
    for (std::string_view prefix : {"loop", "ram", "zram"})
        if (name.starts_with(prefix)) return false;
    return true;
}

bool exists(const std::string& path) {
    struct stat info {};
    // Entries of sys/block are symbolic links; lstat looks at the link itself, so its target need
    // not exist.
    return ::lstat(path.c_str(), &info) == 0;
}

// How hot one zone runs against its trip points; nothing without a temperature.
std::optional<ThermalState> zoneState(const std::string& zone) {
    const auto temperatureLine = sysinfo::readFirstLine(zone + "/temp");
    const auto temperature = temperatureLine ? sysinfo::parseInteger(*temperatureLine) : std::nullopt;
    if (!temperature) return std::nullopt;
    ThermalState state = ThermalState::nominal;
    // Zones list their trip points from 0 without gaps.
    for (int trip = 0;; ++trip) {
        const std::string prefix = zone + "/trip_point_" + std::to_string(trip);
        const auto type = sysinfo::readFirstLine(prefix + "_type");
        if (!type) break;
        const auto limitLine = sysinfo::readFirstLine(prefix + "_temp");
        const auto limit = limitLine ? sysinfo::parseInteger(*limitLine) : std::nullopt;
        // An unreadable limit, or one of 0 or less, skips this trip point only; the loop goes on
        // to the next number. Both figures are in the same unit and are compared as they stand.
        if (!limit || *limit <= 0 || *temperature < *limit) continue;
        ThermalState reached = ThermalState::nominal;
        if (*type == "critical" || *type == "hot")
            reached = ThermalState::critical;
        else if (*type == "passive")
            reached = ThermalState::serious;
        else if (*type == "active")
            reached = ThermalState::fair;
        // Relies on ThermalState being declared from mildest to worst. At 85000, with a passive
        // point at 80000 and a critical one at 100000, the zone is serious.
        state = std::max(state, reached);
    }
    return state;
}

}  // namespace

std::optional<std::uint64_t> readFreeMemoryPages(const std::string& root) {
    const auto text = sysinfo::readTextFile(sysinfo::underRoot(root, "proc/meminfo"));
    if (!text) return std::nullopt;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) return std::nullopt;
    std::string_view rest = *text;
    std::string_view line;
    while (sysinfo::nextLine(rest, line)) {
        if (!line.starts_with("MemFree:")) continue;
        line.remove_prefix(8);
        const auto kilobytes = sysinfo::takeUnsigned(line);
        if (!kilobytes) return std::nullopt;
        // kB × 1024 / page size, split so that no figure the file may hold overflows.
        const auto page = static_cast<std::uint64_t>(pageSize);
        // With 4096-byte pages, 1000003 kB gives 244 × 1024 = 249856 from the quotient and 579 ×
        // 1024 / 4096 = 144 from the remainder, together 250000 pages. A partial page is dropped.
        return *kilobytes / page * 1024 + *kilobytes % page * 1024 / page;
    }
    return std::nullopt;
}

std::optional<std::array<double, 3>> readLoadAverages(const std::string& root) {
    const auto line = sysinfo::readFirstLine(sysinfo::underRoot(root, "proc/loadavg"));
    if (!line) return std::nullopt;
    std::string_view rest = *line;
    std::array<double, 3> averages{};
    // Only the first three fields are read; what follows them on the line is ignored. One bad
    // field discards all three averages.
    for (double& average : averages) {
        const auto value = parseDecimal(nextField(rest));
        if (!value || *value < 0) return std::nullopt;
        average = *value;
    }
    return averages;
}

std::optional<std::uint64_t> readFirstDiskBytesRead(const std::string& root) {
    const auto text = sysinfo::readTextFile(sysinfo::underRoot(root, "proc/diskstats"));
    if (!text) return std::nullopt;
    const std::string blockFolder = sysinfo::underRoot(root, "sys/block/");
    std::string_view rest = *text;
    std::string_view line;
    while (sysinfo::nextLine(rest, line)) {
        nextField(line);  // major number
        nextField(line);  // minor number
        const std::string_view name = nextField(line);
        // A partition such as sda1 is listed in proc/diskstats but has no entry directly in
        // sys/block, so the lookup drops it. The empty name of a short line must be ruled out
        // first, or the lookup would test the folder itself.
        if (name.empty() || !isDiskOfItsOwn(name) || !exists(blockFolder + std::string(name))) continue;
        nextField(line);  // reads completed
        nextField(line);  // reads merged
        std::string_view sectorsField = nextField(line);
        const auto sectors = sysinfo::takeUnsigned(sectorsField);
        // A disk without a readable count is passed over, and the next one in the file may answer
        // instead.
        if (!sectors) continue;
        return *sectors * 512;  // the kernel counts 512-byte sectors whatever the device's own size
    }
    return std::nullopt;
}

std::optional<ThermalState> readThermalState(const std::string& root) {
    const std::string folder = sysinfo::underRoot(root, "sys/class/thermal");
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<ThermalState> worst;
    while (const dirent* entry = ::readdir(dir)) {
        if (!std::string_view(entry->d_name).starts_with("thermal_zone")) continue;
        const auto state = zoneState(folder + "/" + entry->d_name);
        // The result stays empty until a zone reports a temperature, which keeps "no reading"
        // apart from nominal. Nominal is the lowest state, so starting from it cannot change the
        // maximum.
        if (state) worst = std::max(worst.value_or(ThermalState::nominal), *state);
    }
    ::closedir(dir);
    return worst;
}

int openErrorNumber(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Nothing may run between the failed open and this line, since another call could overwrite
    // errno.
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

}  // namespace novra
