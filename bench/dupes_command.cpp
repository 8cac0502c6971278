#include "bench/dupes_command.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "app/core/home/real_home.h"
#include "app/core/safety/path_policy.h"
#include "app/engines/duplicates/duplicate_finder.h"
#include "platform/fs/path_rules.h"

namespace novra {

int runDupesCommand(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: novra-bench dupes DIR\n");
        return 2;
    }
    std::error_code error;
    std::string root = std::filesystem::absolute(arguments[0], error).lexically_normal().string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (error) {
        std::fprintf(stderr, "novra-bench dupes: %s\n", error.message().c_str());
        return 1;
    }

    // The inputs the duplicate screen gives the finder, without the user's exceptions: a benchmark run
    // should not depend on the preferences of whoever runs it.
    const MemoryPreferenceStore noExceptions;
    DuplicateFinder finder(DuplicateScanFilter{fs::standardizePath(realHomeDirectoryPath()),
                                               PathPolicy::forCurrentRun(noExceptions)});
    const auto start = std::chrono::steady_clock::now();
    DuplicateFinder::Result result;
    try {
        result = finder.findDuplicates(root).value;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "novra-bench dupes: %s\n", failure.what());
        return 1;
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

    nlohmann::json groups = nlohmann::json::array();
    for (const DuplicateGroup& group : result.groups) {
        nlohmann::json paths = nlohmann::json::array();
        for (const DuplicateFile& file : group.files) paths.push_back(file.url);
        groups.push_back(std::move(paths));
    }
    const nlohmann::json output{{"groups", std::move(groups)}, {"seconds", seconds.count()}};
    std::puts(output.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return 0;
}

}  // namespace novra
