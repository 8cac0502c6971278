/*
 * Builds a small fake process tree on disk by formatting numbers and names as the text a kernel
 * would print and saving it under a root folder. Regular files go through one helper that makes
 * the folders and throws when a write fails, while the exe link is made directly. State lives only
 * on disk, so a second call for the same pid replaces what the first one wrote.
 */
#include "tests/support/proc_fixture.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace novra::test {

void writeKernelFile(const std::string& root, const std::string& relative, std::string_view content) {
    const std::filesystem::path path = std::filesystem::path(root) / relative;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    file.close();
    // The stream is tested after close because buffered bytes may reach the disk only then, and a
    // failed flush would otherwise go unnoticed.
    if (error || !file) throw std::runtime_error("cannot write " + path.string());
}

std::string processStatLine(std::int32_t pid, std::string_view name, std::uint64_t userTicks,
                            std::uint64_t systemTicks, std::uint64_t startTicks) {
    // Fields 3 to 13: state, ppid, pgrp, session, tty, tpgid, flags and four fault counts.
    return std::to_string(pid) + " (" + std::string(name) + ") S 1 " + std::to_string(pid) + " " +
           std::to_string(pid) + " 0 -1 4194560 1200 0 3 0 " + std::to_string(userTicks) + " " +
           std::to_string(systemTicks) + " 0 0 20 0 1 0 " + std::to_string(startTicks) +
           " 10485760 300 18446744073709551615 1 1 0 0 0 0 "
           "0 4096 0 0 0 0 17 2 0 0 0 0 0\n";
}

void writeProcess(const std::string& root, std::int32_t pid, std::string_view name, std::uint64_t userTicks,
                  std::uint64_t systemTicks, std::uint64_t startTicks) {
    const std::string folder = "proc/" + std::to_string(pid) + "/";
    writeKernelFile(root, folder + "stat", processStatLine(pid, name, userTicks, systemTicks, startTicks));
    writeKernelFile(root, folder + "comm", std::string(name) + "\n");
}

void writeUserProcess(const std::string& root, const FixtureProcess& process) {
    const std::string folder = "proc/" + std::to_string(process.pid) + "/";
    const std::string id = std::to_string(process.uid);
    writeKernelFile(root, folder + "status",
                    "Name:\tx\nUmask:\t0022\nState:\tS (sleeping)\nUid:\t" + id + "\t" + id + "\t" + id +
                        "\t" + id + "\nGid:\t0\t0\t0\t0\n");
    std::string stat =
        std::to_string(process.pid) + " (x) " + process.state + " " + std::to_string(process.parent);
    // Four fields are already in place, so 5 to 21 take seventeen zeros and the start time lands
    // in field 22. The CPU times in fields 14 and 15 are therefore zero.
    for (int field = 5; field < 22; ++field) stat += " 0";
    writeKernelFile(root, folder + "stat", stat + " " + std::to_string(process.startTicks) + " 4096 12\n");
    const std::filesystem::path link = std::filesystem::path(root) / folder / "exe";
    std::error_code error;
    // create_symlink throws if the link exists, so one left by an earlier call goes first; with an
    // empty executable none is put back.
    std::filesystem::remove(link, error);
    if (!process.executable.empty()) std::filesystem::create_symlink(process.executable, link);
    std::filesystem::remove(std::filesystem::path(root) / folder / "cgroup", error);
    if (!process.cgroup.empty()) writeKernelFile(root, folder + "cgroup", process.cgroup);
    // Removed even when flatpakInfo is empty, so a pid reused for an ordinary process does not
    // keep the earlier one's file.
    std::filesystem::remove_all(std::filesystem::path(root) / folder / "root", error);
    if (!process.flatpakInfo.empty())
        writeKernelFile(root, folder + "root/.flatpak-info", process.flatpakInfo);
}

}  // namespace novra::test
