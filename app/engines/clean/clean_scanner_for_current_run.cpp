/*
 * Fills in an empty clock before the scanner gets it, since calling an empty std::function throws.
 * The path policy is built anew on each call from the preferences passed in.
 */
#include "app/engines/clean/clean_scanner_for_current_run.h"

#include <chrono>
#include <utility>

#include "app/core/home/real_home.h"

namespace novra {

std::shared_ptr<CleanScanner> cleanScannerForCurrentRun(const PreferenceStore& preferences,
                                                        CleanScanner::Clock now) {
    if (!now) now = [] { return std::chrono::system_clock::now(); };
    return std::make_shared<CleanScanner>(PathPolicy::forCurrentRun(preferences), AppProtectionPolicy{},
                                          realHomeDirectoryPath(), std::move(now));
}

}  // namespace novra
