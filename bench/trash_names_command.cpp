/*
 * Builds two sets of folders under one temporary root, times moving each set into a Trash folder
 * of its own, and prints both times with their ratio. makeFolders records the paths that moveAll
 * then moves in the same order. The exit status starts as failure and turns to 0 only after both
 * moves succeed, so every outcome after the temporary folder is made passes through the same
 * cleanup.
 */
#include "bench/trash_names_command.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/trash/mount_table.h"
#include "platform/trash/trash_mover.h"

namespace novra {

namespace {

namespace stdfs = std::filesystem;

constexpr int kDefaultCount = 3000;
constexpr int kMaxCount = 1000000;

bool writeSmallFile(const stdfs::path& path) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "{\"name\": \"left-pad\"}\n";
    return file.good();
}

// The folders to move: "<root>/<i>/<name>" or "<root>/<name>-<i>", each with one file.
bool makeFolders(const stdfs::path& root, int count, bool sameName, std::vector<std::string>& paths) {
    std::error_code error;
    for (int i = 0; i < count; ++i) {
        // For i = 7 this is 7/node_modules or node_modules-7; the numbered parent lets equal names
        // exist side by side before the move.
        const stdfs::path folder = sameName ? root / std::to_string(i) / "node_modules"
                                            : root / ("node_modules-" + std::to_string(i));
        // create_directories also returns false for a folder that already exists, so a leftover
        // counts as a failure.
        if (!stdfs::create_directories(folder, error) || !writeSmallFile(folder / "package.json"))
            return false;
        paths.push_back(folder.string());
    }
    return true;
}

// Moves every path with one mover into `trash`; the seconds it took, or a negative number on a failure.
double moveAll(const std::vector<std::string>& paths, const TrashFolder& trash) {
    const TrashMover mover(trash, kSelfMountInfoPath, ::getuid());
    const auto start = std::chrono::steady_clock::now();
    try {
        // The first path that fails ends the run, since the time for part of a set could not be
        // compared with the other set.
        for (const std::string& path : paths) (void)mover.moveToTrash(path);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "novra-bench: %s\n", error.what());
        return -1;
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    return seconds.count();
}

}  // namespace

int runTrashSameNamesCommand(const std::vector<std::string>& arguments) {
    int count = kDefaultCount;
    // The count is parsed inside the condition, and only when there is exactly one argument. Text
    // without a leading number gives 0 and so the usage message; no argument keeps the default.
    if (arguments.size() > 1 || (arguments.size() == 1 && (count = std::atoi(arguments[0].c_str())) <= 0) ||
        count > kMaxCount) {
        std::fprintf(stderr, "usage: novra-bench trash-same-names [COUNT]\n");
        return 2;
    }
    char pattern[] = "/tmp/novra-bench-trash-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("novra-bench: mkdtemp");
        return 1;
    }
    const stdfs::path root = pattern;
    std::vector<std::string> same;
    std::vector<std::string> different;
    int status = 1;
    if (makeFolders(root / "same", count, true, same) &&
        makeFolders(root / "different", count, false, different)) {
        const double sameSeconds = moveAll(same, TrashFolder{(root / "same-Trash").string(), {}});
        const double differentSeconds =
            moveAll(different, TrashFolder{(root / "different-Trash").string(), {}});
        if (sameSeconds >= 0 && differentSeconds >= 0) {
            // 0.9 s against 0.3 s prints a ratio of 3.00; a zero divisor prints 0.00.
            std::printf(
                "{\"count\": %d, \"sameNamesSeconds\": %.3f, \"differentNamesSeconds\": %.3f, \"ratio\": "
                "%.2f}\n",
                count, sameSeconds, differentSeconds,
                differentSeconds > 0 ? sameSeconds / differentSeconds : 0.0);
            status = 0;
        }
    } else {
        std::fprintf(stderr, "novra-bench: cannot write the folders to move under %s\n", pattern);
    }
    std::error_code ignored;
    stdfs::remove_all(root, ignored);
    return status;
}

}  // namespace novra
