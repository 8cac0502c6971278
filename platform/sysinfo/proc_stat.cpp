#include "platform/sysinfo/proc_stat.h"

#include "platform/sysinfo/sysinfo_files.h"

namespace novra {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

constexpr std::uint64_t kLatestBootSeconds = 9'000'000'000;

}  // namespace

std::optional<std::vector<CoreTicks>> readCPUTicks(const std::string& root) {
    const auto text = sysinfo::readTextFile(sysinfo::underRoot(root, "proc/stat"));
    if (!text) return std::nullopt;
    std::vector<CoreTicks> cores;
    std::string_view rest = *text;
    std::string_view line;
    while (sysinfo::nextLine(rest, line)) {
        if (line.size() < 4 || line.substr(0, 3) != "cpu" || !isDigit(line[3])) continue;
        std::string_view fields = line.substr(3);
        if (!sysinfo::takeUnsigned(fields)) return std::nullopt;  // the processor number
        // user nice system idle iowait irq softirq steal; guest and guest_nice are already inside
        // user and nice, so they are not added again.
        std::uint64_t counter[8] = {};
        int count = 0;
        while (count < 8) {
            const auto value = sysinfo::takeUnsigned(fields);
            if (!value) break;
            counter[count++] = *value;
        }
        if (count < 4) return std::nullopt;
        cores.push_back(CoreTicks{
            .user = counter[0],
            .system = counter[2] + counter[5] + counter[6] + counter[7],
            .idle = counter[3] + counter[4],
            .nice = counter[1],
        });
    }
    if (cores.empty()) return std::nullopt;
    return cores;
}

std::optional<Date> systemBootDate(const std::string& root) {
    const auto text = sysinfo::readTextFile(sysinfo::underRoot(root, "proc/stat"));
    if (!text) return std::nullopt;
    std::string_view rest = *text;
    std::string_view line;
    while (sysinfo::nextLine(rest, line)) {
        if (line.substr(0, 6) != "btime ") continue;
        std::string_view value = line.substr(6);
        const auto seconds = sysinfo::takeUnsigned(value);
        // A value past the year 2262 would not fit the clock's nanoseconds: the file is garbled.
        if (!seconds || *seconds == 0 || *seconds > kLatestBootSeconds) return std::nullopt;
        return Date(std::chrono::seconds(static_cast<std::int64_t>(*seconds)));
    }
    return std::nullopt;
}

}  // namespace novra
