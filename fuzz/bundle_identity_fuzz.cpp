// An application bundle's signing identity file, Contents/_CodeSignature/identity.json.

#include <string>

#include "app/core/apps/code_signing_identity.h"
#include "fuzz/fuzz_support.h"

// libFuzzer calls this once before the first input, so the discarding sink is in place before the
// reader can log.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    novra::fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bundle = novra::fuzz::scratchFolder() + "/Tool.app";
    // Each input replaces the file of the one before; writeFile truncates it, so a shorter input
    // keeps no old tail.
    novra::fuzz::writeFile(bundle + "/Contents/_CodeSignature/identity.json",
                           novra::fuzz::asText(data, size));
    (void)novra::readCodeSigningIdentity(bundle);
    return 0;
}
