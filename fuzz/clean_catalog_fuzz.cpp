// The cleanup catalog document: decoding, and the promise that an accepted document survives a
// write and a read unchanged.

#include <cstdlib>

#include "app/core/catalog/clean_catalog.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using novra::CleanCatalog;
    CleanCatalog catalog;
    try {
        catalog = CleanCatalog::decode(novra::fuzz::asText(data, size));
    } catch (const CleanCatalog::LoadError&) {
        return 0;
    }
    if (CleanCatalog::decode(catalog.encode()) != catalog) std::abort();
    (void)catalog.localized();
    return 0;
}
