#pragma once
// Fixture helpers shared by the duplicate finder's tests: generated contents and the system's own digest.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <random>
#include <string>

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

// The digest the system's own tool prints, run with a fixed argument list and no shell.
inline std::string sha256sumOf(const std::string& path) {
    const test::ToolRun run = test::runTool({"/usr/bin/sha256sum", "--", path}, {});
    if (run.exitCode != 0) return "sha256sum failed";
    return run.output.substr(0, 64);
}

}  // namespace novra::duplicates_test
