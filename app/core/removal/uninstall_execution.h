#pragma once
// The rules of uninstalling one application, which SafeActionCoordinator::uninstall applies (it is defined
// in uninstall_execution.cpp beside them): which items belong exactly to the application, and which of
// the groups its signature declares may be turned into paths.

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace novra::uninstall_rules {

// True when `path` is the bundle itself or one of the fixed places of one of `identifiers` (or of one of
// `appGroups`' containers) in the Library of `home` or in its ".config", ".cache" and ".local/share"
// folders, by exact text comparison of standardised paths, and
// the name that matched does not belong to another application (belongsToAnotherApplication with
// `otherApplications`, the identifiers of the other installed applications and of what they carry).
bool belongsExactlyToApp(std::string_view path, const std::set<std::string>& identifiers,
                         const std::set<std::string>& appGroups, std::string_view bundlePath,
                         std::string_view home, const std::set<std::string>& otherApplications = {});

// The identifiers of the other applications in `roots` (see listInstalledApplications), and of the bundles
// each carries (identifiersWithinBundle). Neither the bundle at `bundlePath` nor another copy of it (same
// `bundleID`) is another application: what copies share is the leftover finder's to protect.
std::set<std::string> otherApplicationsIdentifiers(const std::vector<std::string>& roots,
                                                   std::string_view bundlePath, std::string_view bundleID);

// The application groups the bundle's signature declares that are safe to turn into paths; none when the
// signature cannot be read.
std::set<std::string> signedGroups(const std::string& bundlePath);

// True when the last component of `path` ends in ".app", in any letter case.
bool hasAppExtension(std::string_view path);

}  // namespace novra::uninstall_rules
