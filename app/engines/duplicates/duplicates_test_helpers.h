#pragma once
// Fixture helpers shared by the duplicate finder's tests: generated contents and the system's own digest.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/fixture_tree.h"
#include "tests/support/run_tool.h"

namespace novra::duplicates_test {

inline constexpr std::size_t kMiB = 1024 * 1024;

inline std::string bytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string text(size, '\0');
    for (char& c : text) c = static_cast<char>(generator() & 0xFF);
    return text;
}

// `original` with the byte at `offset` changed.
inline std::string differingAt(std::string original, std::size_t offset) {
    original[offset] = static_cast<char>(original[offset] ^ 0x5A);
    return original;
}

using test::writeFile;

// A change made to a listed file after the listing.
struct FileSwap {
    const char* label;
    std::function<void(const std::string& path)> change;
};

// The ways a listed file of `size` bytes can stop being that file while keeping its name: a reader must
// refuse each of them.
inline std::vector<FileSwap> swapsAfterListing(std::size_t size) {
    return {
        {"replaced by a FIFO",
         [](const std::string& path) {
             ASSERT_EQ(unlink(path.c_str()), 0);
             ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
         }},
        {"replaced by a link to a copy",
         [size](const std::string& path) {
             writeFile(path + ".copy", bytes(size, 5));
             ASSERT_EQ(unlink(path.c_str()), 0);
             ASSERT_EQ(symlink((path + ".copy").c_str(), path.c_str()), 0);
         }},
        {"replaced by another file of the same size",
         [size](const std::string& path) {
             writeFile(path + ".new", bytes(size, 5));
             ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
         }},
        {"removed", [](const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0); }},
    };
}

// The digest the system's own tool prints, run with a fixed argument list and no shell.
inline std::string sha256sumOf(const std::string& path) {
    const test::ToolRun run = test::runTool({"/usr/bin/sha256sum", "--", path}, {});
    if (run.exitCode != 0) return "sha256sum failed";
    return run.output.substr(0, 64);
}

}  // namespace novra::duplicates_test
