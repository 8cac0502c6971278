#pragma once
// Finds preference files the system can no longer use: "*.plist" files in the home's Library/Preferences
// and its ByHost folder that are empty or hold no property list in any accepted format (XML, binary or
// the old text format). Each becomes a candidate for the Trash; the owner regenerates the preference.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/core/model/candidate.h"
#include "app/engines/scan_control.h"

namespace novra {

// The broken preference files of `home`, sorted by file name with the localized case-insensitive
// comparison, equal names in the order found (Preferences before ByHost). Hidden files, names whose
// extension is not exactly "plist", links, anything but regular files, entries that cannot be examined
// and files that cannot be read are passed over. Never fails. A stop request ends the scan before the next
// file; the stopped result holds the files found until then. Progress: stage collecting, totalItems = the
// preference files listed, items = those examined.
ScanResult<std::vector<Candidate>> scanPreferenceFiles(const std::string& home, ScanControl control = {});

// The localized reason when the file at `path`, of `sizeInBytes` (0 when unknown), is still broken;
// nothing when it is sound or can no longer be read. A size of 0 means empty without reading the file.
std::optional<std::string> recheckPreferenceFile(const std::string& path, std::uint64_t sizeInBytes);

}  // namespace novra
