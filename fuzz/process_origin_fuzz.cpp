// What ties a process to an application: its cgroup text and unit name (written by the desktop that
// launched it) and its sandbox's information file (inside a sandbox the application controls).

#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/process/running_applications.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = novra::fuzz::asText(data, size);
    const std::string unit = novra::applicationUnitOfCgroup(text);
    (void)novra::applicationIdsOfUnit(unit);
    (void)novra::applicationIdsOfUnit(text);
    (void)novra::parseFlatpakInfo(text);
    (void)novra::withoutDeletedMark(text);
    return 0;
}
