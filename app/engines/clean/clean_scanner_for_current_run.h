#pragma once
// The cleanup scanner as every run builds it: the safety policy of this moment over the real home folder.
// The Clean screen, the landing's estimate and the automatic cleanup all scan through it.

#include <memory>

#include "app/engines/clean/clean_scanner.h"
#include "platform/preferences/preference_store.h"

namespace novra {

// A scanner with the path policy read now from `preferences`, the default application protection and the
// real home folder, measuring ages against `now` (empty: the system clock).
std::shared_ptr<CleanScanner> cleanScannerForCurrentRun(
    const PreferenceStore& preferences = standardPreferences(), CleanScanner::Clock now = {});

}  // namespace novra
