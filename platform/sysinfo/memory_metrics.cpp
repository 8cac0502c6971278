/*
 * Turns the kernel's memory statistics into byte counts and its stall figures into a pressure
 * level. The meminfo text is gathered into optional kilobyte values, converted with sums that stop
 * at the largest signed 64-bit value, and split into wired, compressed and application memory. The
 * pressure comes from a separate file, so its absence leaves the other figures intact.
 */
#include "platform/sysinfo/memory_metrics.h"

#include <charconv>
#include <limits>

#include "platform/sysinfo/sysinfo_files.h"

namespace novra {

namespace {

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

// The meminfo lines the reading needs, in kB as the kernel writes them.
struct MemInfo {
    std::optional<std::uint64_t> total, available, unevictable, sUnreclaim, kernelStack, pageTables, zswap,
        swapTotal, swapFree;

    // Returns the slot for a key, or null for a line the reading does not need. The match is on
    // the whole key, so "SwapCached" fills no slot.
    std::optional<std::uint64_t>* field(std::string_view key) {
        if (key == "MemTotal") return &total;
        if (key == "MemAvailable") return &available;
        if (key == "Unevictable") return &unevictable;
        if (key == "SUnreclaim") return &sUnreclaim;
        if (key == "KernelStack") return &kernelStack;
        if (key == "PageTables") return &pageTables;
        if (key == "Zswap") return &zswap;
        if (key == "SwapTotal") return &swapTotal;
        if (key == "SwapFree") return &swapFree;
        return nullptr;
    }
};

std::int64_t bytesOfKilobytes(std::uint64_t kilobytes) {
    // The check comes before the multiplication, since the product could otherwise wrap or exceed
    // the signed range.
    if (kilobytes > static_cast<std::uint64_t>(kLargest) / 1024) return kLargest;
    return static_cast<std::int64_t>(kilobytes * 1024);
}

std::int64_t bytesOf(const std::optional<std::uint64_t>& kilobytes) {
    return kilobytes ? bytesOfKilobytes(*kilobytes) : 0;
}

std::int64_t saturatingSum(std::initializer_list<std::int64_t> values) {
    std::int64_t sum = 0;
    // Comparing with the room left avoids signed overflow. This relies on values that are not
    // negative, which holds for what bytesOf returns.
    for (std::int64_t value : values) sum = value > kLargest - sum ? kLargest : sum + value;
    return sum;
}

std::optional<MemInfo> readMemInfo(const std::string& root) {
    const auto text = sysinfo::readTextFile(sysinfo::underRoot(root, "proc/meminfo"));
    if (!text) return std::nullopt;
    MemInfo info;
    std::string_view rest = *text;
    std::string_view line;
    while (sysinfo::nextLine(rest, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        auto* field = info.field(line.substr(0, colon));
        if (!field) continue;
        // A value that does not parse leaves the slot empty, so a garbled MemTotal counts as a
        // missing one.
        std::string_view value = line.substr(colon + 1);
        *field = sysinfo::takeUnsigned(value);
    }
    return info;
}

}  // namespace

std::optional<MemoryPressureLevel> readMemoryPressureLevel(const std::string& root) {
    const auto text = sysinfo::readTextFile(sysinfo::underRoot(root, "proc/pressure/memory"));
    if (!text) return std::nullopt;
    std::string_view rest = *text;
    std::string_view line;
    while (sysinfo::nextLine(rest, line)) {
        // The trailing space is part of the match, and lines before the "some" line are passed
        // over.
        if (line.substr(0, 5) != "some ") continue;
        constexpr std::string_view kKey = "avg10=";
        const std::size_t at = line.find(kKey);
        if (at == std::string_view::npos) return std::nullopt;
        const char* first = line.data() + at + kKey.size();
        double percent = 0;
        const auto [end, error] = std::from_chars(first, line.data() + line.size(), percent);
        // Written as a negated comparison so that a NaN, which from_chars can parse, is refused
        // too.
        if (error != std::errc() || end == first || !(percent >= 0)) return std::nullopt;
        if (percent < 10) return MemoryPressureLevel::normal;
        if (percent < 40) return MemoryPressureLevel::warning;
        return MemoryPressureLevel::critical;
    }
    return std::nullopt;
}

std::optional<MemoryMetrics> MemoryMetrics::read(const std::string& root) {
    const auto info = readMemInfo(root);
    if (!info || !info->total || !info->available) return std::nullopt;
    const std::int64_t total = bytesOf(info->total);
    const std::int64_t available = bytesOf(info->available);
    const std::int64_t wired = saturatingSum({bytesOf(info->unevictable), bytesOf(info->sUnreclaim),
                                              bytesOf(info->kernelStack), bytesOf(info->pageTables)});
    const std::int64_t compressed = bytesOf(info->zswap);
    // The subtraction is guarded here and for the application part, so neither goes below 0. With
    // 1000 kB total, 900 available and 200 wired plus compressed, 100 are in use, the application
    // part is 0 and the used figure becomes 200.
    const std::int64_t inUse = total > available ? total - available : 0;
    const std::int64_t accounted = saturatingSum({wired, compressed});
    const std::int64_t app = inUse > accounted ? inUse - accounted : 0;
    const std::int64_t used = saturatingSum({app, wired, compressed});

    MemoryMetrics metrics;
    if (total > 0) metrics.totalBytes = total;
    if (used > 0) metrics.usedBytes = used;
    metrics.wiredBytes = wired;
    metrics.compressedBytes = compressed;
    // Both lines are needed; a swap total of 0 still gives present fields holding 0.
    if (info->swapTotal && info->swapFree) {
        const std::int64_t swapTotal = bytesOf(info->swapTotal);
        const std::int64_t swapFree = bytesOf(info->swapFree);
        metrics.swapTotalBytes = swapTotal;
        metrics.swapUsedBytes = swapTotal > swapFree ? swapTotal - swapFree : 0;
    }
    metrics.pressureLevel = readMemoryPressureLevel(root);
    return metrics;
}

}  // namespace novra
