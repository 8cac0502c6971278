// An application bundle's Contents/Info.plist, as the list of installed applications reads it.

#include <functional>
#include <string>

#include "app/core/apps/application_bundle.h"
#include "app/core/apps/installed_application.h"
#include "fuzz/fuzz_support.h"

// Runs once, ahead of the first input, so that what the readers reject is not logged.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    novra::fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string root = novra::fuzz::scratchFolder() + "/Applications";
    const std::string bundle = root + "/Tool.app";
    // Clears what the previous input left, so the list below meets a single bundle with Info.plist
    // as its only file.
    novra::fuzz::resetFolder(root);
    novra::fuzz::writeFile(bundle + "/Contents/Info.plist", novra::fuzz::asText(data, size));

    if (const auto opened = novra::openApplicationBundle(bundle)) (void)opened->bundleIdentifier();
    // Runs even when the bundle did not open, so the list also meets the input that was rejected
    // above.
    for (const novra::InstalledApplication& application : novra::listInstalledApplications({root})) {
        (void)application.identity();
        (void)std::hash<novra::InstalledApplication>{}(application);
    }
    return 0;
}
