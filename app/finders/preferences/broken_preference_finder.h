#pragma once
// Finds settings files that can no longer be used: files of a strict, machine-written format (property
// lists, XML, XBEL bookmark files such as recently-used.xbel) in the user's configuration and data folders
// that are empty or no longer parse. Each becomes a candidate for the Trash; the application that wrote
// the file writes a new one. Files of looser formats (INI, JSON with comments, plain text) are never
// judged, and a file a running process holds open is never offered.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/core/model/candidate.h"
#include "app/engines/scan_control.h"

namespace novra {

// Where the scan looks, and where it learns which files are open.
struct SettingsFileScan {
    std::vector<std::string> folders;  // walked in order; a file is reported once
    std::string procRoot = "/proc";

    // The configuration and data folders of `home` ($XDG_CONFIG_HOME and $XDG_DATA_HOME when absolute,
    // else ~/.config and ~/.local/share).
    static SettingsFileScan forHome(const std::string& home);
};

// How many folder levels below each scanned folder are entered (a file directly in it lies at level 1).
inline constexpr int kSettingsFileDepth = 4;

// The broken settings files of `scan`, sorted by file name with the localized case-insensitive comparison,
// equal names by path. Only regular files named "*.plist", "*.xml" or "*.xbel" count. Hidden entries,
// links (never followed), the Trash and the package and game stores of the data folder, anything deeper
// than kSettingsFileDepth, entries that cannot be examined, files that cannot be read, XML in an encoding
// the parser does not know and files a process holds open are passed over. Never fails. A stop request
// ends the scan before the next file; the stopped result holds the files found until then. Progress:
// stage collecting, totalItems = the settings files listed, items = those examined.
ScanResult<std::vector<Candidate>> scanSettingsFiles(const SettingsFileScan& scan, ScanControl control = {});

// The same scan over SettingsFileScan::forHome(home).
ScanResult<std::vector<Candidate>> scanPreferenceFiles(const std::string& home, ScanControl control = {});

// The localized reason when the file at `path`, of `sizeInBytes` (0 when unknown), is still broken and
// held open by no process under `procRoot`; nothing when it is sound, open, not a settings file or can no
// longer be read. A size of 0 means empty without reading the file.
std::optional<std::string> recheckPreferenceFile(const std::string& path, std::uint64_t sizeInBytes,
                                                 const std::string& procRoot = "/proc");

}  // namespace novra
