/*
 * Loads the cleanup rules, builds the path policy around the given home folder and runs one
 * scanner with both, then totals its candidates into a single line of JSON. Only the scan call
 * lies between the two clock readings, so loading the catalog and building the policy are not in
 * the reported seconds. Usage and load failures return before the scan starts, with a message on
 * standard error and nothing on standard output.
 */
#include "bench/scan_command.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/core/catalog/clean_catalog.h"
#include "app/core/safety/ai_data_protection.h"
#include "app/core/safety/path_policy.h"
#include "app/core/safety/user_whitelist_store.h"
#include "app/engines/clean/clean_scanner.h"
#include "platform/fs/path_rules.h"
#include "platform/preferences/preference_store.h"

namespace novra {

int runScanCommand(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: novra-bench scan HOME\n");
        return 2;
    }
    std::error_code error;
    const std::string home = fs::standardizePath(std::filesystem::absolute(arguments[0], error).string());
    if (error) {
        std::fprintf(stderr, "novra-bench: cannot make the home folder absolute\n");
        return 2;
    }

    CleanCatalog catalog;
    try {
        catalog = CleanCatalog::load();
    } catch (const CleanCatalog::LoadError& loadError) {
        std::fprintf(stderr, "novra-bench: %s\n", loadError.what());
        return 1;
    }

    // The safety inputs a scan of the application builds, with HOME in place of the real home folder.
    PathPolicy policy{UserWhitelistStore::protectedPaths(standardPreferences()), home,
                      AIDataProtection::symlinkAliases(home)};
    // The policy is moved from here, so nothing below may read it.
    CleanScanner scanner(std::move(policy), AppProtectionPolicy{}, home,
                         [] { return std::chrono::system_clock::now(); });

    const auto start = std::chrono::steady_clock::now();
    const std::vector<Candidate> candidates = scanner.scan(catalog.rules).value;
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

    std::int64_t bytes = 0;
    std::size_t protectedCount = 0;
    for (const Candidate& candidate : candidates) {
        // A candidate of unknown size adds 0 but is still counted: sizes 100, unknown and 50 give
        // 3 candidates and 150 bytes.
        bytes += candidate.sizeInBytes.value_or(0);
        if (candidate.protectionReason) ++protectedCount;
    }
    std::printf("{\"candidates\": %zu, \"bytes\": %lld, \"protected\": %zu, \"seconds\": %.6f}\n",
                candidates.size(), static_cast<long long>(bytes), protectedCount, seconds.count());
    return 0;
}

}  // namespace novra
